/*
 * Drives the catalogue window's commands with scripted answers to their boxes and dialogs, then
 * compares three things: the boxes shown, the record buffer in the window and the table on disk. A
 * ModalScript takes its answers before the command runs, because the command blocks in its dialog
 * until one is given; some answers also run code while the dialog is open, to move the table or
 * close the window under the command. Tests that build their own window enter the commands first,
 * since these reach only windows opened afterwards, and take them out again at the end. Drawing
 * runs against a simulated AutoCAD that lists the commands sent.
 */
#include "app/catalogue/catalogue_record_commands.h"

#include "app/catalogue/catalogue_record_commands_test_support.h"
#include "app/catalogue/designation_draw_command_test_cases.h"
#include "app/catalogue/wdta_obj_verw.h"

#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/help/help_viewer.h"
#include "lib/wdlg_eingabe.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/nested_loop.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "platform/zip/table_archive.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

using namespace marovelion;
using namespace marovelion::catalogue_testing;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
namespace gui = platform::gui;

namespace {

// --- The save question ---------------------------------------------------------------------

TEST_F(RecordCommands, TheSaveQuestionSavesDiscardsOrKeepsTheEditsByItsAnswer) {
    // Disk and window are judged apart, because the answers differ in just that. IDYES brings the
    // new name to both, IDNO drops it from both, and IDCANCEL leaves "neu benannt" in the window
    // while the disk still has "Gemeinbedarf". USERMOD turns ".T." only where a save took place.
    struct Case {
        int answer;
        bool goesOn;
        bool stillModified;
        const char* nameOnDisk;
        const char* nameInWindow;
        const char* usermod;
    } cases[] = {
        {gui::IDYES, true, false, "neu benannt", "neu benannt", ".T."},
        {gui::IDNO, true, false, "Gemeinbedarf", "Gemeinbedarf", ".F."},
        // Cancel keeps the edits where they are: in the window, not on disk.
        {gui::IDCANCEL, false, true, "Gemeinbedarf", "neu benannt", ".F."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The table is written anew for each answer. Without this the name saved by the IDYES case
        // would be the starting point of the IDNO case, whose expected "Gemeinbedarf" would then
        // be wrong.
        h.close();
        h.make(kRows);
        h.open();
        h.go(QStringLiteral("05110"));
        editName(QStringLiteral("neu benannt"));
        ModalScript script;
        script.pushButton(c.answer);
        EXPECT_EQ(h.window->SAVERECORD(), c.goesOn);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektverwaltung"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
        // Only the bits under kButtonMask are compared, so the test fixes which buttons are
        // offered and leaves the other style bits open.
        EXPECT_EQ(boxes[0].style & gui::kButtonMask, unsigned(gui::MB_YESNOCANCEL));
        EXPECT_EQ(h.window->Modified(), c.stillModified);
        EXPECT_EQ(h.onDisk("05110", "TYPUS"), QString::fromUtf8(c.nameOnDisk));
        // FieldGetTrim reads the window's record buffer, onDisk the stored row. After IDNO the
        // buffer has to show the stored name again; a buffer still holding the edit could be
        // written by a later save.
        EXPECT_EQ(h.window->Table().FieldGetTrim("TYPUS"), QString::fromUtf8(c.nameInWindow));
        EXPECT_EQ(h.window->Table().CurrentCode(), QStringLiteral("05110"));
        EXPECT_EQ(h.onDisk("05110", "USERMOD"), QString::fromLatin1(c.usermod));
    }
}

// An edit is asked about from the moment it is made, not from the poll's next second.
TEST_F(RecordCommands, AClickOnTheTreeRightAfterAnEditAsksTheSaveQuestion) {
    // Two ways an edit can begin: a key typed into a field and a click on a control of the current
    // page. Both have to reach the record buffer by themselves, for the test calls neither a save
    // nor a poll between the edit and the move.
    struct Case {
        const char* name;
        std::function<void(wdtaObjVerw&)> edit;
        const char* field;
        const char* onDisk;
    } cases[] = {
        {"nameEdit",
         [](wdtaObjVerw& w) {
             QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("TYPUS")), QStringLiteral("X"));
         },
         "TYPUS", "XGemeinbedarf"},  // typed where the cursor stands, at the start
        {"pageControl",
         [](wdtaObjVerw& w) {
             // The page is looked up through CURRENTTAB, so the click goes to the page the window
             // really shows. RDBLINIE stands for the value 2 in FLAECHE, which is what the disk
             // must hold after "Ja".
             CataloguePage* page = w.Page(w.State().CURRENTTAB());
             page->findChild<QRadioButton*>(QStringLiteral("RDBLINIE"))->click();
         },
         "FLAECHE", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.close();
        h.make(kRows);
        h.open();
        h.go(QStringLiteral("05110"));
        // The flag is cleared after the move to 05110, so that a question asked later can only
        // come from the edit made below.
        h.window->setModified(false);
        // The poll count is taken before the edit and compared after the move. Equal counts prove
        // that the question did not depend on a poll having noticed the edit in between.
        const int polls = h.window->PollCount();
        c.edit(*h.window);
        ModalScript script;
        script.pushButton(gui::IDYES);
        // Choosing another node is the move itself: the save question comes up inside this call.
        // The answer must therefore be in the script beforehand, and by the next line the record
        // is already saved and the window stands on 01110.
        h.window->TVFESTSETZ()->setCurrentItem(h.window->TVFESTSETZ()->GetItem(QStringLiteral("01110")));
        EXPECT_EQ(h.window->PollCount(), polls);  // the poll has not seen the edit
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
        EXPECT_EQ(h.onDisk("05110", c.field), QString::fromUtf8(c.onDisk));
        EXPECT_EQ(h.onDisk("05110", "USERMOD"), QStringLiteral(".T."));
        EXPECT_EQ(h.window->Table().CurrentCode(), QStringLiteral("01110"));
    }
}

// TRUE from SAVERECORD means that the caller may go on. With an unchanged record it has to come
// without a box; the script has no answer in store, and its list of requests must stay empty.
TEST_F(RecordCommands, WithNothingChangedNoCommandAsksBeforeItActs) {
    h.open();
    h.go(QStringLiteral("05110"));
    ModalScript script;
    EXPECT_TRUE(h.window->SAVERECORD());
    EXPECT_TRUE(script.requests().empty());
}

// The designation deleted at another workstation while it was edited here: "Ja" to the save
// question writes nothing into the deleted row, says so, and keeps the edits in the window.
TEST_F(RecordCommands, ASaveIntoADesignationDeletedElsewhereIsRefusedAndKeepsTheEdits) {
    h.open();
    h.go(QStringLiteral("05110"));
    // The record number is kept because the row is reached by it twice more: by the second handle
    // that deletes it, and at the end, when the deleted row is read back.
    const std::uint32_t recno = h.window->Table().RecNo();
    editName(QStringLiteral("neu benannt"));
    {
        // A second handle on the same file plays the other workstation. The row is locked for the
        // deletion, the deletion committed and the lock given back before the save starts, so that
        // the refusal below is due to the deletion mark and not to a lock still held.
        MyServer other(platform::fs::windowsPath(h.tablePath()));
        ASSERT_TRUE(other.Used() && other.GoTo(recno) && other.RLock(recno) && other.Delete() && other.Commit());
        other.Unlock(recno);
    }
    ModalScript script;
    script.pushButton(gui::IDYES);
    EXPECT_FALSE(h.window->SAVERECORD());
    const auto boxes = script.requests(ModalKind::MessageBox);
    // The first box is the save question, the second the refusal. FALSE together with a modified
    // flag still set keeps a caller from moving on and dropping the edits.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Ich kann die Festsetzung nicht speichern!")))
        << qPrintable(boxes[1].text);
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("inzwischen gelöscht"))) << qPrintable(boxes[1].text);
    EXPECT_TRUE(h.window->Modified());
    EXPECT_EQ(h.window->Table().FieldGetTrim("TYPUS"), QStringLiteral("neu benannt"));
    // Deleted rows are made visible so that the row can be read by its number and its old name
    // checked. The switch is static to Table and not tied to this handle, hence it is set back to
    // hiding at the end, for the tests that follow.
    platform::xbase::Table::setHideDeleted(false);
    MyServer raw(platform::fs::windowsPath(h.tablePath()), true, true);
    ASSERT_TRUE(raw.GoTo(recno));
    EXPECT_EQ(raw.FieldGetTrim("TYPUS"), QStringLiteral("Gemeinbedarf"));
    EXPECT_TRUE(raw.Deleted());
    raw.Close();
    platform::xbase::Table::setHideDeleted(true);
}

