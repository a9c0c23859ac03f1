// The project commands and the project window's members serve other calls from inside their box
// or their loop, as Marovelion's other automation members do (the catalogue's cases,
// app/catalogue/automation_nested_calls_test.cpp, run on the same harness): a project not found
// (DATEIPROJEKTBEARBEITEN, OPENPROJECTn), the load dialog (DATEIPROJEKTOEFFNEN), the close of the
// active project (CLOSEPROJEKT, whose window closes in a loop of its own), and the project window's
// record commands: the deletion's question (DS_DELETE) and the box of a lock another user holds
// (VIEWTABLE, VIEWFORM, SAVERECORD, and DS_DELETE after its question). From inside each, a call arrives that closes or
// replaces what the member holds: the project closed, the same project opened again, a STARTOBJVW, QUIT. Afterwards
// every project window is alive on its table, no project has two windows, the shell's lists name the windows that are
// open, and no record but the one asked about was deleted.
#include "app/catalogue/catalogue.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/testing/nested_call_harness.h"
#include "app/projects/project_window_test_support.h"
#include "app/projects/projects.h"
#include "lib/wdlg_eingabe.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

using namespace marovelion;
using platform::com::AutomationObject;
using platform::com::VariantList;
namespace gui = platform::gui;

namespace {

class ProjectNestedCallTest;

// Where a client sends the member.
enum class Target { Shell, ProjectWindow };
// How the member lets other calls in: a message box, a modal dialog, or a loop of its own
// (events handled while it waits).
// The password dialog of the Topobase export is answered with a password and OK.
enum class Wait { Box, Dialog, Loop, Password };

struct ProjectMember {
    const char* name;
    std::function<void(ProjectNestedCallTest&)> prepare;
    Target target;
    const char* member;
    VariantList args;
    Wait wait = Wait::Box;
    int answer = gui::IDOK;  // the box's answer
};

struct Conflict {
    const char* name;
    std::function<void(ProjectNestedCallTest&)> call;
};

const QString kNord = QStringLiteral("Plan Nord");
const QString kMueller = QString::fromUtf8("Müller Weg");

class ProjectNestedCallTest : public ::testing::TestWithParam<std::tuple<int, int>> {
public:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        marovelion::testing::addProject(1, kNord, QStringLiteral("Z:\\P\\NORD\\"));
        marovelion::testing::addProject(2, kMueller, QStringLiteral("Z:\\P\\MUELLER\\"));
        RegisterProjects();
        RegisterProjectWindow();
        RegisterCatalogue();
        harness.start(data_.windowsDataDir() + QStringLiteral("Marovelion"));
        shell = &harness.shell();
        // A project window is open beforehand, so that the calls have one to close or open again.
        shell->DATEIPROJEKTBEARBEITEN(kNord, QStringLiteral("TAB_INFO"), QString());
        ASSERT_NE(projectWindow(kNord), nullptr);
    }
    void TearDown() override {
        harness.finish();
        lockHolder_.reset();
    }

    WDTAPM* projectWindow(const QString& name) const { return qobject_cast<WDTAPM*>(shell->OpenProjectNamed(name)); }
    QList<WDTAPM*> projectWindows() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shell->findChildren<WDTAPM*>();
    }
    // Another user holds the project's row locked.
    void lockRowOf(const QString& name) {
        lockHolder_ = std::make_unique<PM_DB>();
        ASSERT_TRUE(lockHolder_->Used());
        ASSERT_TRUE(findProject(*lockHolder_, name));
        ASSERT_TRUE(lockHolder_->RLock(lockHolder_->RecNo()));
    }
    void recentProjects(const QStringList& names) {
        ShellMenuOptions options = shell->MenuOptions();
        options.recentProjects = names;
        shell->SetMenuOptions(options);
    }
    // Whether the project's row is marked deleted, as another user reads the table.
    static bool deleted(const QString& name) {
        platform::xbase::Table::setHideDeleted(false);
        PM_DB other;
        const bool found = findProject(other, name);
        const bool gone = found && other.Deleted();
        platform::xbase::Table::setHideDeleted(true);
        return gone;
    }

    marovelion::testing::NestedCallHarness harness;
    MYSHELLWINDOW* shell = nullptr;

private:
    marovelion::testing::DataDirFixture data_;
    std::unique_ptr<PM_DB> lockHolder_;
};

const std::vector<ProjectMember>& members() {
    static const std::vector<ProjectMember> list = {
        {"DATEIPROJEKTBEARBEITEN_project_not_found", {}, Target::Shell, "DATEIPROJEKTBEARBEITEN", {"Gibt es nicht"}},
        {"OPENPROJECT1_project_gone",
         [](ProjectNestedCallTest& t) { t.recentProjects({QStringLiteral("Gelöscht")}); },
         Target::Shell,
         "OPENPROJECT1",
         {}},
        {"DATEIPROJEKTOEFFNEN_load_dialog", {}, Target::Shell, "DATEIPROJEKTOEFFNEN", {}, Wait::Dialog},
        {"CLOSEPROJEKT", {}, Target::Shell, "CLOSEPROJEKT", {}, Wait::Loop},
        {"DS_DELETE_confirmed", {}, Target::ProjectWindow, "DS_DELETE", {}, Wait::Box, gui::IDYES},
        {"VIEWTABLE_row_locked_elsewhere",
         [](ProjectNestedCallTest& t) { t.lockRowOf(kNord); },
         Target::ProjectWindow,
         "VIEWTABLE",
         {}},
        {"VIEWFORM_row_locked_elsewhere",
         [](ProjectNestedCallTest& t) { t.lockRowOf(kNord); },
         Target::ProjectWindow,
         "VIEWFORM",
         {}},
        {"SAVERECORD_row_locked_elsewhere",
         [](ProjectNestedCallTest& t) { t.lockRowOf(kNord); },
         Target::ProjectWindow,
         "SAVERECORD",
         {}},
        {"SHOWOBJLIST_without_a_name", {}, Target::ProjectWindow, "SHOWOBJLIST", {""}},
        {"WRITE2TB_password", {}, Target::ProjectWindow, "WRITE2TB", {}, Wait::Password},
        {"DS_DELETE_row_locked_elsewhere",
         [](ProjectNestedCallTest& t) { t.lockRowOf(kNord); },
         Target::ProjectWindow,
         "DS_DELETE",
         {},
         Wait::Box,
         gui::IDYES},
    };
    return list;
}

