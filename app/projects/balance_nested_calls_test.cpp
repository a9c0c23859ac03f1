// The balance window closed from inside its own modal steps. The window a client opened with
// SHOWFLBIL runs a step that lets other calls in: a page's print (its progress, then its
// preview), the schema page's print preview, the clipboard copy's box, the workbook export's
// save dialog, its question about an existing file, its progress and its failure box. From
// inside each step a client closes the window: a new area table for the drawing (CREATEDB
// "FL") or the balance shown anew (SHOWFLBIL). The step must then stop, touching nothing of
// the window, its pages or their tables (AddressSanitizer finds what is freed and still used;
// CI runs these cases in its sanitizer build), and leave no half-written workbook behind;
// afterwards the project window holds at most the one balance window, the application's
// balance flag tells whether one is open, and a balance opened now works.
#include "app/balances/balances.h"
#include "app/balances/result_tables.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/testing/nested_call_harness.h"
#include "app/projects/project_window_test_support.h"

#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

using namespace marovelion;
using platform::com::CallKind;
using platform::com::VariantList;
using platform::xbase::Value;
namespace gui = platform::gui;

namespace {

class BalanceNestedCallTest;

// How the step lets other calls in: a message box, a file dialog, a modal dialog (the print
// preview), or a loop of its own (a progress that handles events).
enum class Wait { Box, File, Dialog, Loop };

struct Step {
    const char* name;
    const char* page;    // the class of the page whose button starts the step; null: the window's
    const char* button;  // the button's name
    Wait wait;
    // Answers the step needs besides the one during which the window closes (pushed first).
    std::function<void(BalanceNestedCallTest&, gui::ModalScript&, std::function<void()> meanwhile)> script;
    int rows = 3;  // rows of the area table; a print's progress handles events every 200 rows
};

struct Closing {
    const char* name;
    std::function<void(BalanceNestedCallTest&)> call;
};

const QString kNord = QStringLiteral("Plan Nord");

class BalanceNestedCallTest : public ::testing::TestWithParam<std::tuple<int, int>> {
public:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        platform::xbase::Table::setHideDeleted(true);
        for (const char* layout : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt", "FlBilSch.rpt"})
            ASSERT_TRUE(
                QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/") + QString::fromLatin1(layout),
                            data_.dataDir() + u'/' + QString::fromLatin1(layout)));
        ASSERT_TRUE(CHKPROJEKTDB());
        const QString base = testing_env::scratchDir() + QStringLiteral("/NORD");
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/SACHDAT")));
        results_ = platform::fs::windowsPath(base) + QStringLiteral("\\SACHDAT\\");
        native_ = base + QStringLiteral("/SACHDAT");
        marovelion::testing::addProject(1, kNord, platform::fs::windowsPath(base) + u'\\');
        RegisterProjects();
        RegisterProjectWindow();
        RegisterBalances();
        harness.start(data_.windowsDataDir() + QStringLiteral("Marovelion"));
        shell = &harness.shell();
        shell->DATEIPROJEKTBEARBEITEN(kNord, QStringLiteral("TAB_INFO"), QString());
        ASSERT_NE(projectWindow(), nullptr);
    }
    void TearDown() override {
        // The balance windows have no owner: the case ends them.
        for (QWidget* w : balanceWindows()) delete w;
        harness.finish();
    }

    WDTAPM* projectWindow() const { return qobject_cast<WDTAPM*>(shell->OpenProjectNamed(kNord)); }
    platform::com::AutomationObject& document() const { return *projectWindow()->Automation(); }
    // The drawing's result tables: `areaRows` area rows of two codes, one length row.
    void writeTables(int areaRows) {
        writeTable(QStringLiteral("FL"), areaRows);
        writeTable(QStringLiteral("LI"), 1);
    }
    void writeTable(const QString& type, int rows) {
        ASSERT_TRUE(createResultTable(QStringLiteral("PLAN"), QStringLiteral("1"), type, results_).ok());
        std::unique_ptr<MyServer> t = FLSERVER(results_ + type + QStringLiteral("_PLAN"));
        ASSERT_TRUE(t);
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(t->Append());
            ASSERT_TRUE(t->FieldPut("CODE_NR", Value(i % 2 ? QStringLiteral("02000") : QStringLiteral("01000"))));
            ASSERT_TRUE(t->FieldPut("BEZEICHN", Value(QStringLiteral("Fläche"))));
            ASSERT_TRUE(t->FieldPut("FLAECHE", Value::number(10.5 + i, 1)));
            ASSERT_TRUE(t->FieldPut("OBJ_ID", Value(QStringLiteral("ID%1").arg(i))));
            ASSERT_TRUE(t->SaveRecord());
        }
        ASSERT_TRUE(t->Commit());
    }
    // Every balance window alive (deferred deletions done first, as a box's loop does them).
    static QList<QWidget*> balanceWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("marovelion::wdtaFlBil")) found << w;
        return found;
    }
    bool balanceFlag() const {
        const auto r = harness.app().dispatch(QStringLiteral("LFLBILOPEN"), CallKind::Get, {});
        return r.ok() && r.value().logical();
    }
    // The button of a page of the balance window (of the window itself without a page).
    static QPushButton* buttonOf(QWidget* window, const char* page, const char* button) {
        QWidget* holder = window;
        if (page)
            for (QWidget* w : window->findChildren<QWidget*>())
                if (QLatin1String(w->metaObject()->className()) == QLatin1String(page)) holder = w;
        if (page && holder == window) return nullptr;
        return holder->findChild<QPushButton*>(QString::fromLatin1(button));
    }
    QStringList workbooks() const {
        return QDir(native_).entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.tmp")}, QDir::Files);
    }

    marovelion::testing::NestedCallHarness harness;
    MYSHELLWINDOW* shell = nullptr;
    QString results_, native_;

