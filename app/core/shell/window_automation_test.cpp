#include "app/core/shell/window_automation.h"

#include "app/core/shell/shell_automation.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/windows/about_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>

using namespace marovelion;
using platform::com::AutomationObject;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;

TEST(WindowAutomation, TheShellAnswersAWindowsOfferedObjectElseItsHandle) {
    MYSHELLWINDOW shell;
    auto* offering = new QWidget(&shell);
    offering->setWindowTitle(QStringLiteral("Plan Nord"));
    auto* object = new AutomationObject(offering);
    offerAutomationObject(offering, object);
    offering->setProperty(kProjectNumberProperty, qint64(11));
    auto* plain = new QWidget(&shell);
    plain->setWindowTitle(QStringLiteral("Ohne"));
    plain->setProperty(kProjectNumberProperty, qint64(12));
    shell.REGISTERPROJECT(offering).REGISTERPROJECT(plain);

    AutomationObject* projects = shell.Automation()->dispatch("OPENPROJECTS", CallKind::Get, {})->object().local();
    ASSERT_NE(projects, nullptr);
    auto item = [&](const char* key) { return projects->dispatch("ITEM", CallKind::Method, {key}).value(); };
    EXPECT_EQ(item("PLAN_NORD").object().local(), object);
    EXPECT_EQ(item("OHNE").integer(), qint64(WindowHandle(plain)));
    EXPECT_TRUE(item("KEINS").isNothing());
    // By P_NR.
    EXPECT_EQ(projects->dispatch("ITEM", CallKind::Method, {qint64(11)}).value().object().local(), object);
    EXPECT_TRUE(projects->dispatch("ITEM", CallKind::Method, {qint64(13)}).value().isNothing());

    shell.setACTIVEDOCUMENTNAME(QStringLiteral("Plan Nord"));
    EXPECT_EQ(shell.Automation()->dispatch("ACTIVEDOCUMENT", CallKind::Get, {})->object().local(), object);

    // The offer goes with the window.
    QPointer<AutomationObject> gone = object;
    const QWidget* key = offering;
    shell.UNREGISTERPROJECT(offering);
    delete offering;
    EXPECT_FALSE(gone);
    EXPECT_EQ(automationObjectOf(key), nullptr);
}

namespace {
// The shell an entered member last ran with; the members outlive the test that enters them.
MYSHELLWINDOW* memberRanWith = nullptr;
}  // namespace

// A group of commands enters members that take arguments: each shell made afterwards carries
// them after its own SHOWINFO, runs them with itself and the arguments and keeps their counts; a
// member entered again replaces the earlier one in its place.
TEST(WindowAutomation, EnteredMembersWithArgumentsAnswerForTheShell) {
    memberRanWith = nullptr;
    DefineAutomationMembers({
        {QStringLiteral("PRUEFEEINS"),
         [](MYSHELLWINDOW& s, platform::com::CallContext& c) -> platform::Result<Variant> {
             memberRanWith = &s;
             return Variant(c.arg(0).text() + QStringLiteral("/") + c.arg(1).text());
         },
         1, 2},
        {QStringLiteral("PRUEFEZWEI"),
         [](MYSHELLWINDOW&, platform::com::CallContext&) -> platform::Result<Variant> { return Variant(qint64(2)); }, 0,
         0},
    });
    DefineAutomationMembers({{QStringLiteral("PRUEFEEINS"),
                              [](MYSHELLWINDOW&, platform::com::CallContext& c) -> platform::Result<Variant> {
                                  return Variant(QStringLiteral("neu ") + c.arg(0).text());
                              },
                              1, 1}});

    MYSHELLWINDOW shell;
    const QStringList members = shell.Automation()->memberNames();
    // Other groups may have entered theirs before, between SHOWINFO and QUERYCLOSE as well.
    const qsizetype info = members.indexOf(QStringLiteral("SHOWINFO"));
    const qsizetype eins = members.indexOf(QStringLiteral("PRUEFEEINS"));
    const qsizetype zwei = members.indexOf(QStringLiteral("PRUEFEZWEI"));
    ASSERT_GE(info, 0);
    EXPECT_EQ(members.count(QStringLiteral("PRUEFEEINS")), 1);
    EXPECT_GT(eins, info) << members.join(u',').toStdString();
    EXPECT_GT(zwei, eins) << members.join(u',').toStdString();
    EXPECT_LT(zwei, members.indexOf(QStringLiteral("QUERYCLOSE"))) << members.join(u',').toStdString();

    const auto einsAnswer =
        shell.Automation()->dispatch(QStringLiteral("PRUEFEEINS"), CallKind::Method, {QStringLiteral("a")});
    ASSERT_TRUE(einsAnswer.ok());
    EXPECT_EQ(einsAnswer->text(), QStringLiteral("neu a"));
    EXPECT_EQ(memberRanWith, nullptr);  // the earlier member is gone
    EXPECT_FALSE(
        shell.Automation()
            ->dispatch(QStringLiteral("PRUEFEEINS"), CallKind::Method, {QStringLiteral("a"), QStringLiteral("b")})
            .ok());
    EXPECT_FALSE(shell.Automation()->dispatch(QStringLiteral("PRUEFEZWEI"), CallKind::Method, {qint64(1)}).ok());
    const auto zweiAnswer = shell.Automation()->dispatch(QStringLiteral("PRUEFEZWEI"), CallKind::Method, {});
    ASSERT_TRUE(zweiAnswer.ok());
    EXPECT_EQ(zweiAnswer->integer(), 2);
}