const std::vector<Conflict>& conflicts() {
    static const std::vector<Conflict> calls = {
        {"closing_the_project",
         [](ProjectNestedCallTest& t) { t.harness.dispatch(QStringLiteral("CLOSEPROJEKT"), {}, true); }},
        {"the_project_opened_again",
         [](ProjectNestedCallTest& t) { t.harness.dispatch(QStringLiteral("DATEIPROJEKTBEARBEITEN"), {kNord}, true); }},
        {"STARTOBJVW", [](ProjectNestedCallTest& t) { t.harness.dispatch(QStringLiteral("STARTOBJVW"), {"01110"}); }},
        {"QUIT", [](ProjectNestedCallTest& t) { t.harness.quit(); }},
    };
    return calls;
}

TEST_P(ProjectNestedCallTest, AConflictingCallFromInsideTheBoxLeavesNothingFreedInUseAndOneWindowPerProject) {
    const ProjectMember& member = members()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Conflict& conflict = conflicts()[static_cast<size_t>(std::get<1>(GetParam()))];
    gui::ModalScript script;
    if (member.prepare) member.prepare(*this);
    const std::function<void()> meanwhile = harness.serving([&] { conflict.call(*this); });
    switch (member.wait) {
    case Wait::Box: script.push(gui::ModalAnswer::button(member.answer, meanwhile)); break;
    case Wait::Dialog: script.push(gui::ModalAnswer::dialog([meanwhile](QDialog*) { meanwhile(); })); break;
    case Wait::Loop: QTimer::singleShot(0, meanwhile); break;
    case Wait::Password:
        script.push(gui::ModalAnswer::dialog([meanwhile](QDialog* d) {
            const QPointer<wdlgEingabe> input = qobject_cast<wdlgEingabe*>(d);
            meanwhile();
            if (!input) return;
            input->InputField()->setText(QStringLiteral("geheim"));
            input->PBOk();
        }));
        // The export dialog of the Topobase link stands in as a window of the project window.
        setTopobaseLink(
            {[](QWidget* owner, const QString&, const QString&) -> QWidget* { return new QWidget(owner, Qt::Dialog); },
             {}});
        break;
    }
    if (member.target == Target::Shell) {
        harness.dispatch(QString::fromLatin1(member.member), member.args, true);
    } else {
        // The client holds the window's object; the window may be gone when the call returns.
        AutomationObject* document = projectWindow(kNord)->Automation();
        const platform::Result<platform::com::Variant> answer =
            harness.call(*document, QString::fromLatin1(member.member), member.args);
        EXPECT_TRUE(answer.ok()) << qPrintable(answer.message());
    }
    EXPECT_TRUE(harness.served()) << "the member let no call in";

    // Every project window is alive on its table, one a project, and the shell's lists name
    // exactly the windows that are open.
    const QList<WDTAPM*> open = projectWindows();
    QStringList names;
    for (WDTAPM* w : open) {
        EXPECT_TRUE(w->ProjectServer().Used());
        names << w->ProjectName();
        EXPECT_EQ(projectWindow(w->ProjectName()), w);
        EXPECT_TRUE(shell->ISOPENPROJEKT(w->ProjectName()));
    }
    EXPECT_EQ(names.removeDuplicates(), 0) << "a project with two windows: " << qPrintable(names.join(u','));
    EXPECT_EQ(shell->OPENPROJECTS().size(), open.size());
    // Only the record the deletion asked about may be gone, and no record was added.
    EXPECT_FALSE(deleted(kMueller));
    EXPECT_EQ(PM_DB().RecCount(), 2u);
    if (harness.quitting()) {
        EXPECT_TRUE(harness.nameGivenBack());
        return;
    }
    // A project opened now opens in a window of its own.
    shell->DATEIPROJEKTBEARBEITEN(kMueller, QStringLiteral("TAB_INFO"), QString());
    WDTAPM* mueller = projectWindow(kMueller);
    ASSERT_NE(mueller, nullptr);
    EXPECT_EQ(mueller->ProjectName(), kMueller);
    EXPECT_EQ(projectWindows().size(), open.size() + 1);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(members()[static_cast<size_t>(std::get<0>(info.param))].name) + "_during_" +
           conflicts()[static_cast<size_t>(std::get<1>(info.param))].name;
}

INSTANTIATE_TEST_SUITE_P(EveryBoxEveryConflict, ProjectNestedCallTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(members().size())),
                                            ::testing::Range(0, static_cast<int>(conflicts().size()))),
                         caseName);

}  // namespace
