/*
 * Drives the way into the catalogue window from its callers' side: the shell's menu command, the
 * automation request and the direct opener call. The fixture builds a small catalogue table in a
 * data directory and registers the catalogue; each test then makes its own shell, opens windows in
 * it and reads them back from the shell's MDI area. A ModalScript answers the prompts and records
 * the boxes, so it has to exist before the call that raises them. One test needs neither shell nor
 * table and checks the password rule by itself.
 */
#include "app/catalogue/catalogue.h"
#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/catalogue_password.h"
#include "app/catalogue/catalogue_window_test_support.h"
#include "app/catalogue/wdta_obj_verw.h"

#include "app/core/shell/shell_window.h"
#include "lib/registry_functions.h"
#include "lib/wdlg_eingabe.h"
#include "platform/com/automation_object.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

// Collects the catalogue windows from the shell's MDI children in the order they were created,
// Qt's default for subWindowList(). The cast drops frames that hold another kind of window, so a
// count of 0 here does not yet mean an empty shell; tests that care about a leftover frame check
// subWindowList() itself.
QList<wdtaObjVerw*> catalogueWindows(MYSHELLWINDOW& shell) {
    QList<wdtaObjVerw*> found;
    for (QMdiSubWindow* sub : shell.MdiArea()->subWindowList())
        if (auto* w = qobject_cast<wdtaObjVerw*>(sub->widget())) found << w;
    return found;
}

// Gives each test a fresh data directory and registration. What the fixture sets through static
// functions is process-wide, so whatever SetUp enters there needs its counterpart in TearDown.
class CatalogueEntry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.create().ok());
        // The codes are chosen for the lookups below: "01000" is the first row, where an unknown
        // code ends up, and "0113" begins both "01130" and "011301" without being a row, so a
        // search by prefix would show.
        ASSERT_TRUE(data.buildTables({catalogue_testing::catalogueSource(
                                         QStringLiteral("KVNT0000"), QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE"),
                                         {"01000|Art der baulichen Nutzung||", "01100|Bauflächen||",
                                          "01130|Mischgebiet|1|HA_FL", "011301|Dorfgebiet|1|FL_FL"})},
                                     {QStringLiteral("OBJPROF")})
                        .ok());
        wdtaObjVerw::setSupportPathReader([]() -> std::optional<QString> { return std::nullopt; });
        // Enters the commands that MENUCOMMAND and the automation dispatch look up, so it runs
        // before a test makes its shell. It is repeated for each test because TearDown takes the
        // opener out again.
        RegisterCatalogue();
    }
    void TearDown() override {
        wdtaObjVerw::setSupportPathReader({});
        MYSHELLWINDOW::setObjectCatalogueOpener({});
    }
    // Writes the registry value as given, without passing it through passwordStoredForm(), so that
    // a test can store a plain password as well as a hashed one.
    void setPassword(const QString& stored) {
        ASSERT_TRUE(RegistryWrite(QStringLiteral("LM"), catalogue::kPasswordKey, catalogue::kPasswordValue, stored));
    }
    marovelion::testing::DataDirFixture data;
};

// Covers both outcomes of the lookup: "01130" with "SBL" stands on that code at tab 4, while
// "77777" with "LAYER" falls back to "01000" yet still gets its tab, 10. The tab does not depend
// on the code being found.
TEST_F(CatalogueEntry, AutomationAndTheMenuOpenTheWindowAtTheDesignationAndTab) {
    ModalScript script;
    struct Case {
        platform::com::VariantList args;
        const char* code;  // where the window stands
        int tab;
    } cases[] = {
        {{platform::com::Variant(QStringLiteral("01130")), platform::com::Variant(QStringLiteral("SBL"))}, "01130", 4},
        {{platform::com::Variant(QStringLiteral("011301"))}, "011301", 1},
        {{platform::com::Variant(QStringLiteral("0113"))}, "01000", 1},  // a prefix is no code: the first one
        {{platform::com::Variant(QStringLiteral("77777")), platform::com::Variant(QStringLiteral("LAYER"))},
         "01000",
         10},
        {{}, "01000", 1},
    };
    for (const Case& c : cases) {
        // A new shell for each case: calls add windows and do not reuse one, so a shared shell
        // would break the count of 1 below.
        MYSHELLWINDOW shell;
        ASSERT_TRUE(shell.Automation()
                        ->dispatch(QStringLiteral("EXTRASOBJEKTVERWALTUNG"), platform::com::CallKind::Method, c.args)
                        .ok());
        const auto windows = catalogueWindows(shell);
        ASSERT_EQ(windows.size(), 1) << c.code;
        wdtaObjVerw* w = windows.front();
        EXPECT_EQ(w->Table().CurrentCode(), QString::fromLatin1(c.code));
        EXPECT_EQ(w->State().CURRENTTAB(), c.tab) << c.code;
        // The tree has a current item only when a designation was asked for. With "77777" it
        // stands on "01000" like the table; without arguments the table is on "01000" too, but
        // nothing is selected in the tree.
        EXPECT_EQ(w->TVFESTSETZ()->currentItem() ? platform::gui::TreeView::ItemName(w->TVFESTSETZ()->currentItem())
                                                 : QString(),
                  c.args.isEmpty() ? QString() : QString::fromLatin1(c.code));
        // Tells whether a code was given, not whether it was found: true for "77777" as well.
        EXPECT_EQ(w->OpenedForDesignation(), !c.args.isEmpty());
    }
    // The menu item opens it on the default page without a designation, and every call opens
    // another window.
    MYSHELLWINDOW shell;
    shell.MENUCOMMAND(QStringLiteral("EXTRASOBJEKTVERWALTUNG"));
    shell.MENUCOMMAND(QStringLiteral("EXTRASOBJEKTVERWALTUNG"));
    const auto windows = catalogueWindows(shell);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->State().CURRENTTAB(), 1);
    EXPECT_FALSE(windows[0]->OpenedForDesignation());
    EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());  // no password, no prompt
}

