// The project list dialog and the deletion dialog, driven through the modal seam.
#include "app/projects/wdlg_projekt_loeschen.h"

#include "app/core/shell/shell_projects.h"
#include "app/core/shell/shell_window.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_icons.h"
#include "app/projects/projects.h"
#include "app/projects/register_test_support.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

using namespace marovelion;
using platform::gui::IDNO;
using platform::gui::IDYES;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
using platform::xbase::Value;

namespace {

// Gives each test its own data directory with a new project register and a shell on top of it. The
// dialogs are reached through the shell, by menu item or window class, so the tests also cover how
// the shell opens them and how its NPROJEKTLADEN slot is taken and freed.
class ProjectDialogs : public ::testing::Test {
protected:
    // The order matters: the data directory has to exist before CHKPROJEKTDB() and the list of
    // recent projects write into it, and the shell is built last, when all of this is in place.
    void SetUp() override {
        RegisterProjects();
        RegisterProjectWindow();
        ASSERT_TRUE(data.create().ok());
        // A static setting of the table class, not of one handle. With it on, deleted records drop
        // out of the counts and lists, which the tests below rely on.
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        ASSERT_TRUE(WriteRecentProjects({"", "", "", "", ""}).ok());
        shell = std::make_unique<MYSHELLWINDOW>();
    }
    // Events left queued by the shell's destruction are run here, while the data directory still
    // exists.
    void TearDown() override {
        shell.reset();
        QApplication::processEvents();
    }
    void add(int nr, const QString& name, const QString& info = {}, const QString& dir = {}) {
        ASSERT_TRUE(marovelion::testing::addProject(nr, name, info, dir));
    }
    // Deletes past the dialog, as another workstation would, so the open dialog's list goes stale.
    void deleteElsewhere(const QString& name) { ASSERT_TRUE(marovelion::testing::deleteProject(name)); }
    static QStringList items(QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    // Returns null unless exactly one row has this text, so a test cannot pick one of two equal
    // names by accident.
    static QListWidgetItem* item(WDLGPROJEKTLADEN* dlg, const QString& text) {
        const auto found = dlg->List()->findItems(text, Qt::MatchExactly);
        return found.size() == 1 ? found[0] : nullptr;
    }
    // Runs the shell's delete menu item with `drive` acting in the dialog.
    void runDeleteDialog(ModalScript& script, std::function<void(WDLGPROJEKTLOESCHEN*)> drive) {
        // The callback runs later, inside trigger(), once the dialog is up. A failed ASSERT leaves
        // only the callback, and `drive` is then not called.
        script.pushDialog([this, drive](QDialog* d) {
            auto* dlg = qobject_cast<WDLGPROJEKTLOESCHEN*>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Projekt löschen"));
            EXPECT_NE(shell->NPROJEKTLADEN(), 0u);
            drive(dlg);
        });
        // trigger() returns when the modal dialog has ended, so the slot, taken while `drive` ran,
        // must be free again by now.
        shell->Menu().Action(7718)->trigger();
        EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
    }

    marovelion::testing::DataDirFixture data;
    std::unique_ptr<MYSHELLWINDOW> shell;
};

TEST_F(ProjectDialogs, AnEmptyRegisterIsToldAndTheDialogEndsAtOnce) {
    add(1000, QStringLiteral("Weg"));
    deleteElsewhere(QStringLiteral("Weg"));  // a register of deleted records only is empty too
    ModalScript script;
    // Triggered directly instead of through runDeleteDialog(), because no dialog is shown whose
    // callback could run.
    shell->Menu().Action(7718)->trigger();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // The caption is that of the list dialog although deletion was asked for: the box comes from
    // the base constructor, before the derived one sets its own title.
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt laden"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Es wurde noch kein Projekt angelegt!\r\nBitte wählen Sie im Menü 'Projekt neu'"));
    EXPECT_TRUE(script.requests(ModalKind::Dialog).empty());
    EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
}