private:
    marovelion::testing::DataDirFixture data_;
};

gui::ModalAnswer withMeanwhile(gui::ModalAnswer answer, std::function<void()> meanwhile) {
    answer.drive = [meanwhile = std::move(meanwhile)](QDialog*) { meanwhile(); };
    return answer;
}

const std::vector<Step>& steps() {
    using S = gui::ModalScript;
    using T = BalanceNestedCallTest;
    using M = std::function<void()>;
    static const std::vector<Step> list = {
        {"area_print_preview", "marovelion::wdtaFlBilTable", "PBDRUCKEN", Wait::Dialog, {}},
        {"area_print_progress", "marovelion::wdtaFlBilTable", "PBDRUCKEN", Wait::Loop, {}, 450},
        {"length_print_preview", "marovelion::wdtaLineBilTable", "PBDRUCKEN", Wait::Dialog, {}},
        {"schema_print_preview", "marovelion::wdtaFlBilSchema", "PBDRUCKEN", Wait::Dialog, {}},
        {"clipboard_box", "marovelion::wdtaFlBilTable", "PBKOPIEREN", Wait::Box, {}},
        {"export_save_dialog", nullptr, "PBEXCEL", Wait::File,
         [](T& t, S& s, M meanwhile) {
             s.push(withMeanwhile(gui::ModalAnswer::file(t.results_ + QStringLiteral("Bilanz.xlsx")), meanwhile));
         }},
        {"export_replace_question", nullptr, "PBEXCEL", Wait::Box,
         [](T& t, S& s, M) {
             ASSERT_TRUE(testing_env::writeFile(t.native_ + QStringLiteral("/Alt.xlsx"), QByteArray("alt")));
             s.push(gui::ModalAnswer::file(t.results_ + QStringLiteral("Alt")));
         }},
        {"export_progress", nullptr, "PBEXCEL", Wait::Loop,
         [](T& t, S& s, M) { s.push(gui::ModalAnswer::file(t.results_ + QStringLiteral("Bilanz.xlsx"))); }},
        {"export_failure_box", nullptr, "PBEXCEL", Wait::Box,
         [](T& t, S& s, M) { s.push(gui::ModalAnswer::file(t.results_ + QStringLiteral("Fehlt\\Bilanz.xlsx"))); }},
    };
    return list;
}

const std::vector<Closing>& closings() {
    static const std::vector<Closing> calls = {
        {"CREATEDB_FL",
         [](BalanceNestedCallTest& t) {
             t.harness.dispatch(t.document(), QStringLiteral("CREATEDB"), {"PLAN", "1", "FL"});
         }},
        {"SHOWFLBIL_again",
         [](BalanceNestedCallTest& t) { t.harness.dispatch(t.document(), QStringLiteral("SHOWFLBIL"), {"PLAN"}); }},
    };
    return calls;
}