TEST_F(RecordCommands, ASaveRefusedByALockHeldElsewhereKeepsTheEditsAndSaysSo) {
    h.open();
    h.go(QStringLiteral("05110"));
    const std::uint32_t recno = h.window->Table().RecNo();
    // This handle keeps its lock on the record for the whole first attempt. The window can still
    // take the edit into its buffer, and the conflict shows only when "Ja" tries to write the row.
    MyServer other(platform::fs::windowsPath(h.tablePath()));
    ASSERT_TRUE(other.Used());
    ASSERT_TRUE(other.RLock(recno));
    editName(QStringLiteral("neu benannt"));
    ModalScript script;
    script.pushButton(gui::IDYES);
    EXPECT_FALSE(h.window->SAVERECORD());
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Ich kann die Festsetzung nicht speichern!")))
        << qPrintable(boxes[1].text);
    EXPECT_TRUE(h.window->Modified());
    EXPECT_EQ(h.window->Table().FieldGetTrim("TYPUS"), QStringLiteral("neu benannt"));
    EXPECT_EQ(h.onDisk("05110", "TYPUS"), QStringLiteral("Gemeinbedarf"));
    // Once the lock is gone the same edits are saved.
    other.Unlock(recno);
    // No new edit is made before the second attempt. That it writes "neu benannt" proves that the
    // refused save had kept both the buffer and the modified flag; with the flag lost, SAVERECORD
    // would have answered TRUE without writing.
    script.pushButton(gui::IDYES);
    EXPECT_TRUE(h.window->SAVERECORD());
    EXPECT_EQ(h.onDisk("05110", "TYPUS"), QStringLiteral("neu benannt"));
    EXPECT_EQ(h.onDisk("05110", "USERMOD"), QStringLiteral(".T."));
}

// "Übernehmen" may be pressed on an unchanged record. USERMOD then has to stay ".F.", since the
// flag tells records changed by the user from the others; only the second save, after an edit,
// turns it to ".T.".
TEST_F(RecordCommands, SavingMarksTheUserChangeOnlyWhenThereWasOne) {
    h.open();
    h.go(QStringLiteral("05110"));
    h.window->PBSAVE();
    EXPECT_EQ(h.onDisk("05110", "USERMOD"), QStringLiteral(".F."));
    editName(QStringLiteral("neu benannt"));
    h.window->PBSAVE();
    EXPECT_FALSE(h.window->Modified());
    EXPECT_EQ(h.onDisk("05110", "TYPUS"), QStringLiteral("neu benannt"));
    EXPECT_EQ(h.onDisk("05110", "USERMOD"), QStringLiteral(".T."));
    // The busy state has to be over when the save returns.
    EXPECT_FALSE(h.window->State().BUSY());
}

// --- New and copy ----------------------------------------------------------------------------

TEST_F(RecordCommands, NewAsksForAFreeCodeAndWritesTheDefaults) {
    h.open();
    // The count is taken before the command. Three codes are typed below but only the last is
    // accepted, so exactly one record may be added: a refused code must not leave a row behind.
    const std::uint32_t before = h.recordsOnDisk();
    ModalScript script;
    // An empty code, then one that exists, then a free one.
    script.push(typed(QString())).pushButton(gui::IDYES).push(typed(QStringLiteral(" 05110 "))).pushButton(gui::IDYES);
    script.push(typed(QStringLiteral("07001 ")));
    // The script is used up in order: the empty code brings the first box, "Ja" asks again, "
    // 05110 " is trimmed and found taken, which brings the second box, "Ja" asks once more, and
    // "07001 " is accepted and stored as "07001".
    h.window->PBNEU();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Neues Korvalin Marovelion 5 - Objekt"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben!\nWollen Sie die Eingabe wiederholen?"));
    EXPECT_EQ(
        boxes[1].text,
        QStringLiteral(
            "Ein Objekt mit der Schlüsselnummer 05110 ist bereits vorhanden!\nWollen Sie die Eingabe wiederholen?"));
    EXPECT_EQ(h.recordsOnDisk(), before + 1);
    EXPECT_EQ(h.window->Table().FieldGetTrim("CODE_NR"), QStringLiteral("07001"));
    EXPECT_EQ(h.onDisk("07001", "CODE_NR"), QStringLiteral("07001"));
    // The defaults of a new record (catalogue_record.cpp), not a blank record.
    EXPECT_EQ(h.onDisk("07001", "MODE"), QStringLiteral("MARKI"));
    // The copy buffer decides whether a new record gets the defaults or copied values, so it has
    // to be empty after "Neu". The rebuild flag must be down as well, because the tree has already
    // been rebuilt: the next check finds the node 07001 in it.
    EXPECT_TRUE(h.window->CopyBuffer().empty());
    EXPECT_FALSE(h.window->TreeRebuild());
    EXPECT_NE(h.window->TVFESTSETZ()->GetItem(QStringLiteral("07001")), nullptr);
    EXPECT_EQ(h.window->State().CURRENTTAB(), 1);
    // The rebuild finds the new record again; it does not mark the window as opened for it.
    EXPECT_FALSE(h.window->OpenedForDesignation());
}

TEST_F(RecordCommands, NewWithAnExistingCodeAndNoAppendsNothingAndStaysOnIt) {
    h.open();
    // The start is a record other than the one typed. Only so can the test tell that the window
    // moved to 05110, the record that already has the code, instead of staying where it was.
    h.go(QStringLiteral("01110"));
    const std::uint32_t before = h.recordsOnDisk();
    ModalScript script;
    script.push(typed(QStringLiteral("05110"))).pushButton(gui::IDNO);
    h.window->PBNEU();
    EXPECT_EQ(h.recordsOnDisk(), before);
    EXPECT_EQ(h.window->Table().CurrentCode(), QStringLiteral("05110"));
    EXPECT_EQ(h.window->TABCONTROL()->currentIndex(), 0);
}