TEST_F(ProjectDialogs, TheListIsSortedAndAClickShowsTheDescription) {
    add(1000, QStringLiteral("Zeh"), QStringLiteral("Zeile 1\r\nZeile 2"));
    add(1001, QStringLiteral(" Vorn"), QStringLiteral("mit Blank"));
    add(1002, QStringLiteral("Au"));
    ModalScript script;
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
        // The leading blank of " Vorn" survives the trimming of the field and sorts before the
        // letters, which puts that row first.
        EXPECT_EQ(items(dlg->List()),
                  (QStringList{QStringLiteral(" Vorn"), QStringLiteral("Au"), QStringLiteral("Zeh")}));
        EXPECT_EQ(dlg->Selected(), nullptr);
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Zeh")));
        // QPlainTextEdit turns line ends into a plain \n, so the stored \r\n has to be converted
        // before comparing.
        EXPECT_EQ(dlg->MLE_INFO()->toPlainText(),
                  QStringLiteral("Zeile 1\r\nZeile 2").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral(" Vorn")));
        EXPECT_EQ(dlg->MLE_INFO()->toPlainText(), QStringLiteral("mit Blank"));
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Au")));
        // "Au" was added without a description; the text of the row before must not remain.
        EXPECT_EQ(dlg->MLE_INFO()->toPlainText(), QString());
        // A click beside the entries beeps and changes nothing.
        dlg->ListViewMouseButtonDown(nullptr);
        EXPECT_EQ(dlg->Selected(), item(dlg, QStringLiteral("Au")));
        dlg->PB_ABBRUCH();
    });
    // The one beep belongs to the click beside the entries; choosing rows and cancelling make
    // none.
    EXPECT_EQ(script.requests(ModalKind::Beep).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

TEST_F(ProjectDialogs, EveryEntryShowsTheClosedProjectIcon) {
    add(1000, QStringLiteral("Zeh"));
    add(1001, QStringLiteral("Au"));
    const ICOPROJEKTCLOSED icon;
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    const QImage closed = icon.pixmap(32, 32).toImage();
    ASSERT_FALSE(closed.isNull());
    // Drawn by the program: the same picture each time, not a blank tile.
    EXPECT_EQ(ICOPROJEKTCLOSED().pixmap(32, 32).toImage(), closed);
    // The centre of the 32 by 32 picture is painted and its corner is transparent, so neither an
    // empty nor a completely filled tile would pass.
    EXPECT_NE(closed.pixelColor(16, 16).alpha(), 0);
    EXPECT_EQ(closed.pixelColor(0, 0).alpha(), 0);
    ModalScript script;
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
        QListWidget* list = dlg->List();
        ASSERT_EQ(list->count(), 2);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->icon().pixmap(32, 32).toImage(), closed) << list->item(i)->text().toStdString();
        dlg->PB_ABBRUCH();
    });
}

// Each of "Nor", "Nord" and "Nordost" begins with the one before it, so a search satisfied with a
// common beginning could mark the wrong record. Adding them out of order keeps the record position
// from helping.
TEST_F(ProjectDialogs, DeletingMarksOnlyTheRecordOfExactlyThatNameAndKeepsItsDirectories) {
    const QString dir = testing_env::freshDir(QStringLiteral("Projekte/Nord/CAD"));
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/plan.dwg"), "dwg"));
    add(1000, QStringLiteral("Nordost"));
    add(1001, QStringLiteral("Nord"), {}, dir);
    add(1002, QStringLiteral("Nor"));
    ModalScript script;
    script.pushButton(IDYES);
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Nord")));
        dlg->PB_OK();
    });
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt löschen"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Wollen Sie das Projekt Nord wirklich löschen?"));
    EXPECT_TRUE(shell->PROJEKTCHANGED());
    EXPECT_EQ(ProjectNames(), (QStringList{QStringLiteral("Nor"), QStringLiteral("Nordost")}));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/plan.dwg")));
    // The record is still in the file, with its delete mark.
    platform::xbase::Table::setHideDeleted(false);
    // Opened after the setting was switched off, so the handle sees all 3 records, while
    // ProjectNames() above listed 2.
    PM_DB all;
    EXPECT_EQ(all.RecCount(), 3u);
    ASSERT_TRUE(findProject(all, QStringLiteral("Nord")));
    EXPECT_TRUE(all.Deleted());
    // Put back because the setting outlives this test. SetUp() turns it on too, which covers an
    // ASSERT leaving the test before this line.
    platform::xbase::Table::setHideDeleted(true);
}