TEST_P(BalanceNestedCallTest, TheWindowClosedFromInsideItsStepStopsTheStepAndLeavesOneWindow) {
    const Step& step = steps()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Closing& closing = closings()[static_cast<size_t>(std::get<1>(GetParam()))];
    ASSERT_NO_FATAL_FAILURE(writeTables(step.rows));
    harness.dispatch(document(), QStringLiteral("SHOWFLBIL"), {"PLAN"});
    QPointer<QWidget> balance = projectWindow()->BalanceWindow();
    ASSERT_NE(balance, nullptr);
    ASSERT_TRUE(balanceFlag());
    QPushButton* button = buttonOf(balance, step.page, step.button);
    ASSERT_NE(button, nullptr) << step.page << " " << step.button;

    gui::ModalScript script;
    const std::function<void()> meanwhile = harness.serving([&] { closing.call(*this); });
    if (step.script) ASSERT_NO_FATAL_FAILURE(step.script(*this, script, meanwhile));
    switch (step.wait) {
    case Wait::Box: script.push(gui::ModalAnswer::button(gui::IDYES, meanwhile)); break;
    case Wait::Dialog: script.push(gui::ModalAnswer::dialog([meanwhile](QDialog*) { meanwhile(); })); break;
    case Wait::Loop: QTimer::singleShot(0, meanwhile); break;
    case Wait::File: break;  // the step's script holds it
    }
    button->click();
    EXPECT_TRUE(harness.served()) << "the step let no call in";
    EXPECT_TRUE(balance.isNull()) << "the window was not closed";

    // The project window holds the one balance window there is (SHOWFLBIL made a new one), the
    // flag says whether there is one, and no workbook was left half-written.
    const QList<QWidget*> open = balanceWindows();
    QWidget* held = projectWindow()->BalanceWindow();
    EXPECT_EQ(open.size(), held ? 1 : 0);
    if (held) EXPECT_EQ(open.value(0), held);
    EXPECT_EQ(balanceFlag(), held != nullptr);
    QStringList left = workbooks();
    left.removeAll(QStringLiteral("Alt.xlsx"));
    EXPECT_EQ(left, QStringList{}) << "an export of a window that is gone";

    // A balance shown now works: its export writes the workbook (after CREATEDB the drawing's
    // area table is new and empty, and its length page remains).
    harness.dispatch(document(), QStringLiteral("SHOWFLBIL"), {"PLAN"});
    QWidget* fresh = projectWindow()->BalanceWindow();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(balanceWindows().size(), 1);
    script.push(gui::ModalAnswer::file(results_ + QStringLiteral("Danach.xlsx")));
    buttonOf(fresh, nullptr, "PBEXCEL")->click();
    EXPECT_TRUE(QFile::exists(native_ + QStringLiteral("/Danach.xlsx")));
}

// The box that tells an AutoZoom choice the user's settings cannot keep lets the same calls in:
// the window a closing from inside it ended touches nothing of itself after the box.
class BalanceQuickZoomBoxTest : public BalanceNestedCallTest {
protected:
    void closeFromInsideTheBox(const Closing& closing) {
        ASSERT_NO_FATAL_FAILURE(writeTables(3));
        harness.dispatch(document(), QStringLiteral("SHOWFLBIL"), {"PLAN"});
        QPointer<QWidget> balance = projectWindow()->BalanceWindow();
        ASSERT_NE(balance, nullptr);
        auto* zoom = balance->findChild<QCheckBox*>(QStringLiteral("CHKZOOM"));
        ASSERT_NE(zoom, nullptr);
        // The user's settings refuse the write: their lock is a folder nobody can take.
        namespace reg = platform::registry;
        const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
        QFile::remove(lock);
        ASSERT_TRUE(QDir().mkpath(lock));
        gui::ModalScript script;
        script.push(gui::ModalAnswer::button(gui::IDOK, harness.serving([&] { closing.call(*this); })));
        zoom->click();
        ASSERT_TRUE(QDir().rmdir(lock));
        EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
        EXPECT_TRUE(harness.served()) << "the box let no call in";
        EXPECT_TRUE(balance.isNull()) << "the window was not closed";
        const QList<QWidget*> open = balanceWindows();
        QWidget* held = projectWindow()->BalanceWindow();
        EXPECT_EQ(open.size(), held ? 1 : 0);
        EXPECT_EQ(balanceFlag(), held != nullptr);
    }
};

TEST_F(BalanceQuickZoomBoxTest, ANewAreaTableFromInsideTheAutoZoomBox) { closeFromInsideTheBox(closings()[0]); }
TEST_F(BalanceQuickZoomBoxTest, TheBalanceShownAnewFromInsideTheAutoZoomBox) { closeFromInsideTheBox(closings()[1]); }

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(steps()[static_cast<size_t>(std::get<0>(info.param))].name) + "_during_" +
           closings()[static_cast<size_t>(std::get<1>(info.param))].name;
}

INSTANTIATE_TEST_SUITE_P(EveryStepEveryClosing, BalanceNestedCallTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(steps().size())),
                                            ::testing::Range(0, static_cast<int>(closings().size()))),
                         caseName);

}  // namespace