TEST_F(RecordCommands, ACopyTakesEveryValueButItsCodeAndAGivenUpCopyLeavesNoTrace) {
    h.open();
    h.go(QStringLiteral("01110"));
    {
        ModalScript script;
        // An empty code is refused, and "Nein" to typing again gives the copy up. By then the
        // values of 01110 may already have been taken over, so giving up has to empty the copy
        // buffer too.
        script.push(typed(QString())).pushButton(gui::IDNO);
        h.window->PBCOPY();
    }
    EXPECT_TRUE(h.window->CopyBuffer().empty());
    {
        // The next "Neu..." writes the defaults, not the copied values.
        ModalScript script;
        script.push(typed(QStringLiteral("07002")));
        h.window->PBNEU();
        // A leftover of the abandoned copy would show here: 01110 has the MODE "HA_FL" and the
        // name "Wohnbauflächen", while a new record has "MARKI" and no name.
        EXPECT_EQ(h.onDisk("07002", "MODE"), QStringLiteral("MARKI"));
        EXPECT_EQ(h.onDisk("07002", "TYPUS"), QString());
    }
    // "Neu" left the window on 07002, so the source of the copy has to be chosen again; otherwise
    // the copy would take the defaults of 07002.
    h.go(QStringLiteral("01110"));
    {
        ModalScript script;
        script.push(typed(QStringLiteral("07003")));
        h.window->PBCOPY();
    }
    EXPECT_EQ(h.onDisk("07003", "MODE"), QStringLiteral("HA_FL"));
    EXPECT_EQ(h.onDisk("07003", "TYPUS"), QStringLiteral("Wohnbauflächen"));
    EXPECT_EQ(h.onDisk("07003", "FLAECHE"), QStringLiteral("1"));
    // The copy gets its new code in a row of its own. The source must still be found under 01110,
    // which would fail if the new code had been written into the current row.
    EXPECT_EQ(h.onDisk("01110", "CODE_NR"), QStringLiteral("01110"));
}

// --- Delete and change of code ---------------------------------------------------------------

TEST_F(RecordCommands, DeletingAsksWithNoAsDefaultAndRemovesOnlyThatRecord) {
    h.open();
    // 01000 is a heading with designations below it in the tree. It is chosen to show that a
    // deletion takes one row of the table and not the branch under the node.
    h.go(QStringLiteral("01000"));
    const std::uint32_t before = h.recordsOnDisk();
    {
        ModalScript script;
        script.pushButton(gui::IDNO);
        h.window->PBLOESCHEN();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"));
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("Wollen Sie das Objekt \n01000\nArt der baulichen Nutzung\nwirklich löschen?\n"
                                 "Das Löschen kann nicht rückgängig gemacht werden und hat \n"
                                 "unter Umständen Auswirkungen auf bestehende Zeichnungen!"));
        // The whole style is compared here, not just the buttons: MB_DEFBUTTON2 puts the default
        // on "Nein", so that the Enter key alone does not delete anything.
        EXPECT_EQ(boxes[0].style, unsigned(gui::MB_YESNO | gui::MB_DEFBUTTON2 | gui::MB_ICONSTOP));
        EXPECT_EQ(h.recordsOnDisk(), before);
    }
    ModalScript script;
    script.pushButton(gui::IDYES);
    h.window->PBLOESCHEN();
    // The heading goes, the designations under it stay.
    EXPECT_EQ(h.recordsOnDisk(), before - 1);
    EXPECT_EQ(h.countOnDisk(QStringLiteral("01000")), 0);
    EXPECT_EQ(h.countOnDisk(QStringLiteral("01110")), 1);
    EXPECT_EQ(h.window->TVFESTSETZ()->GetItem(QStringLiteral("01000")), nullptr);
}

// The deletion's question serves a call that moves the catalogue's table (a client selects
// another designation): "Ja" deletes the designation the question named, no other.
TEST_F(RecordCommands, ADeletionRemovesTheRecordItsQuestionNamedAfterAMoveInItsLoop) {
    h.open();
    h.go(QStringLiteral("01000"));
    const std::uint32_t before = h.recordsOnDisk();
    ModalScript script;
    // The callback runs while the question is still open and moves the table from 01000 to 05110.
    // A command that deleted whatever row is current after the answer would remove 05110, so it
    // has to remember the record before it asks. The two counts at the end tell these outcomes
    // apart.
    script.push(
        ModalAnswer::button(gui::IDYES, [&] { ASSERT_TRUE(h.window->Table().SeekCode(QStringLiteral("05110"))); }));
    h.window->PBLOESCHEN();
    EXPECT_EQ(h.recordsOnDisk(), before - 1);
    EXPECT_EQ(h.countOnDisk(QStringLiteral("01000")), 0);
    EXPECT_EQ(h.countOnDisk(QStringLiteral("05110")), 1);
}

TEST_F(RecordCommands, AfterADeletionThePagesShowAndWriteTheRecordTheTreeSelects) {
    h.open();
    h.go(QStringLiteral("01000"));
    ModalScript script;
    script.pushButton(gui::IDYES);
    h.window->PBLOESCHEN();
    ASSERT_EQ(h.countOnDisk(QStringLiteral("01000")), 0);
    // The first designation left is the one the tree selects and the table stands on.
    ASSERT_NE(h.window->TVFESTSETZ()->currentItem(), nullptr);
    EXPECT_EQ(gui::TreeView::ItemName(h.window->TVFESTSETZ()->currentItem()), QStringLiteral("01110"));
    EXPECT_EQ(h.window->Table().CurrentCode(), QStringLiteral("01110"));
    CataloguePage* page = h.window->Page(h.window->State().CURRENTTAB());
    ASSERT_NE(page, nullptr);
    // The page must be bound to the window's table again. A page left unbound would go on showing
    // the deleted record, and a click on it would not reach the buffer.
    EXPECT_EQ(page->Server(), h.window->TableSource());
    auto* area = page->findChild<QRadioButton*>(QStringLiteral("RDBFLAECHE"));
    auto* line = page->findChild<QRadioButton*>(QStringLiteral("RDBLINIE"));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(area->isChecked());  // 01110 is an area
    // The user's next click reaches that record.
    ASSERT_TRUE(line->isEnabled());
    // The click is followed through its stations: the radio button changes FLAECHE in the buffer
    // from 1 to 2, and "Übernehmen" then writes the 2 to the row of 01110 together with USERMOD. A
    // page showing one record while the table stood on another would fail in one of these steps.
    line->click();
    EXPECT_EQ(h.window->Table().FieldGetTrim("FLAECHE"), QStringLiteral("2"));
    h.window->PBSAVE();
    EXPECT_EQ(h.onDisk("01110", "FLAECHE"), QStringLiteral("2"));
    EXPECT_EQ(h.onDisk("01110", "USERMOD"), QStringLiteral(".T."));
}