// "Beenden" closes the whole window, its frame in the shell too: no empty frame stays behind.
TEST_F(CatalogueEntry, BeendenClosesTheWindowWithItsFrame) {
    ModalScript script;
    MYSHELLWINDOW shell;
    shell.show();
    shell.MENUCOMMAND(QStringLiteral("EXTRASOBJEKTVERWALTUNG"));
    const auto windows = catalogueWindows(shell);
    ASSERT_EQ(windows.size(), 1);
    // Guarded pointers turn null when their object is destroyed, which lets the checks after the
    // click ask whether window and frame are gone without touching freed memory.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(windows.front()->parentWidget());
    ASSERT_TRUE(frame);
    QPointer<wdtaObjVerw> window = windows.front();
    auto* beenden = window->findChild<QPushButton*>(QStringLiteral("PBABBRUCH"));
    ASSERT_NE(beenden, nullptr);
    QTest::mouseClick(beenden, Qt::LeftButton);
    // Deletions requested with deleteLater() wait for an event loop, and processEvents() alone
    // does not carry them out here. Sending them explicitly makes the result visible at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(window);
    EXPECT_FALSE(frame) << "the frame goes with the window";
    EXPECT_TRUE(shell.MdiArea()->subWindowList().isEmpty());
}

// Runs one table of entries against both stored forms, which have to behave alike. Blanks around
// the word do not count, on either side: "  Geheim " opens against the plain " Geheim ". Case
// does, so "geheim" is refused.
TEST_F(CatalogueEntry, APasswordIsAskedAndCaseCounts) {
    struct Case {
        const char* typed;  // "<esc>": Esc or the close box; "<abbrechen>": the dialog's cancel button
        bool opens;
        bool message;
    };
    // A cancel (the button, Esc) closes the prompt and nothing else: no window, no box. An empty
    // entry confirmed with OK is a wrong password like any other.
    const Case cases[] = {{"Geheim", true, false}, {"  Geheim ", true, false},    {"geheim", false, true},
                          {"", false, true},       {"<abbrechen>", false, false}, {"<esc>", false, false}};
    for (const char* stored : {"plain", "hashed"}) {
        setPassword(QLatin1String(stored) == QLatin1String("plain")
                        ? QStringLiteral(" Geheim ")
                        : catalogue::passwordStoredForm(QStringLiteral("Geheim")));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stored) + " " + c.typed);
            ModalScript script;
            // Queued before the command, since the prompt is modal and runs inside MENUCOMMAND;
            // the answer has to be waiting when it appears.
            script.pushDialog([&](QDialog* dlg) {
                auto* prompt = dynamic_cast<wdlgEingabe*>(dlg);
                ASSERT_NE(prompt, nullptr);
                EXPECT_EQ(prompt->PromptText(), QStringLiteral("Bitte geben Sie das Passwort ein!"));
                EXPECT_EQ(prompt->InputField()->echoMode(), QLineEdit::Password);
                if (QLatin1String(c.typed) == QLatin1String("<esc>")) {
                    // QDialog ends in reject() for Esc as well as for the close box, so this one
                    // call stands for both.
                    dlg->reject();
                    return;
                }
                if (QLatin1String(c.typed) == QLatin1String("<abbrechen>")) {
                    QTest::mouseClick(dlg->findChild<QPushButton*>("PBAbbruch"), Qt::LeftButton);
                    return;
                }
                prompt->InputField()->setText(QString::fromLatin1(c.typed));
                QTest::mouseClick(dlg->findChild<QPushButton*>("PBOk"), Qt::LeftButton);
            });
            MYSHELLWINDOW shell;
            shell.MENUCOMMAND(QStringLiteral("EXTRASOBJEKTVERWALTUNG"));
            EXPECT_EQ(catalogueWindows(shell).size(), c.opens ? 1 : 0);
            const auto boxes = script.requests(ModalKind::MessageBox);
            if (!c.message) {
                // A cancelled prompt returns before the password is compared, which is why no box
                // may appear.
                EXPECT_TRUE(boxes.empty());
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektverwaltung - Sicherheit"));
                EXPECT_EQ(boxes[0].text, QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\nDas von Ihnen "
                                                        "eingegebene Passwort ist falsch!\r\n(Achtung, das System "
                                                        "unterscheidet Groß- und Kleinschreibung)"));
                EXPECT_EQ(boxes[0].owner, &shell);
            }
        }
    }
}