// A project open in a window here is refused before the question, and nothing is deleted; a
// project that is not open is deleted while the other's window stays.
TEST_F(ProjectDialogs, AProjectOpenInAWindowIsRefusedAndAClosedOneIsDeleted) {
    add(1000, QStringLiteral("Nordost"));
    add(1001, QStringLiteral("Nord"));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
    ASSERT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Nord")));
    // Cleared after opening the window, so that the checks below see only what the delete dialog
    // does to the flag.
    shell->setPROJEKTCHANGED(false);
    {
        ModalScript script;
        // The Yes goes to whichever box comes first. Here that is the refusal, which ignores its
        // answer; had the question come instead, Yes would have deleted the project and the checks
        // on the names would fail.
        script.pushButton(IDYES);
        runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
            dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Nord")));
            dlg->PB_OK();
            // A refused deletion ends the dialog too: its PB_OK() calls finish() whatever the
            // outcome.
            EXPECT_TRUE(dlg->Ended());
        });
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt löschen"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
        EXPECT_FALSE(shell->PROJEKTCHANGED());
        EXPECT_EQ(ProjectNames(), (QStringList{QStringLiteral("Nord"), QStringLiteral("Nordost")}));
    }
    {
        // A fresh script, so the requests of the first half are not counted again.
        ModalScript script;
        script.pushButton(IDYES);
        runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
            dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Nordost")));
            dlg->PB_OK();
        });
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Wollen Sie das Projekt Nordost wirklich löschen?"));
        EXPECT_TRUE(shell->PROJEKTCHANGED());
        EXPECT_EQ(ProjectNames(), QStringList{QStringLiteral("Nord")});
        EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Nord")));
    }
}

TEST_F(ProjectDialogs, AProjectDeletedElsewhereNeverStandsForOneWhoseNameBeginsLikeIt) {
    add(1000, QStringLiteral("Nordost"));
    add(1001, QStringLiteral("Nord"));
    ModalScript script;
    script.pushButton(IDYES);
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
        deleteElsewhere(QStringLiteral("Nord"));  // after the list was built
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Nord")));
        // The search for the row's name and number finds nothing, so the description is cleared.
        // The row remains Selected(), and it is the table standing at its end that makes OK beep
        // instead of asking.
        EXPECT_EQ(dlg->MLE_INFO()->toPlainText(), QString());
        dlg->PB_OK();
    });
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    // The queued Yes is still there: no box took it, neither a question about "Nord" nor one about
    // "Nordost".
    EXPECT_EQ(script.pending(), 1u);
    EXPECT_EQ(ProjectNames(), QStringList{QStringLiteral("Nordost")});
}

TEST_F(ProjectDialogs, NoDeletesNothingAndADoubleClickAsksOnceAndDeletesOnce) {
    add(1000, QStringLiteral("Nord"));
    add(1001, QStringLiteral("Süd"));
    {
        ModalScript script;
        script.pushButton(IDNO);
        runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
            dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Süd")));
            dlg->PB_OK();
            // Answering No does not lead back to the list; the dialog ends as it does after a
            // deletion.
            EXPECT_TRUE(dlg->Ended());
        });
        EXPECT_FALSE(shell->PROJEKTCHANGED());
        EXPECT_EQ(ProjectNames().size(), 2);
    }
    {
        ModalScript script;
        // Two answers are queued although one question is expected. A second question would thus
        // be answered and show up in the count below, and its Yes could cost "Nord" as well.
        script.pushButton(IDYES);
        script.pushButton(IDYES);
        runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
            QListWidgetItem* sued = item(dlg, QStringLiteral("Süd"));
            // The rectangle is in viewport coordinates, which is why the mouse events are sent to
            // the viewport. The click makes the row current and so chooses it; the double click
            // then runs PB_OK().
            const QRect r = dlg->List()->visualItemRect(sued);
            QTest::mouseClick(dlg->List()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(dlg->List()->viewport(), Qt::LeftButton, {}, r.center());
        });
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_EQ(ProjectNames(), QStringList{QStringLiteral("Nord")});
    }
}