TEST_F(RecordCommands, ChangingTheCodeRefusesEmptyAndTakenCodes) {
    h.open();
    // The order of the cases matters. The first two are refused and leave 01120 in place, the last
    // one renames it for good. A taken code also moves the window: after "05110" it stands on the
    // record that has this code, not on 01120.
    struct Case {
        const char* typed;
        const char* box;
        const char* standsOn;
    } cases[] = {
        {"", "Sie müssen eine gültige Schlüsselnummer eingeben", "01120"},
        {"05110", "Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!", "05110"},
        {"01121", nullptr, "01121"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // In the order given, 01120 exists at the start of each case. 01121 would be chosen only
        // for a case added after the one that renames.
        h.go(h.countOnDisk(QStringLiteral("01120")) ? QStringLiteral("01120") : QStringLiteral("01121"));
        ModalScript script;
        script.push(typed(QString::fromUtf8(c.typed)));
        h.window->PBCHANGECODE();
        const auto boxes = script.requests(ModalKind::MessageBox);
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Schlüsselnummer ändern"));
            EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box));
            // A refusal must leave the record under its old code even though, in the second case,
            // the window has moved away from it.
            EXPECT_EQ(h.countOnDisk(QStringLiteral("01120")), 1);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(h.countOnDisk(QStringLiteral("01120")), 0);
            // The name under the new code is that of the old record. This tells a change of code
            // from the deletion of 01120 and the appending of an empty record.
            EXPECT_EQ(h.onDisk("01121", "TYPUS"), QStringLiteral("gemischte Bauflächen"));
            EXPECT_NE(h.window->TVFESTSETZ()->GetItem(QStringLiteral("01121")), nullptr);
        }
        EXPECT_EQ(h.window->Table().CurrentCode(), QString::fromUtf8(c.standsOn));
    }
}

// With the tree's root chosen there is no code to change: the command says so before it asks.
TEST_F(RecordCommands, ChangingTheCodeWithTheRootChosenIsRefusedBeforeItAsks) {
    h.open();
    h.window->TVFESTSETZ()->setCurrentItem(h.window->TVFESTSETZ()->GetItem(QStringLiteral("KVNTROOT")));
    ASSERT_TRUE(h.window->Table().CurrentCode().isEmpty());
    const std::uint32_t before = h.recordsOnDisk();
    ModalScript script;
    // This answer should never be used. It is there so that a prompt shown by mistake would be
    // answered and fail the check below, and 09999 would then turn up in the table.
    script.push(typed(QStringLiteral("09999")));
    h.window->PBCHANGECODE();
    EXPECT_TRUE(script.requests(ModalKind::Dialog).empty()) << "the code was asked for";
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Schlüsselnummer ändern"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Es ist keine Festsetzung ausgewählt, deren Schlüsselnummer ich ändern kann."));
    EXPECT_EQ(h.recordsOnDisk(), before);
    EXPECT_EQ(h.countOnDisk(QStringLiteral("09999")), 0);
}