// Checks the comparison without a window. An empty stored value matches an empty entry only, and a
// value of blanks counts as empty. The last row has the hashed form's prefix but an iteration
// count of 0, and has to be refused.
TEST(CataloguePassword, TheCheckRule) {
    const QString hashed = catalogue::passwordStoredForm(QStringLiteral(" Wort "));
    EXPECT_TRUE(hashed.startsWith(QStringLiteral("PBKDF2-SHA256$")));
    EXPECT_FALSE(hashed.contains(QStringLiteral("Wort")));
    EXPECT_NE(hashed, catalogue::passwordStoredForm(QStringLiteral("Wort")));  // salted
    struct Case {
        const char* typed;
        const QString stored;
        bool matches;
    };
    const Case cases[] = {
        {"Wort", hashed, true},
        {" Wort\t", hashed, true},
        {"wort", hashed, false},
        {"Wor", hashed, false},
        {"", hashed, false},
        {"Wort", QStringLiteral("Wort"), true},
        {"Wort", QStringLiteral(" Wort "), true},
        {"WORT", QStringLiteral("Wort"), false},
        {"", QString(), true},
        {"x", QString(), false},
        {"", QStringLiteral("  "), true},
        {"Wort", QStringLiteral("PBKDF2-SHA256$0$AA==$AA=="), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue::passwordMatches(QString::fromLatin1(c.typed), c.stored), c.matches)
            << c.typed << " / " << c.stored.toStdString();
    EXPECT_TRUE(catalogue::passwordIsSet(hashed));
    // Blanks alone are no password, so the opener would not prompt for them.
    EXPECT_FALSE(catalogue::passwordIsSet(QStringLiteral("  ")));
    // A blank password is stored as an empty string and not as a hash, which would count as a
    // password that is set.
    EXPECT_EQ(catalogue::passwordStoredForm(QStringLiteral("   ")), QString());
}

// A page that cannot show the record the window opens on ends the start: the user reads its
// reason, and neither the window nor an empty frame stays in the shell.
TEST_F(CatalogueEntry, APageThatCannotShowTheDesignationEndsTheStartWithItsReason) {
    // The two rows reach the two failure exits of openObjectCatalogue(). With "01130" the window
    // comes up on "01000" and fails in SELECTOBJECT, when it already has a frame to delete. With
    // "01000" it fails in Started(), before AddChild, so only the window has to go.
    struct Case {
        const char* failing;  // the designation the kind page cannot show
        const char* asked;    // the designation the window is opened on
    } cases[] = {
        {"01130", "01130"},  // moving to the designation once the window is in the shell
        {"01000", ""},       // the first record, while the window comes up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // The factory is process-wide and its lambda refers to the loop's case, so it is taken out
        // again right after the call, before the case goes out of scope.
        setCataloguePageFactory(QStringLiteral("ART"), [&c](CataloguePageHost& h, QWidget* p) {
            return new catalogue_testing::FailingPage(h, p, QString::fromLatin1(c.failing));
        });
        ModalScript script;
        MYSHELLWINDOW shell;
        // Called directly and not through the menu, because the command's handler drops the
        // returned pointer that has to be null here.
        EXPECT_EQ(openObjectCatalogue(shell, QString::fromLatin1(c.asked), QString()), nullptr);
        setCataloguePageFactory(QStringLiteral("ART"), {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(catalogueWindows(shell).isEmpty());
        EXPECT_TRUE(shell.MdiArea()->subWindowList().isEmpty());
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektverwaltung starten"));
        const QString reason = catalogue_testing::FailingPage::reason(QString::fromLatin1(c.failing));
        // The page's reason is put in parentheses inside the general text of a failed start, so
        // the check looks for "(reason)" and leaves the wording around it open.
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("(%1)").arg(reason))) << boxes[0].text.toStdString();
    }
}

}  // namespace