TEST_F(ProjectDialogs, OkWithoutAChosenProjectAsksNothingAndDeletesNothing) {
    add(1000, QStringLiteral("Nord"));
    ModalScript script;
    // Were a question asked after all, this Yes would let the deletion go through and the name
    // check would catch it.
    script.pushButton(IDYES);
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) { dlg->PB_OK(); });
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    EXPECT_EQ(ProjectNames(), QStringList{QStringLiteral("Nord")});
}

TEST_F(ProjectDialogs, TheDialogEndingFreesTheSlotSoTheExplorerCommandOpensAnExplorer) {
    add(1000, QStringLiteral("Nord"));
    ModalScript script;
    // Esc uses neither button, yet it has to free the slot as they do. The explorer takes the same
    // slot, so a handle left behind would still stand in it when the explorer command runs.
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
    shell->DATEIPROJEKTEXPLORER();
    EXPECT_NE(shell->NPROJEKTLADEN(), 0u);
}

TEST_F(ProjectDialogs, TheListDialogOpensExactlyTheChosenProject) {
    add(1000, QStringLiteral("Nordost"));
    add(1001, QStringLiteral("Nord"));
    ModalScript script;
    script.pushDialog([&](QDialog* d) {
        // The cast to the base class would also accept the deletion dialog; the title tells the
        // two apart.
        auto* dlg = qobject_cast<WDLGPROJEKTLADEN*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Projekt laden"));
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Nord")));
        // The handlers are called directly here, without mouse events: the first positions the
        // table on "Nord", the second runs PB_OK(), which opens the project after the dialog has
        // ended.
        dlg->ListViewMouseButtonDoubleClick(item(dlg, QStringLiteral("Nord")));
    });
    QWidget* w = shell->createWindowOfClass(QStringLiteral("WDLGPROJEKTLADEN"));
    ASSERT_NE(w, nullptr);
    // Asked in capitals although the project is stored as "Nord", so the comparison must ignore
    // case. "NORDOST" must stay closed, as sharing a beginning is not enough.
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("NORD")));
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("NORDOST")));
}

}  // namespace

// The order PROJEKTE keys "Hauptstraße" as "HAUPTSTRAßE": the click finds it, OK deletes it.
TEST_F(ProjectDialogs, ANameWithSharpSIsFoundAndDeletedFromTheDialog) {
    add(1000, QStringLiteral("Hauptstraße"), QStringLiteral("Ortsmitte"));
    // The near twin: uppercasing that turns ß into SS would give both names the key
    // "HAUPTSTRASSE". This record has to survive the deletion of the other.
    add(1001, QStringLiteral("Hauptstrasse"));
    ModalScript script;
    script.pushButton(IDYES);
    runDeleteDialog(script, [&](WDLGPROJEKTLOESCHEN* dlg) {
        dlg->ListViewMouseButtonDown(item(dlg, QStringLiteral("Hauptstraße")));
        EXPECT_EQ(dlg->MLE_INFO()->toPlainText(), QStringLiteral("Ortsmitte"));
        dlg->PB_OK();
    });
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Wollen Sie das Projekt Hauptstraße wirklich löschen?"));
    EXPECT_EQ(ProjectNames(), QStringList{QStringLiteral("Hauptstrasse")});
}