// "&Beenden" of the shell closes the catalogue window through its own close: an edit it holds is
// asked about; Cancel keeps window, edit and program, Yes saves it, and the program ends.
TEST_F(RecordCommands, TheProgramsEndAsksTheCatalogueWindowsSaveQuestion) {
    // The window's close is what decides: Cancel refuses it and so stops the program's end, while
    // the other two answers let both go through. Window and program must always agree, which is
    // why one flag serves for both.
    struct Case {
        int answer;
        bool ends;
        const char* nameOnDisk;
    } cases[] = {
        {gui::IDCANCEL, false, "Gemeinbedarf"},
        {gui::IDNO, true, "Gemeinbedarf"},
        {gui::IDYES, true, "neu benannt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        h.close();
        h.make(kRows);
        auto shell = std::make_unique<MYSHELLWINDOW>();
        bool ended = false;
        shell->setOnClosed([&ended] { ended = true; });
        const QString progId = h.serverProgId;
        // The commands must be entered before the window is created, for they reach only windows
        // opened afterwards. The server's name is copied into the function, so that it does not
        // depend on the harness later.
        setCatalogueWindowCommands([progId] { return std::make_unique<CatalogueRecordCommands>(nullptr, progId); });
        // The shell deletes the window when it closes. The QPointer turns null at that moment,
        // which lets the test ask whether the window is gone without touching freed memory.
        QPointer<wdtaObjVerw> window(new wdtaObjVerw(shell.get(), QString()));
        shell->AddChild(window)->show();
        shell->show();
        ASSERT_TRUE(window->SELECTOBJECT(QStringLiteral("05110")).ok());
        // The edit goes straight into the record buffer and the modified flag is not set by hand.
        // The save question has to find out about the change from the buffer.
        window->Table().FieldPut("TYPUS", QStringLiteral("neu benannt"));
        ModalScript script;
        script.pushButton(c.answer);
        shell->AUSIS();
        QCoreApplication::processEvents();
        // processEvents does not run deletions put off with deleteLater when it is called outside
        // an event loop. They are sent by hand here, since otherwise the window would still exist
        // and isNull would be false after a successful end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(window.isNull(), c.ends);
        EXPECT_EQ(h.onDisk("05110", "TYPUS"), QString::fromUtf8(c.nameOnDisk));
        if (!c.ends) {
            EXPECT_EQ(window->Table().FieldGetTrim("TYPUS"), QStringLiteral("neu benannt"));
            EXPECT_TRUE(shell->isVisible());
            // After Cancel the window still holds its edit and would ask again. The second end is
            // answered with "Nein", so that the shell is not destroyed with a question left open.
            script.pushButton(gui::IDNO);
            shell->AUSIS();
            QCoreApplication::processEvents();
        }
        shell.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The entered commands are shared by the whole program, so they are taken out at the end
        // of each case and do not reach windows of later tests.
        setCatalogueWindowCommands({});
    }
}

// The code prompt of "Neu" and of a code change lets other calls in: the program's end or a
// client's QUIT may close the window from inside it, and the shell then deletes it. The command
// stops there: no record appended or changed, nothing more asked or told.
TEST_F(RecordCommands, ACatalogueWindowClosedFromInsideTheCodePromptTouchesNothingAfterwards) {
    struct Case {
        const char* command;
        std::function<void(wdtaObjVerw&)> run;
    } cases[] = {{"Neu", [](wdtaObjVerw& w) { w.PBNEU(); }},
                 {"Schlüsselnummer ändern", [](wdtaObjVerw& w) { w.PBCHANGECODE(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        h.close();
        h.make(kRows);
        auto shell = std::make_unique<MYSHELLWINDOW>();
        const QString progId = h.serverProgId;
        setCatalogueWindowCommands([progId] { return std::make_unique<CatalogueRecordCommands>(nullptr, progId); });
        QPointer<wdtaObjVerw> window(new wdtaObjVerw(shell.get(), QString()));
        shell->AddChild(window)->show();
        shell->show();
        ASSERT_TRUE(window->SELECTOBJECT(QStringLiteral("05110")).ok());
        const std::uint32_t before = h.recordsOnDisk();
        ModalScript script;
        // The callback runs inside the prompt's own loop, with the command still waiting on the
        // stack. A valid free code is typed first: if the command went on after the window had
        // closed, it would have all it needs to append 07001 or rename 05110, and the checks below
        // would show it.
        script.pushDialog([&window](QDialog* d) {
            QTest::keyClicks(static_cast<wdlgEingabe*>(d)->InputField(), QStringLiteral("07001"));
            window->close();
            // As the prompt's loop would: the window's deletion comes while the prompt is shown.
            const QPointer<QDialog> prompt(d);
            // close only asks for the deletion; one round of a nested loop carries it out while
            // the prompt is open. The prompt is watched through a QPointer because it may be
            // deleted in this round, and OK is clicked only if it is still there.
            testing_env::runNestedLoopRound();
            // The prompt went with its window.
            if (prompt) QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PBOk")), Qt::LeftButton);
        });
        c.run(*window);
        EXPECT_TRUE(window.isNull()) << "the window went in the prompt";
        // The one request is the code prompt itself. A second one would be a box or dialog opened
        // by a command that had gone on without its window.
        EXPECT_EQ(script.requests().size(), 1u) << "nothing asked or told after the window went";
        EXPECT_EQ(h.recordsOnDisk(), before);
        EXPECT_EQ(h.onDisk("07001", "CODE_NR"), QStringLiteral("<none>"));
        EXPECT_EQ(h.onDisk("05110", "CODE_NR"), QStringLiteral("05110"));
        shell.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setCatalogueWindowCommands({});
    }
}

// --- Drawing through the CAD simulator -------------------------------------------------------

class DrawInAcad : public marovelion::testing::SimulatedAcad {
protected:
    // The simulated AutoCAD is set up before the table and taken down after the window is closed.
    // In the other order the window could outlive the link that it was given as a plain pointer.
    void SetUp() override {
        SimulatedAcad::SetUp();
        h.make(kRows);
    }
    void TearDown() override {
        h.close();
        SimulatedAcad::TearDown();
    }
    CatalogueHarness h;
};

TEST_F(DrawInAcad, TheDesignationIsSentAsDataAndARefusedFunctionSendsNothing) {
    attach();
    h.open(&link_);
    h.go(QStringLiteral("05110"));
    h.window->PBDRAW();
    // An unsaved change of the drawing function is used at once; its code carries quotes.
    ASSERT_TRUE(h.window->Table().FieldPut("CODE_NR", QStringLiteral("5 \"1\" (10)")));
    h.window->Table().FieldPut("OBJBEF", QStringLiteral("1"));
    h.window->Table().FieldPut("BEFEHL", QStringLiteral("C:KV-ZEICHNE"));
    h.window->PBDRAW();
    {
        ModalScript script;
        // This text would run a command of its own if it were passed on as it stands. It must be
        // refused with a box, and the list of sent commands below must not have a third entry.
        h.window->Table().FieldPut("BEFEHL", QStringLiteral("(command \"_quit\")"));
        h.window->PBDRAW();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Festsetzung zeichnen"));
        EXPECT_TRUE(
            boxes[0].text.startsWith(QStringLiteral("Beim Zeichnen der Festsetzung ist ein Fehler aufgetreten.\n(")));
        EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("starten Sie dann den Befehl erneut!")));
    }
    // Both forms of the command are seen here. The first is plain text with the code after a
    // blank; the second is a call with the code as a quoted string, in which the quotes of 5 "1"
    // (10) are escaped with backslashes so that they do not end the string early. The blank at the
    // end belongs to the command.
    const QStringList expected = {QStringLiteral("kv-fläche 05110 "),
                                  QStringLiteral("(C:KV-ZEICHNE \"5 \\\"1\\\" (10)\") ")};
    EXPECT_EQ(commands(), expected);
    EXPECT_GE(calls(QStringLiteral("Application.Visible")).size(), 2);
}

TEST_F(DrawInAcad, EveryCaseOfTheDrawingCommandIsSentAsTheCatalogueBuildsIt) {
    attach();
    h.open(&link_);
    h.go(QStringLiteral("05110"));
    QStringList expected;
    // The cases are the shared list of the drawing command, so the window is held to the same
    // results as the other users of that list. A case whose `sent` is null is one the command
    // refuses: it must bring one box and add nothing to the expected commands.
    for (const auto& c : marovelion::testing::kDrawCommandCases) {
        SCOPED_TRACE(c.code);
        dbObjVerw& t = h.window->Table();
        ASSERT_TRUE(t.FieldPut("CODE_NR", QString::fromUtf8(c.code)));
        ASSERT_TRUE(t.FieldPut("FLAECHE", platform::xbase::Value::number(c.kind, 0)));
        ASSERT_TRUE(t.FieldPut("OBJBEF", QString::fromUtf8(c.objbef)));
        ASSERT_TRUE(t.FieldPut("BEFEHL", QString::fromUtf8(c.befehl)));
        ModalScript script;
        h.window->PBDRAW();
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), c.sent ? 0u : 1u);
        if (c.sent) expected << QString::fromUtf8(c.sent);
    }
    // The lists are compared as a whole after the loop. This also catches a command sent twice,
    // out of order or for a refused case, which a check for single entries would let pass.
    EXPECT_EQ(commands(), expected);
}

// A double click on the designation being edited moves to it as a click on another one does.
TEST_F(DrawInAcad, ADoubleClickOnTheEditedDesignationAsksTheSaveQuestionFirst) {
    struct Case {
        int answer;
        const char* nameOnDisk;
        const char* usermod;
        bool drawn;
    } cases[] = {
        {gui::IDCANCEL, "Gemeinbedarf", ".F.", false},
        {gui::IDNO, "Gemeinbedarf", ".F.", true},
        {gui::IDYES, "neu benannt", ".T.", true},
    };
    attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        h.close();
        h.make(kRows);
        h.open(&link_);
        h.go(QStringLiteral("05110"));
        h.window->Table().FieldPut("TYPUS", QStringLiteral("neu benannt"));
        h.window->setModified(true);
        // The simulated AutoCAD is attached once and goes on collecting commands over the cases,
        // so only the increase since this point belongs to the current answer.
        const int sentBefore = int(commands().size());
        ModalScript script;
        script.pushButton(c.answer);
        // The node is the one already current, so the tree reports no change of selection that
        // could ask the question. The double click has to ask by itself, and it draws only if the
        // answer lets it go on: after "Nein" and "Ja", not after Cancel.
        h.window->TREEVIEWMOUSEBUTTONDOUBLECLICK(h.window->TVFESTSETZ()->GetItem(QStringLiteral("05110")));
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Soll ich die geänderten Daten speichern?"));
        EXPECT_EQ(h.onDisk("05110", "TYPUS"), QString::fromUtf8(c.nameOnDisk));
        EXPECT_EQ(h.onDisk("05110", "USERMOD"), QString::fromLatin1(c.usermod));
        EXPECT_EQ(int(commands().size()) - sentBefore, c.drawn ? 1 : 0);
    }
}