// The member runs with the shell whose automation object answers.
TEST(WindowAutomation, AnEnteredMemberRunsWithItsOwnShell) {
    memberRanWith = nullptr;
    DefineAutomationMembers({{QStringLiteral("PRUEFEDREI"),
                              [](MYSHELLWINDOW& s, platform::com::CallContext&) -> platform::Result<Variant> {
                                  memberRanWith = &s;
                                  return Variant(true);
                              },
                              0, 0}});
    MYSHELLWINDOW first;
    MYSHELLWINDOW second;
    ASSERT_TRUE(second.Automation()->dispatch(QStringLiteral("PRUEFEDREI"), CallKind::Method, {}).ok());
    EXPECT_EQ(memberRanWith, &second);
    ASSERT_TRUE(first.Automation()->dispatch(QStringLiteral("PRUEFEDREI"), CallKind::Method, {}).ok());
    EXPECT_EQ(memberRanWith, &first);
}

TEST(WindowAutomation, ShowInfoOwnsTheAboutWindowByTheWindowNamed) {
    MYSHELLWINDOW shell;
    auto* project = new QWidget(&shell, Qt::Window);
    project->setWindowTitle(QStringLiteral("Plan Nord"));
    auto* offering = new QWidget(&shell, Qt::Window);
    auto* object = new AutomationObject(offering);
    offerAutomationObject(offering, object);
    AutomationObject application;  // no window's object, as the application object
    auto* gone = new QWidget(&shell, Qt::Window);
    const quint64 goneHandle = WindowHandle(gone);
    delete gone;

    struct Case {
        const char* name;
        Variant owner;
        QWidget* expected;
    };
    const Case cases[] = {
        {"handle", Variant(static_cast<qint64>(WindowHandle(project))), project},
        {"object", Variant(object), offering},
        {"missing", Variant::missing(), &shell},
        {"applicationObject", Variant(&application), &shell},
        {"goneWindow", Variant(static_cast<qint64>(goneHandle)), &shell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<wdtaInfo*>(w)) before.insert(w);
        const VariantList args = c.owner.isMissing() ? VariantList{} : VariantList{c.owner};
        ASSERT_TRUE(shell.Automation()->dispatch("SHOWINFO", CallKind::Method, args).ok());
        QList<wdtaInfo*> made;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* info = qobject_cast<wdtaInfo*>(w); info && !before.contains(w)) made << info;
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made[0]->parentWidget(), c.expected);
        delete made[0];
    }
}

// A client's put into a field of the shell that is not of the field's kind (a text for the
// handle of the explorer, a text for the flag that the register changed, a text for the
// progress bar's position) is refused with the reason, and the field keeps its value: a
// handle lost would let a second explorer open beside the first.
TEST(ShellAutomation, APutOfTheWrongKindIsRefusedAndTheFieldKeepsItsValue) {
    MYSHELLWINDOW shell;
    shell.setNPROJEKTLADEN(65540);
    shell.setPROJEKTCHANGED(true);
    ASSERT_NE(shell.SHELLPROGBAR(), nullptr);
    shell.SHELLPROGBAR()->setValue(40);
    AutomationObject* bar = shell.Automation()->dispatch("SHELLPROGBAR", CallKind::Get, {})->object().local();
    ASSERT_NE(bar, nullptr);
    struct Case {
        AutomationObject* object;
        const char* member;
        Variant value;
    };
    const Case cases[] = {
        {shell.Automation(), "NPROJEKTLADEN", Variant(QStringLiteral("abc"))},
        {shell.Automation(), "NPROJEKTLADEN", Variant(-1.0)},
        {shell.Automation(), "NPROJEKTLADEN", Variant(2.5)},
        {shell.Automation(), "PROJEKTCHANGED", Variant(QStringLiteral("ja"))},
        {bar, "POSITION", Variant(QStringLiteral("halb"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.value.toDisplayText().toStdString());
        const auto put = c.object->dispatch(QLatin1String(c.member), CallKind::Put, {c.value});
        EXPECT_FALSE(put.ok());
        EXPECT_TRUE(put.message().contains(QStringLiteral("falschen Typ"))) << put.message().toStdString();
        EXPECT_EQ(shell.NPROJEKTLADEN(), 65540u);
        EXPECT_TRUE(shell.PROJEKTCHANGED());
        EXPECT_EQ(shell.SHELLPROGBAR()->value(), 40);
    }
    // An entry of the project list whose window handle is no number is not entered.
    const auto added = shell.Automation()->dispatch(
        "ADDPROJEKT", CallKind::Method,
        {Variant(QList<Variant>{Variant(QStringLiteral("Plan")), Variant(QStringLiteral("x"))})});
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(shell.PROJEKTLISTE().isEmpty());
    EXPECT_FALSE(shell.ISOPENPROJEKT(QStringLiteral("Plan")));
    // Values of the field's kind are taken.
    EXPECT_TRUE(shell.Automation()->dispatch("NPROJEKTLADEN", CallKind::Put, {Variant(qint64(0))}).ok());
    EXPECT_EQ(shell.NPROJEKTLADEN(), 0u);
    EXPECT_TRUE(shell.Automation()->dispatch("PROJEKTCHANGED", CallKind::Put, {Variant(false)}).ok());
    EXPECT_FALSE(shell.PROJEKTCHANGED());
    EXPECT_TRUE(bar->dispatch("POSITION", CallKind::Put, {Variant(qint64(70))}).ok());
    EXPECT_EQ(shell.SHELLPROGBAR()->value(), 70);
}