// The tree's root has no designation: nothing is drawn or deleted, nothing reaches CAD.
TEST_F(DrawInAcad, DrawAndDeleteWithoutACurrentDesignationAreRefused) {
    attach();
    h.open(&link_);
    h.window->TVFESTSETZ()->setCurrentItem(h.window->TVFESTSETZ()->GetItem(QStringLiteral("KVNTROOT")));
    ASSERT_TRUE(h.window->Table().CurrentCode().isEmpty());
    // The disabled button stops the mouse only. PBDRAW is called directly below, so the command
    // has to check for a current designation itself.
    EXPECT_FALSE(h.window->PBDRAWButton()->isEnabled());
    const std::uint32_t before = h.recordsOnDisk();
    {
        ModalScript script;
        h.window->PBDRAW();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Festsetzung zeichnen"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich zeichnen kann."));
    }
    {
        ModalScript script;
        // "Ja" stands ready, so that a deletion which wrongly asked its question would go through
        // and show in the record count.
        script.pushButton(gui::IDYES);
        h.window->PBLOESCHEN();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich löschen kann."));
    }
    EXPECT_TRUE(commands().isEmpty()) << qPrintable(commands().join(u'|'));
    EXPECT_EQ(h.recordsOnDisk(), before);
}

// --- Codes at every entry --------------------------------------------------------------------

// A code the field CODE_NR cannot hold whole is refused, at every place a code comes in, before
// it is looked up: stored cut it would give a second designation with the code of one that
// exists ("05110123456" beside "0511012345").
TEST_F(RecordCommands, ACodeThatDoesNotFitItsFieldIsRefusedWhereverItComesFrom) {
    h.open();
    {
        ModalScript script;
        // Ten characters, just what the field holds, so this code is accepted. It is the one that
        // 05110123456, with its eleven, would turn into if it were cut, and the count of 1 checked
        // after each case shows that this did not happen.
        script.push(typed(QStringLiteral("0511012345")));
        h.window->PBNEU();
    }
    ASSERT_EQ(h.countOnDisk(QStringLiteral("0511012345")), 1);
    // An archive whose CODE_NR is wider than the catalogue's.
    const QString dir = testing_env::scratchDir() + QStringLiteral("/out/");
    {
        // CODE_NR is 16 wide here, so the archive can carry the eleven characters that the
        // catalogue cannot. The memo field LEGSATZUNG gives the table a second file, BREIT.FPT,
        // which has to go into the archive with the DBF.
        ASSERT_TRUE(
            platform::xbase::Table::create(dir + QStringLiteral("BREIT.DBF"),
                                           {{"CODE_NR", 'C', 16, 0}, {"TYPUS", 'C', 60, 0}, {"LEGSATZUNG", 'M', 10, 0}})
                .ok());
        auto wide = platform::xbase::Table::open(dir + QStringLiteral("BREIT.DBF"));
        ASSERT_TRUE(wide.ok()) << qPrintable(wide.message());
        ASSERT_TRUE((*wide)->append().ok());
        ASSERT_TRUE((*wide)->fieldPut("CODE_NR", platform::xbase::Value(QStringLiteral("05110123456"))).ok());
        ASSERT_TRUE((*wide)->fieldPut("TYPUS", platform::xbase::Value(QStringLiteral("aus dem Archiv"))).ok());
        // The table is closed before it is packed, so that the archive gets the finished files and
        // not ones still open for writing.
        ASSERT_TRUE((*wide)->close().ok());
        ASSERT_TRUE(platform::zip::writeArchive({QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")},
                                                dir + QStringLiteral("breit.FED"),
                                                {dir + QStringLiteral("BREIT.DBF"), dir + QStringLiteral("BREIT.FPT")})
                        .ok());
    }
    const QString tooLong =
        QStringLiteral("Die Schlüsselnummer 05110123456 ist zu lang: eine Schlüsselnummer hat höchstens 10 Zeichen.");
    struct Case {
        const char* site;
        std::function<void(ModalScript&)> run;
        QString box;
    };
    const Case cases[] = {
        {"Neu...",
         [&](ModalScript& s) {
             // "Nein" ends the questions after the first refusal; the prompt would otherwise come
             // again and find no answer. A change of code offers no second try, so its case below
             // has no button to push.
             s.push(typed(QStringLiteral("05110123456"))).pushButton(gui::IDNO);
             h.window->PBNEU();
         },
         tooLong + QStringLiteral("\nWollen Sie die Eingabe wiederholen?")},
        {"Neu... with a character the code page lacks",
         [&](ModalScript& s) {
             // Set, not typed: the test library types only what a keyboard has.
             s.push(ModalAnswer::dialog([](QDialog* d) {
                  static_cast<wdlgEingabe*>(d)->InputField()->setText(QString::fromUtf16(u"0511\u0416"));
                  QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PBOk")), Qt::LeftButton);
              })).pushButton(gui::IDNO);
             h.window->PBNEU();
         },
         QString::fromUtf16(u"Die Schlüsselnummer 0511\u0416 kann nicht gespeichert werden: das Zeichen \"\u0416\" "
                            u"gehört nicht zum westeuropäischen Zeichensatz (Windows-1252).\n"
                            u"Wollen Sie die Eingabe wiederholen?")},
        {"Ändern...",
         [&](ModalScript& s) {
             h.go(QStringLiteral("01120"));
             s.push(typed(QStringLiteral("05110123456")));
             h.window->PBCHANGECODE();
         },
         tooLong},
        {"import",
         [&](ModalScript& s) {
             s.push(ModalAnswer::file(target(QStringLiteral("breit.FED")))).pushButton(gui::IDNO);
             h.window->PBIMPORT();
         },
         tooLong + QStringLiteral("\nWollen Sie die Eingabe wiederholen?")},
    };
    // Counted after 0511012345 was added. The cases share one window and one table, which works
    // because none of them may change anything.
    const std::uint32_t before = h.recordsOnDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        ModalScript script;
        c.run(script);
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(h.recordsOnDisk(), before);
        EXPECT_EQ(h.countOnDisk(QStringLiteral("0511012345")), 1);
        EXPECT_EQ(h.countOnDisk(QStringLiteral("01120")), 1);
    }
}

TEST_F(RecordCommands, ACodeTypedOrBroughtWithBlanksIsStoredTrimmedAtEveryEntry) {
    h.open();
    const QString dir = testing_env::scratchDir() + QStringLiteral("/out/");
    {
        // This CODE_NR is as wide as the catalogue's, so the length is no obstacle. What is tested
        // is the blank at the front of " 07003", which stays in the archive's field, unlike blanks
        // at the end, which cannot be told from the padding.
        ASSERT_TRUE(
            platform::xbase::Table::create(dir + QStringLiteral("BLANK.DBF"),
                                           {{"CODE_NR", 'C', 10, 0}, {"TYPUS", 'C', 60, 0}, {"LEGSATZUNG", 'M', 10, 0}})
                .ok());
        auto archive = platform::xbase::Table::open(dir + QStringLiteral("BLANK.DBF"));
        ASSERT_TRUE(archive.ok()) << qPrintable(archive.message());
        ASSERT_TRUE((*archive)->append().ok());
        ASSERT_TRUE((*archive)->fieldPut("CODE_NR", platform::xbase::Value(QStringLiteral(" 07003"))).ok());
        ASSERT_TRUE((*archive)->fieldPut("TYPUS", platform::xbase::Value(QStringLiteral("aus dem Archiv"))).ok());
        ASSERT_TRUE((*archive)->close().ok());
        ASSERT_TRUE(platform::zip::writeArchive({QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")},
                                                dir + QStringLiteral("blank.FED"),
                                                {dir + QStringLiteral("BLANK.DBF"), dir + QStringLiteral("BLANK.FPT")})
                        .ok());
    }
    // The codes as stored, blanks and all.
    const auto storedCodes = [&] {
        MyServer t(platform::fs::windowsPath(h.tablePath()), true, true);
        QStringList codes;
        for (t.GoTop(); !t.EoF(); t.Skip())
            if (!t.Deleted()) codes << t.FieldGet("CODE_NR").textValue();
        return codes;
    };
    struct Case {
        const char* site;
        std::function<void(ModalScript&)> run;
        const char* code;  // what the catalogue must hold afterwards, blank-padded to the width
    };
    const Case cases[] = {
        {"Neu...",
         [&](ModalScript& s) {
             // With its blank this entry has eleven characters, without it ten. It is accepted
             // only if the code is trimmed before its length is checked; the other way round it
             // would be refused as too long.
             s.push(typed(QStringLiteral(" 0511012345")));
             h.window->PBNEU();
         },
         "0511012345"},
        {"Ändern...",
         [&](ModalScript& s) {
             h.go(QStringLiteral("01120"));
             s.push(typed(QStringLiteral("  01121")));
             h.window->PBCHANGECODE();
         },
         "01121     "},
        {"import",
         [&](ModalScript& s) {
             s.push(ModalAnswer::file(target(QStringLiteral("blank.FED"))));
             h.window->PBIMPORT();
         },
         "07003     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        ModalScript script;
        c.run(script);
        const QStringList codes = storedCodes();
        EXPECT_TRUE(codes.contains(QString::fromUtf8(c.code))) << qPrintable(codes.join(u'|'));
        // The whole table is searched, not just the new record, so a blank stored by an earlier
        // case would be noticed as well.
        for (const QString& code : codes) EXPECT_FALSE(code.startsWith(u' ')) << qPrintable(code);
        // The designation is reached again by its code.
        EXPECT_TRUE(h.window->Table().SeekCode(QString::fromUtf8(c.code)));
    }
    // A second entry of the same code, with a blank before it, is the same designation.
    ModalScript script;
    // 07003 came in with the import above. Compared untrimmed, " 07003" would pass as a free code
    // and a second record would be appended; trimmed, it is found taken and "Nein" ends the
    // command.
    script.push(typed(QStringLiteral(" 07003"))).pushButton(gui::IDNO);
    const std::uint32_t before = h.recordsOnDisk();
    h.window->PBNEU();
    EXPECT_EQ(h.recordsOnDisk(), before);
    ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.contains(QStringLiteral("bereits vorhanden")));
}

}  // namespace

// --- Topobase and help ----------------------------------------------------------------------

TEST_F(RecordCommands, TopobaseOpensTheDisplayModelDialogOnlyWithAPassword) {
    // A password of blanks counts as none, just like an empty one. Only "geheim" may lead on to
    // the second dialog.
    struct Case {
        const char* typed;  // "" cancels the password question
        bool opens;
    } cases[] = {{"", false}, {"   ", false}, {"geheim", true}};
    h.open();
    h.go(QStringLiteral("01110"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ModalScript script;
        script.push(typed(QString::fromLatin1(c.typed)));
        QString shown;
        // This answer is meant for the display-model dialog and stays unused when no password was
        // given. `shown` is then still empty, which is what the check on the title expects.
        script.pushDialog([&shown](QDialog* d) {
            shown = d->windowTitle();
            d->reject();
        });
        // The button itself is clicked instead of calling the command, so the link from button to
        // command is tested too.
        QTest::mouseClick(h.window->findChild<QPushButton*>(QStringLiteral("PBTOPOBASE")), Qt::LeftButton);
        const auto dialogs = script.requests(ModalKind::Dialog);
        ASSERT_EQ(dialogs.size(), c.opens ? 2u : 1u);
        EXPECT_EQ(shown, c.opens ? QStringLiteral("TB-Darstellungsmodell") : QString());
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    }
    // The catalogue window goes on with its table as it was.
    EXPECT_EQ(h.window->Table().CurrentCode(), QStringLiteral("01110"));
}

TEST_F(RecordCommands, HelpShowsItsTopicOfTheProgramsHelpFile) {
    QStringList targets;
    QStringList topics;
    SetHtmlHelpObserver([&](const QString& target, int, const HtmlHelpData& data) {
        targets << target;
        if (const auto* topic = std::get_if<QString>(&data)) topics << *topic;
    });
    h.open();
    h.window->PBHELP();
    // The observer is taken out before the checks, because it holds references to the local lists.
    // An ASSERT leaves the test at once, and the observer would then outlive them.
    SetHtmlHelpObserver({});
    ASSERT_EQ(targets.size(), 1);
    EXPECT_TRUE(targets[0].contains(QStringLiteral("marov5_mv.chm"), Qt::CaseInsensitive)) << targets[0].toStdString();
    EXPECT_TRUE(targets[0].endsWith(QStringLiteral(">MainHTML"))) << targets[0].toStdString();
    EXPECT_EQ(topics, QStringList{QStringLiteral("3D_Auto.htm")});
}

// A command whose dialog or box serves a call that closes the catalogue window (a client's
// request, the program's end): the command ends with the window, nothing of the freed window
// or dialog is used afterwards, and the table on disk keeps every record as it was.
TEST_F(RecordCommands, ACommandEndsWithItsWindowClosedFromInsideItsDialog) {
    // An archive of an existing code: its import asks for another code.
    h.open();
    h.go(QStringLiteral("05110"));
    {
        ModalScript script;
        // The export of 05110 makes the archive that the import cases below read as "Gemein.FED".
        // As 05110 is still in the catalogue, importing it has to bring the code prompt in which
        // the window is closed.
        script.push(ModalAnswer::file(target(QStringLiteral("Gemein"))));
        h.window->PBEXPORT();
    }
    // The harness's own window goes, so that the only catalogue window left is the one a case
    // opens. The harness's shell stays and takes these windows in.
    h.window.reset();
    QPointer<wdtaObjVerw> window;
    // The deletion is sent at once and not left to the loop. The window is thus freed while its
    // command still waits for the dialog, the hardest moment: whatever the command touches of the
    // window after that is freed memory.
    const auto closeWindow = [&window] {
        ASSERT_FALSE(window.isNull());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // A file chosen while the window goes.
    const auto fileClosing = [&](const QString& name) {
        ModalAnswer chosen = ModalAnswer::file(target(name));
        // The window is closed while the file dialog is being answered, and a file name still
        // comes back. The command therefore gets a valid choice for a window that no longer exists
        // and must not act on it.
        chosen.drive = [&](QDialog*) { closeWindow(); };
        return chosen;
    };
    const struct Case {
        const char* command;
        std::function<void(ModalScript&)> answer;
    } cases[] = {
        {"PBSUCHEN", [&](ModalScript& s) { s.pushDialog([&](QDialog*) { closeWindow(); }); }},
        {"PBSUCHENAME", [&](ModalScript& s) { s.pushDialog([&](QDialog*) { closeWindow(); }); }},
        {"PBNEU", [&](ModalScript& s) { s.pushDialog([&](QDialog*) { closeWindow(); }); }},
        {"PBCOPY", [&](ModalScript& s) { s.pushDialog([&](QDialog*) { closeWindow(); }); }},
        {"PBCHANGECODE", [&](ModalScript& s) { s.pushDialog([&](QDialog*) { closeWindow(); }); }},
        // "Ja" to typing again, while the window goes.
        {"PBNEU",
         [&](ModalScript& s) {
             // 05110 is taken, so a box asks whether to type again. The window goes inside that
             // box and the answer is still "Ja", which would lead straight to another prompt if
             // the command did not check for its window first.
             s.push(typed(QStringLiteral("05110"))).push(ModalAnswer::button(gui::IDYES, closeWindow));
         }},
        {"PBIMPORT",
         [&](ModalScript& s) {
             s.push(ModalAnswer::file(target(QStringLiteral("Gemein.FED"))));
             s.pushDialog([&](QDialog*) { closeWindow(); });
         }},
        // The file dialogs.
        {"PBIMPORT", [&](ModalScript& s) { s.push(fileClosing(QStringLiteral("Gemein.FED"))); }},
        {"PBEXPORT", [&](ModalScript& s) { s.push(fileClosing(QStringLiteral("Neu.FED"))); }},
        // "Ja" to the deletion's question, while the window goes: nothing is deleted.
        {"PBLOESCHEN", [&](ModalScript& s) { s.push(ModalAnswer::button(gui::IDYES, closeWindow)); }},
        // The Topobase password typed while the window goes: no display-model dialog follows.
        {"PBTOPOBASE",
         [&](ModalScript& s) {
             s.pushDialog([&](QDialog* d) {
                 static_cast<wdlgEingabe*>(d)->InputField()->setText(QStringLiteral("geheim"));
                 closeWindow();
                 EXPECT_TRUE(window.isNull()) << "the window went in the password's loop";
                 QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("PBOk")), Qt::LeftButton);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QString progId = h.serverProgId;
        setCatalogueWindowCommands([progId] { return std::make_unique<CatalogueRecordCommands>(nullptr, progId); });
        window = new wdtaObjVerw(&h.shell, QString());
        h.shell.AddChild(window)->show();
        ASSERT_TRUE(window->SELECTOBJECT(QStringLiteral("05110")).ok());
        ModalScript script;
        c.answer(script);
        ASSERT_TRUE(QMetaObject::invokeMethod(window.data(), [&window, &c] {
            using Run = void (wdtaObjVerw::*)();
            // The pair type settles on the members without arguments. Each name stands here once,
            // so after the matching command has run the loop only compares names; it does not use
            // the window again, which may be gone by then.
            const std::pair<const char*, Run> members[] = {{"PBSUCHEN", &wdtaObjVerw::PBSUCHEN},
                                                           {"PBSUCHENAME", &wdtaObjVerw::PBSUCHENAME},
                                                           {"PBNEU", &wdtaObjVerw::PBNEU},
                                                           {"PBCOPY", &wdtaObjVerw::PBCOPY},
                                                           {"PBCHANGECODE", &wdtaObjVerw::PBCHANGECODE},
                                                           {"PBIMPORT", &wdtaObjVerw::PBIMPORT},
                                                           {"PBEXPORT", &wdtaObjVerw::PBEXPORT},
                                                           {"PBTOPOBASE", &wdtaObjVerw::PBTOPOBASE},
                                                           {"PBLOESCHEN", &wdtaObjVerw::PBLOESCHEN}};
            for (const auto& [name, run] : members)
                if (qstrcmp(name, c.command) == 0) (window->*run)();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        // An answer left over would mean that the dialog which should close the window never came,
        // and the case would have proved nothing.
        EXPECT_EQ(script.pending(), 0u);
        // Nothing is asked after the window went (a file dialog's answer is no dialog).
        if (qstrcmp(c.command, "PBTOPOBASE") == 0) EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 1u);
        // The table is not written anew between the cases, so the number of rows must still be
        // that of kRows after each of them: no command may have added or removed a record on its
        // way out.
        EXPECT_EQ(h.recordsOnDisk(), std::uint32_t(kRows.size()));
        EXPECT_EQ(h.countOnDisk(QStringLiteral("05110")), 1);
        setCatalogueWindowCommands({});
    }
}

// The save question of a move serves a call that closes the window (which asks its
// own question): the move ends with the window and nothing of it is used afterwards.
TEST_F(RecordCommands, AMoveEndsWithItsWindowClosedFromInsideTheSaveQuestion) {
    h.close();
    QPointer<wdtaObjVerw> window;
    const auto closeWindow = [&window] {
        ASSERT_FALSE(window.isNull());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The answers are mixed on purpose. "Ja" would save and "Nein" would reread the record, both
    // of which need the window, while Cancel in the tree would have to put the selection back.
    // None of this may happen once the window is gone.
    const struct Case {
        const char* move;
        int answer;
        std::function<void(wdtaObjVerw&)> run;
    } cases[] = {
        {"PBVOR", gui::IDNO, [](wdtaObjVerw& w) { w.PBVOR(); }},
        {"PBZURUECK", gui::IDYES, [](wdtaObjVerw& w) { w.PBZURUECK(); }},
        {"PBSUCHEN", gui::IDNO, [](wdtaObjVerw& w) { w.PBSUCHEN(); }},
        {"tree", gui::IDCANCEL,
         [](wdtaObjVerw& w) { w.TVFESTSETZ()->setCurrentItem(w.TVFESTSETZ()->GetItem(QStringLiteral("01110"))); }},
        {"tree", gui::IDNO,
         [](wdtaObjVerw& w) { w.TVFESTSETZ()->setCurrentItem(w.TVFESTSETZ()->GetItem(QStringLiteral("01110"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move) + " " + std::to_string(c.answer));
        const QString progId = h.serverProgId;
        setCatalogueWindowCommands([progId] { return std::make_unique<CatalogueRecordCommands>(nullptr, progId); });
        window = new wdtaObjVerw(&h.shell, QString());
        h.shell.AddChild(window)->show();
        ASSERT_TRUE(window->SELECTOBJECT(QStringLiteral("05110")).ok());
        window->Table().FieldPut("TYPUS", QStringLiteral("neu benannt"));
        window->setModified(true);
        ModalScript script;
        // The window's own close asks too, and is told "Nein".
        script.push(ModalAnswer::button(c.answer, closeWindow)).pushButton(gui::IDNO);
        ASSERT_TRUE(QMetaObject::invokeMethod(window.data(), [&window, &c] { c.run(*window); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(script.pending(), 0u);
        // This holds for the "Ja" case too: the inner "Nein" has already dropped the edits, and
        // the outer "Ja" comes back to a window that no longer exists, so nothing is left to save.
        EXPECT_EQ(h.onDisk("05110", "TYPUS"), QStringLiteral("Gemeinbedarf"));
        setCatalogueWindowCommands({});
    }
}
