// The new-project wizard: pages, proposals, the refusals, and what "&Fertig" writes and makes.
#include "app/projects/wdta_projekt_neu.h"

#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_projects.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "app/core/startup/startup_notices.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "app/projects/projects.h"
#include "app/projects/wsdta_neues_projekt_bild.h"
#include "lib/registry_functions.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/modal_seam.h"
#include "platform/sys/computer_name.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_notes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <sys/resource.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

using namespace marovelion;
using platform::gui::ModalKind;
using platform::gui::ModalScript;
using platform::xbase::Value;

namespace {

// Gives each test its own data directory, an empty folder standing for a drive, and a shell
// window. The wizard is opened through the shell's menu command, so the tests also cover that
// path.
class NewProjectWizard : public ::testing::Test {
protected:
    // The shell is made last because the register, the recent projects and the base folder in the
    // preferences must be in place before a command can run.
    void SetUp() override {
        RegisterProjects();
        RegisterProjectWindow();
        ASSERT_TRUE(data.create().ok());
        // A process-wide setting that TearDown clears again, so that a later test does not find
        // this fixture's directory.
        gcDBKPath = data.windowsDataDir();
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        ASSERT_TRUE(WriteRecentProjects({"", "", "", "", ""}).ok());
        drive = testing_env::freshDir(QStringLiteral("Platte"));
        // Ends in a backslash, so the tests append "Nord\\CAD" directly. The folder "Projekte"
        // itself is not created here, which is why it turns up in tree() once a project has been
        // made.
        base = platform::fs::windowsPath(drive) + QStringLiteral("\\Projekte\\");
        ASSERT_TRUE(RegistryWrite(QStringLiteral("CU"), kExtrasKey, QStringLiteral("PROJEKT_PFAD"), base));
        shell = std::make_unique<MYSHELLWINDOW>();
    }
    // Destroying the shell also destroys wizards still open, since they are its children. That has
    // to happen while the data directory is still set.
    void TearDown() override {
        shell.reset();
        QApplication::processEvents();
        gcDBKPath.clear();
    }
    WDTAPROJEKTNEU* open() {
        shell->MENUCOMMAND(QStringLiteral("DATEIPROJEKTNEU"));
        const auto wizards = shell->findChildren<WDTAPROJEKTNEU*>();
        // An ended wizard remains a child of the shell until its deferred deletion has run, so two
        // may be found at once; the newer one is last in the list.
        return wizards.isEmpty() ? nullptr : wizards.last();
    }
    // Puts a record straight into the register, past the wizard and its counter. A failing ASSERT
    // leaves only this helper, not the calling test, though the test is still marked as failed.
    void add(int nr, const QString& name) {
        PM_DB table;
        ASSERT_TRUE(table.Append());
        table.FieldPut(QStringLiteral("P_NR"), Value(nr));
        table.FieldPut(QStringLiteral("P_NAME"), name);
        ASSERT_TRUE(table.SaveRecord());
        table.Close();
    }
    template <class W>
    static W* control(QWidget* w, const char* name) {
        // Finds a control by the object name the layout gave it and returns null if the name or
        // the type does not fit.
        return w->findChild<W*>(QString::fromLatin1(name));
    }
    // Every directory below the test drive, relative to it, with "/" between the parts. Sorted,
    // because the iterator promises no order. An empty list shows that nothing was created.
    QStringList tree() const {
        QStringList dirs;
        QDirIterator it(drive, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) dirs << QDir(drive).relativeFilePath(it.next());
        dirs.sort();
        return dirs;
    }
    // Opens the register afresh for the count, so the result does not come from a table the wizard
    // holds.
    static int recordCount() {
        PM_DB table;
        return static_cast<int>(table.Count());
    }

    marovelion::testing::DataDirFixture data;
    std::unique_ptr<MYSHELLWINDOW> shell;
    QString drive;
    QString base;
};

// Enter means "&Weiter >" on pages 1 to 7 and "&Fertig" on page 8, wherever the focus is: in the
// entry line, on the description, or on a button the mouse pressed last ("< &Zurück" too).
TEST_F(NewProjectWizard, EnterGoesOnOnEveryPageAndFinishesOnTheLast) {
    ModalScript script;
    // A QPointer turns null when the wizard is deleted. These tests use that to tell a finished
    // wizard from one that stayed.
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->show();
    w->activateWindow();
    // Key events and focus need an active window; without this wait the first keys could arrive
    // before there is a focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const auto enter = [&] {
        // The key is sent to whatever holds the focus at that moment, as a real key press would
        // be. Sending it always to the entry line would hide a wrong focus.
        QWidget* focus = w->focusWidget() ? w->focusWidget() : w.data();
        QTest::keyClick(focus, Qt::Key_Return);
        QApplication::processEvents();
    };
    ASSERT_NE(w->focusWidget(), nullptr);
    QTest::keyClicks(w->focusWidget(), QStringLiteral("Nord"));
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Nord")) << "the wizard opens with the focus in its entry line";
    enter();
    ASSERT_EQ(w->Page(), 2);
    enter();
    ASSERT_EQ(w->Page(), 3);
    // Back and on again with the mouse: the focus is on a button now.
    QTest::mouseClick(control<QPushButton>(w, "PB_BACK"), Qt::LeftButton);
    ASSERT_EQ(w->Page(), 2);
    enter();
    ASSERT_EQ(w->Page(), 3) << "Enter after \"< &Zurück\" goes on";
    // Back to page 2 and on to page 3 with the mouse only, so "Weiter" has been clicked last when
    // Enter is pressed next.
    QTest::mouseClick(control<QPushButton>(w, "PB_BACK"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w, "PB_WEITER"), Qt::LeftButton);
    ASSERT_EQ(w->Page(), 3);
    // Five presses lead from page 3 to page 8, one page each.
    for (int page = 4; page <= 8; ++page) {
        enter();
        ASSERT_EQ(w->Page(), page);
    }
    ASSERT_NE(w->focusWidget(), nullptr);
    QTest::keyClicks(w->focusWidget(), QStringLiteral("Im Norden"));
    EXPECT_EQ(w->MLE_INFO(), QStringLiteral("Im Norden")) << "page 8 has the focus on the description";
    enter();
    // processEvents() does not reliably run deferred deletions outside an event loop, so they are
    // delivered explicitly. Without this the pointer would stay set although the wizard has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w) << "Enter on page 8 finishes";
    // No box may have appeared on the way. One that did would have been recorded by the script
    // rather than shown.
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    PM_DB table;
    ASSERT_TRUE(findProject(table, QStringLiteral("Nord")));
    // findProject has left the table standing on the record it found, so the field is read from
    // that record.
    EXPECT_EQ(table.FieldGet(QStringLiteral("INFO")).textValue(), QStringLiteral("Im Norden"));
}

TEST_F(NewProjectWizard, TheDefaultsMakeTheProjectWithACounterNumberItsDirectoriesAndOpenIt) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvalin Marovelion 5 Projekt-Assistent"));
    EXPECT_FALSE(w->windowIcon().isNull());
    // Compared as rendered pixels at one size, since two QIcon objects cannot be compared for
    // equal content directly.
    EXPECT_EQ(w->windowIcon().pixmap(16).toImage(), ICONEU_Gen().pixmap(16).toImage());
    EXPECT_EQ(control<QLabel>(w, "FT_PROJEKTNAME")->text(), QStringLiteral("Namenlos"));
    EXPECT_EQ(control<QGroupBox>(w, "GB_PROJEKTNEU")->title(), QStringLiteral("Projektname"));
    EXPECT_FALSE(control<QPushButton>(w, "PB_WEITER")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(w, "PB_BACK")->isEnabled());
    w->setSLE_NEU(QStringLiteral("Nord"));
    EXPECT_TRUE(control<QPushButton>(w, "PB_WEITER")->isEnabled());
    // What pages 2 to 7 should propose. CAD stands twice because the raster directory is proposed
    // as the drawings directory itself; the later ones replace the last part of the path.
    const QStringList proposals{base + QStringLiteral("Nord\\CAD"),      base + QStringLiteral("Nord\\CAD"),
                                base + QStringLiteral("Nord\\SACHDAT"),  base + QStringLiteral("Nord\\TEXTE"),
                                base + QStringLiteral("Nord\\TABELLEN"), base + QStringLiteral("Nord\\MULTIMEDIA")};
    // After the step from page 1 the wizard is on page 2, whose proposal is proposals[0]; after
    // the step from page 6 it is on page 7 with proposals[5]. Each proposal is accepted unchanged
    // by the next round.
    for (int page = 1; page <= 6; ++page) {
        w->PB_WEITER();
        EXPECT_EQ(w->Page(), page + 1);
        EXPECT_EQ(w->SLE_NEU(), proposals[page - 1]) << page;
    }
    // The seventh step is taken outside the loop because page 8 has no proposal to compare.
    w->PB_WEITER();
    ASSERT_EQ(w->Page(), 8);
    EXPECT_EQ(control<QGroupBox>(w, "GB_PROJEKTNEU")->title(), QStringLiteral("Projektinformationen"));
    EXPECT_FALSE(control<QPushButton>(w, "PB_FERTIG")->isHidden());
    EXPECT_TRUE(control<QPushButton>(w, "PB_WEITER")->isHidden());
    // Seven confirmed pages have left no trace on the disk or in the register, so cancelling here
    // needs no clean-up.
    EXPECT_TRUE(tree().isEmpty());  // nothing before "&Fertig"
    EXPECT_EQ(recordCount(), 0);
    w->setMLE_INFO(QStringLiteral("Ein Gebiet im Norden"));
    w->PB_FERTIG();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());

    PM_DB table;
    ASSERT_TRUE(findProject(table, QStringLiteral("Nord")));
    EXPECT_EQ(table.FieldGet(QStringLiteral("P_NR")).numberValue(), 1000);  // the counter's first number
    // The entry line held the path without a final backslash; the stored path has one, added when
    // PB_FERTIG completes it.
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("Z_PFAD")), base + QStringLiteral("Nord\\CAD\\"));
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("R_PFAD")), base + QStringLiteral("Nord\\CAD\\"));
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("S_PFAD")), base + QStringLiteral("Nord\\SACHDAT\\"));
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("M_PFAD")), base + QStringLiteral("Nord\\MULTIMEDIA\\"));
    EXPECT_EQ(table.FieldGet(QStringLiteral("INFO")).textValue(), QStringLiteral("Ein Gebiet im Norden"));
    // Only the first 20 characters of the computer name are kept in the record.
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("ERZEUGER")), ComputerName().left(20));
    EXPECT_EQ(table.FieldGet(QStringLiteral("FIRSTWRITE")).dateValue(), QDate::currentDate());
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("FIRSTTIME")).size(), 8);
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("LASTTIME")), table.FieldGetTrim(QStringLiteral("FIRSTTIME")));
    // Six directory fields give only five folders below "Nord", since drawings and raster data
    // share CAD. With "Projekte" and "Nord" themselves that makes seven entries.
    EXPECT_EQ(tree(), (QStringList{"Projekte", "Projekte/Nord", "Projekte/Nord/CAD", "Projekte/Nord/MULTIMEDIA",
                                   "Projekte/Nord/SACHDAT", "Projekte/Nord/TABELLEN", "Projekte/Nord/TEXTE"}));
    EXPECT_TRUE(shell->PROJEKTCHANGED());
    // The shell is asked by project key, which is in upper case, and not by the name as typed.
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("NORD")));
}

TEST_F(NewProjectWizard, AHeldNameIsRefusedButOneThatOnlyBeginsLikeAnotherIsNot) {
    add(1, QStringLiteral("Nordost"));
    add(2, QStringLiteral("Süd"));
    add(3, QStringLiteral("Hauptstraße"));
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    // The accepted name has to come last, because it moves the wizard to page 2 and the others
    // need page 1. The refused ones differ from the stored names by a trailing blank and by case,
    // including umlauts; "Nord" is only the beginning of "Nordost".
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"nordost ", true}, {"SÜD", true}, {"HAUPTSTRAßE", true}, {"Nord", false}};
    for (const auto& c : cases) {
        script.clearRequests();
        w->setSLE_NEU(QString::fromUtf8(c.name));
        w->PB_WEITER();
        const auto boxes = script.requests(ModalKind::MessageBox);
        if (c.refused) {
            EXPECT_EQ(w->Page(), 1) << c.name;
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Neues Projekt"));
            // The box names the project without the trailing blank, so "nordost " appears as
            // >nordost<.
            EXPECT_EQ(boxes[0].text, QStringLiteral("Das Projekt >") + QString::fromUtf8(c.name).trimmed() +
                                         QStringLiteral("< existiert bereits! Öffnen Sie es im Menü 'Datei' mit "
                                                        "'Projektexplorer' oder geben Sie einen anderen "
                                                        "Projektnamen ein!"));
            // The entry line keeps the text exactly as typed, blank included, so the user can
            // correct it.
            EXPECT_EQ(w->SLE_NEU(), QString::fromUtf8(c.name));
        } else {
            EXPECT_EQ(w->Page(), 2) << c.name;
            EXPECT_TRUE(boxes.empty()) << c.name;
        }
    }
    w->PB_ABBRUCH();
}

// The CAD side names the active project by its key (umlauts transliterated, blanks as "_", upper
// case): a name that key would read as another project's is refused, so that every project the
// wizard makes is found again whole through the automation's AKTIVESPROJEKT.
TEST_F(NewProjectWizard, ANameTheCadSideWouldReadAsAnotherProjectsIsRefused) {
    add(1, QStringLiteral("Neubaugebiet Nord"));
    add(2, QStringLiteral("Müllerweg"));
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    // The first two collide through "_" against a blank, with and without a difference in case,
    // the third through "ue" against "ü". The last one starts like a held name but has a key of
    // its own; it stands at the end because it leaves page 1.
    const struct {
        const char* typed;
        const char* other;  // none: accepted
        const char* key;
    } cases[] = {{"Neubaugebiet_Nord", "Neubaugebiet Nord", "NEUBAUGEBIET_NORD"},
                 {"neubaugebiet_nord ", "Neubaugebiet Nord", "NEUBAUGEBIET_NORD"},
                 {"Muellerweg", "Müllerweg", "MUELLERWEG"},
                 {"Neubaugebiet Nord 2", nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        script.clearRequests();
        w->setSLE_NEU(QString::fromUtf8(c.typed));
        w->PB_WEITER();
        const auto boxes = script.requests(ModalKind::MessageBox);
        if (!c.other) {
            EXPECT_EQ(w->Page(), 2);
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(w->Page(), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("Der Projektname >%1< ist vom Projekt >%2< nicht zu unterscheiden: das "
                                 "CAD-Programm kennt beide als >%3<! Bitte geben Sie einen anderen "
                                 "Projektnamen ein!")
                      .arg(QString::fromUtf8(c.typed).trimmed(), QString::fromUtf8(c.other), QString::fromUtf8(c.key)));
        // Confirms through the shell's own key function that the two names really collide, so the
        // expected text above does not rest on the table of cases alone.
        EXPECT_EQ(MYSHELLWINDOW::ProjectKey(QString::fromUtf8(c.typed).trimmed()),
                  MYSHELLWINDOW::ProjectKey(QString::fromUtf8(c.other)));
    }
    w->PB_ABBRUCH();
}

TEST_F(NewProjectWizard, ANameThatCannotBeADirectoryIsRefusedAndNothingIsMade) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    // A parent directory, a path that climbs, a slash and a colon: none can be used as a single
    // directory name. The wizard stays on page 1 each time, so the next name can follow directly.
    for (const char* name : {"..", "..\\..\\etc", "Nord/Ost", "a:b"}) {
        script.clearRequests();
        w->setSLE_NEU(QString::fromUtf8(name));
        w->PB_WEITER();
        EXPECT_EQ(w->Page(), 1) << name;
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Verzeichnisname"))) << boxes[0].text.toStdString();
    }
    // A directory typed on a later page that would climb out is refused as well.
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    // "Nord" and the two ".." lead out of "Projekte" to the drive itself, so the folder meant
    // would be "Fremd" beside the base folder.
    w->setSLE_NEU(base + QStringLiteral("Nord\\..\\..\\Fremd"));
    // Forgets the boxes of page 1, so that the count below belongs to this one refusal.
    script.clearRequests();
    w->PB_WEITER();
    EXPECT_EQ(w->Page(), 2);
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    w->PB_ABBRUCH();
    // Neither the refused names nor the accepted page 1 have created anything.
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(recordCount(), 0);
}

// After a refusal box the user types on in the entry line: the box leaves the focus elsewhere
// (here on "&Weiter >", as under a window manager), and the wizard gives it back to the entry line
// with the refused text selected, so that what is typed next replaces it. On page 1 (a name that
// cannot be a directory, a held name) and on a directory page alike.
TEST_F(NewProjectWizard, AfterARefusalTheFocusIsBackInTheEntryLineWithTheTextSelected) {
    add(1, QStringLiteral("Nordost"));
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* entry = control<QLineEdit>(w, "SLE_NEU");
    auto* weiter = control<QPushButton>(w, "PB_WEITER");
    ASSERT_TRUE(entry && weiter);
    // The first two are refused by the name check for different reasons, the third by the
    // directory check, which has its own refusal branch in PB_WEITER.
    const struct {
        const char* typed;
        int page;
    } cases[] = {{"a:b", 1}, {"Nordost", 1}, {"Z:\\Projekte\\a|b", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Runs once, before the third case, to bring the wizard to the directory pages with an
        // acceptable name.
        if (c.page == 2 && w->Page() == 1) {
            entry->setText(QStringLiteral("Nord"));
            w->PB_WEITER();
            ASSERT_EQ(w->Page(), 2);
        }
        entry->setFocus();
        // The line still holds "xyz" from the round before, or the proposal of page 2. Without
        // clearing, the typed text could be added to it.
        entry->clear();
        QTest::keyClicks(entry, QString::fromUtf8(c.typed));
        script.clearRequests();
        // The answer carries a callback that moves the focus away while the box is up. The check
        // below can then pass only if the wizard sets the focus back itself.
        script.push(platform::gui::ModalAnswer::button(platform::gui::IDOK, [weiter] { weiter->setFocus(); }));
        QTest::keyClick(entry, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_EQ(w->Page(), c.page);
        EXPECT_EQ(QApplication::focusWidget(), entry) << "the keys would go elsewhere";
        // The selection has to cover the whole refused text; otherwise the keys that follow would
        // be inserted into it and the entry would not be just "xyz".
        EXPECT_EQ(entry->selectedText(), QString::fromUtf8(c.typed));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
        EXPECT_EQ(entry->text(), QStringLiteral("xyz"));
    }
    w->PB_ABBRUCH();
}

TEST_F(NewProjectWizard, ConfirmedValuesSurviveGoingBackAndTheDescriptionToo) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    // Lower-case "cad" on purpose: the later proposals look for "CAD" exactly as written and so
    // have nothing to replace.
    w->setSLE_NEU(QStringLiteral("Q:\\Anders\\cad"));
    w->PB_WEITER();  // raster proposal: the drawings directory
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Q:\\Anders\\cad"));
    w->PB_WEITER();  // "cad" is not "CAD": the same directory is proposed
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Q:\\Anders\\cad"));
    // Three steps back from page 4. The proposal shown there was not confirmed and is lost, but
    // pages 1 to 3 have stored values.
    w->PB_BACK();
    w->PB_BACK();
    w->PB_BACK();
    EXPECT_EQ(w->Page(), 1);
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Nord"));
    w->setSLE_NEU(QStringLiteral("Anders"));
    w->PB_WEITER();  // the confirmed drawings directory keeps the old name
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Q:\\Anders\\cad"));
    // Six steps from page 2 to page 8. Drive Q: need not exist, because the pages check only
    // whether the path is acceptable.
    for (int page = 2; page <= 7; ++page) w->PB_WEITER();
    // If the wizard got stuck, the text of the first box is printed, which usually names the
    // reason.
    ASSERT_EQ(w->Page(), 8) << (script.requests(ModalKind::MessageBox).empty()
                                    ? std::string()
                                    : script.requests(ModalKind::MessageBox).front().text.toStdString());
    w->setMLE_INFO(QStringLiteral("erst so"));
    // PB_BACK stores the description and hides its field; the text seen again on page 8 is the
    // field's own, which nothing has cleared.
    w->PB_BACK();
    EXPECT_EQ(w->Page(), 7);
    w->PB_WEITER();
    EXPECT_EQ(w->MLE_INFO(), QStringLiteral("erst so"));
    // "&Abbrechen" on page 8, confirmed: no record, no directory.
    script.pushButton(platform::gui::IDYES);
    w->PB_ABBRUCH();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(recordCount(), 0);
    EXPECT_TRUE(tree().isEmpty());
}

TEST_F(NewProjectWizard, TwoWizardsGetDifferentNumbersAndAMissingDriveStopsNothing) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> first = open();
    // The command keeps one wizard; a second one stands for another workstation's.
    QPointer<WDTAPROJEKTNEU> second = new WDTAPROJEKTNEU(shell.get());
    ASSERT_TRUE(first && second && first != second);
    first->setSLE_NEU(QStringLiteral("Eins"));
    second->setSLE_NEU(QStringLiteral("Zwei"));
    first->PB_WEITER();
    second->PB_WEITER();
    // Set on page 2 of the second wizard only; the first keeps the proposed directory.
    second->setSLE_NEU(QStringLiteral("Q:\\Nirgends\\CAD"));
    // Both wizards are on page 2 here, so six rounds take each of them to page 8. They advance in
    // turn, both with the register open.
    for (int page = 2; page <= 7; ++page) {
        first->PB_WEITER();
        second->PB_WEITER();
    }
    // The second wizard finishes first. Numbers are handed out at "&Fertig" and not on opening, so
    // "Zwei" gets 1000 and "Eins" 1001.
    second->PB_FERTIG();
    first->PB_FERTIG();
    PM_DB table;
    ASSERT_TRUE(findProject(table, QStringLiteral("Eins")));
    const double one = table.FieldGet(QStringLiteral("P_NR")).numberValue();
    ASSERT_TRUE(findProject(table, QStringLiteral("Zwei")));
    const double two = table.FieldGet(QStringLiteral("P_NR")).numberValue();
    EXPECT_EQ(two, 1000);
    EXPECT_EQ(one, 1001);
    // The table still stands on "Zwei" from the search above. Its path is stored although drive Q:
    // is missing, and no box has complained about it.
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("Z_PFAD")), QStringLiteral("Q:\\Nirgends\\CAD\\"));
    EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
}

// Ctrl+N while the wizard is open brings that wizard to the front with what was entered on it;
// once it has ended, the command makes a new one.
TEST_F(NewProjectWizard, TheCommandBringsAnOpenWizardForwardInsteadOfMakingASecond) {
    ModalScript script;
    shell->show();
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Eins"));
    w->PB_WEITER();
    // First round with the window shown, second with it minimised. The same wizard has to come
    // back in both, visible and with its page kept.
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "behind another window");
        if (minimised) w->showMinimized();
        QPointer<WDTAPROJEKTNEU> again = open();
        EXPECT_EQ(again, w);
        EXPECT_EQ(shell->findChildren<WDTAPROJEKTNEU*>().size(), 1);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        EXPECT_EQ(w->Page(), 2) << "what was entered stays";
    }
    script.pushButton(platform::gui::IDYES);  // entries would be lost: it asks
    w->PB_ABBRUCH();
    // The wizard has ended but still exists, because its deletion waits for the event loop. That
    // is the state in which the next command has to tell an ended wizard from an open one.
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->Ended());
    QPointer<WDTAPROJEKTNEU> fresh = open();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, w) << "an ended wizard is not brought back";
    EXPECT_EQ(fresh->Page(), 1);
    // Only now is the ended wizard removed, which leaves the new one as the only child found
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(shell->findChildren<WDTAPROJEKTNEU*>().size(), 1);
}

TEST_F(NewProjectWizard, NamesKeepTheirLeadingBlanksAndPathsGetADriveAndABackslash) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("  Weiher  "));
    w->PB_WEITER();
    // The two leading blanks remain in the directory name while the two trailing ones are dropped.
    EXPECT_EQ(w->SLE_NEU(), base + QStringLiteral("  Weiher\\CAD"));
    // Hides the fixture's member of the same name: this is the letter of the current drive, and
    // this->drive the folder on disk.
    const QString drive = QString(platform::fs::currentDrive());
    // Cut from a full path: for "Z:\a\Platte", mid(3) gives "a\Platte" without drive or root, and
    // mid(2) gives "\a\Platte", which lacks only the drive.
    const QString relative = platform::fs::windowsPath(this->drive).mid(3) + QStringLiteral("\\Rel\\CAD");
    const QString rooted = platform::fs::windowsPath(this->drive).mid(2) + QStringLiteral("\\Wurzel");
    w->setSLE_NEU(relative);  // no drive
    w->PB_WEITER();
    w->setSLE_NEU(rooted);  // a leading backslash
    w->PB_WEITER();
    // The four remaining directory pages take what is proposed.
    for (int page = 4; page <= 7; ++page) w->PB_WEITER();
    ASSERT_EQ(w->Page(), 8);
    w->PB_FERTIG();  // an empty description
    PM_DB table;
    // Found with a small "w", so case does not matter for the search, but the leading blanks
    // belong to the name looked for.
    ASSERT_TRUE(findProject(table, QStringLiteral("  weiher")));
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("P_NAME")), QStringLiteral("  Weiher"));
    // A path without a drive is completed from the root of the current drive and gets a closing
    // backslash; it is not taken relative to the current directory.
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("Z_PFAD")), drive + QStringLiteral(":\\") + relative + u'\\');
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("R_PFAD")), drive + u':' + rooted + u'\\');
    // The attribute data were proposed the raster directory itself: "Wurzel" is no "CAD".
    EXPECT_EQ(table.FieldGetTrim(QStringLiteral("S_PFAD")), drive + u':' + rooted + u'\\');
    EXPECT_EQ(table.FieldGet(QStringLiteral("INFO")).textValue(), QString());
    // The completed path leads back to the folder of this test on the real disk, and the directory
    // was created there.
    EXPECT_TRUE(QFileInfo(this->drive + QStringLiteral("/Rel/CAD")).isDir());
}

TEST_F(NewProjectWizard, ThePictureIsShownWhenTheDataDirectoryHasOne) {
    {
        QPointer<WDTAPROJEKTNEU> w = open();
        ASSERT_TRUE(w);
        // HasPicture() loads the picture anew on each call, so it reports the state of the data
        // directory at that moment.
        EXPECT_FALSE(w->HasPicture());
        w->PB_ABBRUCH();
    }
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The file is written only after the first wizard was cancelled, so both answers come from the
    // same fixture, once without and once with the picture.
    ASSERT_TRUE(image.save(data.dataDir() + QStringLiteral("/ProjNeu.BMP"), "BMP"));
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->HasPicture());
    w->PB_ABBRUCH();
}

TEST_F(NewProjectWizard, ThePicturePaneDrawsTheBitmapStretchedOverItself) {
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    auto* pane = w->findChild<WSDTA_NEUESPROJEKTBILD*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(platform::gui::controlId(pane), 100);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("DataWindow Caption"));
    EXPECT_TRUE(pane->isVisibleTo(w));
    // The samples below lie at the corners and at quarters of the height; a pane of only a few
    // pixels could not keep them apart.
    ASSERT_GT(pane->width(), 20);
    ASSERT_GT(pane->height(), 20);
    const auto greenAt = [](const QImage& shot, int x, int y) {
        return shot.pixelColor(x, y) == QColor(Qt::darkGreen);
    };
    QImage shot = pane->grab().toImage();
    // Before the file exists the middle of the pane must not be green, otherwise the later checks
    // would prove nothing.
    EXPECT_FALSE(greenAt(shot, shot.width() / 2, shot.height() / 2));
    // A picture of 4 x 4 pixels, half green and half blue, fills the whole pane in its proportions.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Rows 2 and 3 become blue, rows 0 and 1 stay green, so the upper half of the pane should be
    // green and the lower half blue.
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(image.save(data.dataDir() + QStringLiteral("/ProjNeu.BMP"), "BMP"));
    // The same pane in the same wizard draws the file saved a moment ago, which shows that the
    // picture is read when the pane is drawn and not kept from its creation.
    shot = pane->grab().toImage();
    const int right = shot.width() - 1;
    const int bottom = shot.height() - 1;
    EXPECT_TRUE(greenAt(shot, 0, 0));
    // The right edge at a quarter of the height. In a pane 100 pixels high this is row 25, well
    // inside the green half, and the blue sample at three quarters is row 75. A picture drawn
    // unstretched would not reach this edge.
    EXPECT_TRUE(greenAt(shot, right, shot.height() / 4));
    EXPECT_EQ(shot.pixelColor(0, bottom), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(right, shot.height() * 3 / 4), QColor(Qt::blue));
    EXPECT_TRUE(w->HasPicture());
    w->PB_ABBRUCH();
}

// The folder picker's loop may serve a call that closes the wizard (a client's QUIT, the close
// box): the chosen folder then goes nowhere, and nothing of the wizard is touched.
TEST_F(NewProjectWizard, AWizardClosedWhileItsFolderPickerWasOpenTakesNoFolder) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    platform::gui::ModalAnswer chosen = platform::gui::ModalAnswer::folder(QStringLiteral("Z:\\Gewaehlt"));
    // Called while the picker is open. It closes the wizard and then deletes it at once, so
    // PB_SUCHEN returns from GETPFAD into an object that no longer exists.
    chosen.drive = [&](QDialog*) {
        w->close();
        delete w.data();  // its end, which a loop of the picker's would have carried out
    };
    script.push(chosen);
    // Passes only if PB_SUCHEN looks at its guard pointer before any member. The folder offered by
    // the script must not be written into the deleted entry line.
    w->PB_SUCHEN();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(recordCount(), 0);
}

TEST_F(NewProjectWizard, TheFolderPickerFillsTheEntryLineAndCancellingKeepsIt) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    script.push(platform::gui::ModalAnswer::folder(QStringLiteral("Z:\\Gewaehlt")));
    w->PB_SUCHEN();
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Z:\\Gewaehlt"));
    // No answer is left in the script, which counts as cancelling: the picker returns an empty
    // folder and the entry line is not touched.
    w->PB_SUCHEN();  // cancelled
    EXPECT_EQ(w->SLE_NEU(), QStringLiteral("Z:\\Gewaehlt"));
    const auto folders = script.requests(ModalKind::Folder);
    // The cancelled picker is recorded too, so both calls are counted.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].caption, QStringLiteral("Bitte Verzeichnis wählen"));
    w->PB_ABBRUCH();
}

// The menu item the refusal names is one the shell's menu has.
TEST_F(NewProjectWizard, TheRefusalOfAHeldNameNamesAMenuItemThatExists) {
    add(1, QStringLiteral("Nord"));
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // Each item is kept as "popup>item". The part after a tab, which is the shortcut, is cut off,
    // and so are the "&" marks, since the box text contains neither.
    QStringList items;
    for (QAction* popup : shell->menuBar()->actions())
        if (popup->menu())
            for (QAction* a : popup->menu()->actions())
                items << QString(popup->text() + u'>' + a->text().section(u'\t', 0, 0)).remove(u'&');
    bool named = false;
    // Puts every item into the wording of the refusal, "Menü '...' mit '...'". One match is
    // enough. If the menu item or the text is renamed alone, no item matches any more.
    for (const QString& item : items)
        named = named || boxes[0].text.contains(
                             QStringLiteral("Menü '%1' mit '%2'").arg(item.section(u'>', 0, 0), item.section(u'>', 1)));
    EXPECT_TRUE(named) << boxes[0].text.toStdString();
    w->PB_ABBRUCH();
}

// Without a base folder in the preferences the drawings directory is proposed in the user's home,
// and "Suchen..." opens at the entry line's folder or the nearest one above it that exists.
TEST_F(NewProjectWizard, WithoutABaseFolderTheProposalLiesInTheHomeAndTheSearchOpensThere) {
    const QString home = testing_env::freshDir(QStringLiteral("heim"));
    const testing_env::ScopedEnv homeBack("HOME", QFile::encodeName(home));
    // Empties the preference that SetUp has filled, so the wizard has to fall back on the home
    // directory.
    ASSERT_TRUE(RegistryWrite(QStringLiteral("CU"), kExtrasKey, QStringLiteral("PROJEKT_PFAD"), QString()));
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    const QString homeFolder = platform::fs::windowsPath(home);
    EXPECT_EQ(w->SLE_NEU(), homeFolder + QStringLiteral("\\Projekte\\Nord\\CAD"));
    // Nothing of "Projekte\Nord\CAD" exists yet, so the picker starts in the home folder, the
    // nearest one above that does. Cancelling leaves the entry line unchanged for the next two
    // tries.
    w->PB_SUCHEN();  // cancelled
    // Now the path exists down to "Nord" and the picker starts one level higher than the entry
    // line points. Once CAD is made as well, it starts at the entry itself.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Projekte/Nord")));
    w->PB_SUCHEN();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Projekte/Nord/CAD")));
    w->PB_SUCHEN();
    const auto folders = script.requests(ModalKind::Folder);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].initialPath, homeFolder);
    EXPECT_EQ(folders[1].initialPath, homeFolder + QStringLiteral("\\Projekte\\Nord"));
    EXPECT_EQ(folders[2].initialPath, homeFolder + QStringLiteral("\\Projekte\\Nord\\CAD"));
    w->PB_ABBRUCH();
}

// Pressed through every page, "&Fertig" is the default button of the last page, not "< Zurück".
TEST_F(NewProjectWizard, FertigIsTheDefaultButtonOfTheLastPage) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->show();
    QApplication::setActiveWindow(w);
    auto* weiter = control<QPushButton>(w, "PB_WEITER");
    w->setSLE_NEU(QStringLiteral("Nord"));
    // Seven clicks from page 1 to page 8. "Weiter" has to be the default on each page before it is
    // clicked, not only on the first.
    for (int page = 1; page <= 7; ++page) {
        EXPECT_TRUE(weiter->isDefault()) << page;
        QTest::mouseClick(weiter, Qt::LeftButton);
    }
    ASSERT_EQ(w->Page(), 8);
    EXPECT_TRUE(control<QPushButton>(w, "PB_FERTIG")->isDefault());
    // "Zurück" is still visible on page 8 and would be a candidate for the default when "Weiter"
    // is hidden.
    EXPECT_FALSE(control<QPushButton>(w, "PB_BACK")->isDefault());
    QTest::mouseClick(control<QPushButton>(w, "PB_BACK"), Qt::LeftButton);
    // Returning from page 8 must hand the default back, or Enter on page 7 would have no button to
    // press.
    EXPECT_TRUE(weiter->isDefault());
    script.pushButton(platform::gui::IDYES);
    w->PB_ABBRUCH();
}

// "&Abbrechen" and the close box ask before what was entered is thrown away; No keeps the
// wizard where it was. An untouched wizard closes without asking.
TEST_F(NewProjectWizard, CancellingAsksBeforeThrowingAwayWhatWasEntered) {
    ModalScript script;
    {
        QPointer<WDTAPROJEKTNEU> w = open();
        ASSERT_TRUE(w);
        // Page 1 with an empty entry line: nothing would be lost, so the wizard closes without a
        // question.
        QTest::mouseClick(control<QPushButton>(w, "PB_ABBRUCH"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
    }
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->show();
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    // Taken in order: No for the button, No for close(), Yes for the button at the end.
    script.pushButton(platform::gui::IDNO).pushButton(platform::gui::IDNO).pushButton(platform::gui::IDYES);
    QTest::mouseClick(control<QPushButton>(w, "PB_ABBRUCH"), Qt::LeftButton);
    w->close();
    // Delivers any deletion that was scheduled. Had one of the two refused attempts ended the
    // wizard, it would be gone here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Page(), 2);
    EXPECT_EQ(w->Confirmed()[0], QStringLiteral("Nord"));
    QTest::mouseClick(control<QPushButton>(w, "PB_ABBRUCH"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    // All three boxes are compared in the same way, so the close box has to ask exactly what
    // "&Abbrechen" asks. With MB_DEFBUTTON2 the default answer is No, the one that keeps the
    // entries.
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, QStringLiteral("Neues Projekt"));
        EXPECT_EQ(box.text, QStringLiteral("Wollen Sie den Projektassistenten wirklich abbrechen?\r\n"
                                           "Ihre Eingaben werden dabei verworfen."));
        EXPECT_EQ(box.style,
                  unsigned(platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION | platform::gui::MB_DEFBUTTON2));
    }
    EXPECT_EQ(recordCount(), 0);
    EXPECT_TRUE(tree().isEmpty());
}

}  // namespace

namespace {

// A workstation of the tests below: makes the projects "<prefix> 0" to "<prefix> <count - 1>"
// through the wizard in the data directory it is given and writes "made: <name>" for each one
// "&Fertig" closed the wizard on. Where a step fails it says why on its standard error and ends
// with 1; a box shown on the way counts as failing too, since none belongs to these steps.
KV_TEST_CHILD_ENTRY(WizardMakesProjects) {
    const QString dir = qEnvironmentVariable("KORVALIN_WIZARD_DBK");
    const QString prefix = qEnvironmentVariable("KORVALIN_WIZARD_PREFIX");
    const int count = qEnvironmentVariableIntValue("KORVALIN_WIZARD_COUNT");
    // Ends with 2 when the settings are missing or unusable, to keep this apart from a step that
    // failed, which gives 1.
    if (dir.isEmpty() || prefix.isEmpty() || count <= 0) {
        std::fprintf(stderr, "no data directory, prefix or count given\n");
        return 2;
    }
    RegisterProjects();
    RegisterProjectWindow();
    // The child is led to its data by the current directory, not by the global path the fixture
    // uses.
    if (const auto current = platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)); !current.ok()) {
        std::fprintf(stderr, "cannot enter the data directory: %s\n", qPrintable(current.message()));
        return 1;
    }
    platform::xbase::Table::setHideDeleted(true);
    EXPECT_TRUE(WriteRecentProjects({"", "", "", "", ""}).ok());
    ModalScript script;
    // Prints each recorded box to standard error and tells whether there was one. Used on every
    // failing exit as well, so the parent's output shows what the wizard objected to.
    const auto boxesShown = [&script] {
        const auto boxes = script.requests(ModalKind::MessageBox);
        for (const auto& box : boxes) std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
        return !boxes.empty();
    };
    MYSHELLWINDOW shell;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(prefix, QString::number(i));
        shell.MENUCOMMAND(QStringLiteral("DATEIPROJEKTNEU"));
        // value(0) gives null when the list is empty. Index 0 is the right wizard in later rounds
        // too, because the one before was deleted at the end of its round.
        QPointer<WDTAPROJEKTNEU> w = shell.findChildren<WDTAPROJEKTNEU*>().value(0);
        if (!w) {
            std::fprintf(stderr, "%s: the command opened no wizard\n", qPrintable(name));
            boxesShown();
            return 1;
        }
        w->setSLE_NEU(name);
        // The name comes from the loop, the six directories are the proposals. PB_WEITER does
        // nothing after a refusal but repeat it, so the page number below shows whether all seven
        // steps went through.
        for (int page = 1; page <= 7; ++page) w->PB_WEITER();
        if (w->Page() != 8) {
            std::fprintf(stderr, "%s: the wizard stopped on page %d\n", qPrintable(name), w->Page());
            boxesShown();
            return 1;
        }
        w->PB_FERTIG();
        // No event loop runs in this child, so the deletion has to be delivered here. A wizard
        // that is still there afterwards did not finish.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (w) {
            std::fprintf(stderr, "%s: the wizard stayed after \"&Fertig\"\n", qPrintable(name));
            boxesShown();
            return 1;
        }
        std::printf("made: %s\n", qPrintable(name));
        // Flushed for each project, so the parent sees the names already made even if the child
        // breaks off later.
        std::fflush(stdout);
        // Closes the project that "&Fertig" has opened, so that each round starts from a shell
        // without it.
        shell.CLOSEPROJEKT();
    }
    return boxesShown() ? 1 : 0;
}

// The names a WizardMakesProjects child wrote that it made, in its order.
QStringList madeProjects(const QByteArray& output) {
    QStringList made;
    // Lines with another beginning, such as messages on the merged error channel, are passed over.
    // The prefix is six characters long, so "made: Ost 3" gives "Ost 3".
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("made: ")) made << QString::fromLocal8Bit(line.mid(6));
    return made;
}

// The names of the register's projects, trimmed.
QStringList projectNames() {
    QStringList names;
    PM_DB table;
    // Used() is asked before EoF(), so a table that could not be opened gives an empty list.
    for (table.GoTop(); table.Used() && !table.EoF(); table.Skip())
        names << table.FieldGet(QStringLiteral("P_NAME")).textValue().trimmed();
    table.Close();
    return names;
}

}  // namespace

TEST_F(NewProjectWizard, TwoProcessesCreatingProjectsAtOnceNeverShareANumber) {
    // Twelve projects in each of two processes: 24 in all, enough rounds for the two to overlap
    // while taking numbers and adding rows.
    const int perProcess = 12;
    std::vector<std::unique_ptr<QProcess>> children;
    // Both children are started before either is waited for; otherwise they would run one after
    // the other. Different prefixes keep their project names apart, so that only the numbers could
    // collide.
    for (const char* prefix : {"Ost", "West"}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVALIN_WIZARD_DBK"), data.dataDir());
        env.insert(QStringLiteral("KORVALIN_WIZARD_PREFIX"), QString::fromLatin1(prefix));
        env.insert(QStringLiteral("KORVALIN_WIZARD_COUNT"), QString::number(perProcess));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program again, with arguments that select the child entry.
        p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("WizardMakesProjects"));
        children.push_back(std::move(p));
    }
    QStringList made;
    for (auto& p : children) {
        // Up to four minutes for each child, since the two hold each other up at the register.
        ASSERT_TRUE(p->waitForFinished(240000));
        const QByteArray output = p->readAll();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << output.toStdString();
        const QStringList own = madeProjects(output);
        EXPECT_EQ(own.size(), perProcess) << output.toStdString();
        made << own;
    }
    // The register holds what the children say they made, and nothing else.
    QStringList names = projectNames();
    // The two processes interleave in no fixed order, so both lists are sorted before they are
    // compared.
    names.sort();
    made.sort();
    EXPECT_EQ(names, made);
    PM_DB table;
    ASSERT_TRUE(table.Used());
    // A set keeps equal numbers only once, so a number given out twice would make it smaller than
    // the count of records.
    std::set<qint64> numbers;
    int records = 0;
    for (table.GoTop(); !table.EoF(); table.Skip()) {
        ++records;
        numbers.insert(static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue()));
    }
    EXPECT_EQ(records, 2 * perProcess);
    ASSERT_EQ(numbers.size(), static_cast<size_t>(2 * perProcess));
    EXPECT_EQ(*numbers.begin(), 1000);
    // The highest number is 1000 + 24 - 1 = 1023. Together with 24 different numbers starting at
    // 1000 this leaves no gap: no number was taken and then lost.
    EXPECT_EQ(*numbers.rbegin(), 1000 + 2 * perProcess - 1);
    table.Close();
    auto t = platform::xbase::Table::open(data.dataDir() + QStringLiteral("/PROJEKTE.DBF"));
    ASSERT_TRUE(t.ok());
    // Rows can be right while an index is damaged by concurrent writing, so the index files are
    // checked on their own.
    EXPECT_TRUE((*t)->verifyIndexes().ok());
}

// Workstation A's wizard stands on its last page for "Nord 0" while workstation B (a process
// of its own) makes that project: A's "&Fertig" finds it under the register's lock and refuses
// with the box of page 1; the register keeps one "Nord 0".
TEST_F(NewProjectWizard, AProjectAnotherWorkstationMadeMeanwhileIsRefusedAtFinish) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord 0"));
    // Page 1 accepts the name because the register is still empty at this time; nothing reserves
    // it for this wizard.
    for (int page = 1; page <= 7; ++page) w->PB_WEITER();
    ASSERT_EQ(w->Page(), 8);
    // Runs to its end before the test goes on. Prefix "Nord" and count 1 make exactly one project,
    // "Nord 0".
    const testing_env::ChildRun b = testing_env::runChild(
        "WizardMakesProjects", {{QStringLiteral("KORVALIN_WIZARD_DBK"), data.dataDir()},
                                {QStringLiteral("KORVALIN_WIZARD_PREFIX"), QStringLiteral("Nord")},
                                {QStringLiteral("KORVALIN_WIZARD_COUNT"), QStringLiteral("1")},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    ASSERT_TRUE(b.finished);
    ASSERT_EQ(b.how, QProcess::NormalExit) << b.output.toStdString();
    ASSERT_EQ(b.exitCode, 0) << b.output.toStdString();
    ASSERT_EQ(madeProjects(b.output), QStringList{QStringLiteral("Nord 0")}) << b.output.toStdString();
    ASSERT_EQ(projectNames(), QStringList{QStringLiteral("Nord 0")});
    // From here on only boxes raised by "&Fertig" are counted.
    script.clearRequests();
    w->PB_FERTIG();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Neues Projekt"));
    // The text lacks the line "Das Projekt konnte nicht angelegt werden!", so it came through the
    // nameTaken branch and not through refuse().
    EXPECT_EQ(boxes[0].text, QStringLiteral("Das Projekt >Nord 0< existiert bereits! Öffnen Sie es im Menü 'Datei' "
                                            "mit 'Projektexplorer' oder geben Sie einen anderen Projektnamen ein!"));
    EXPECT_TRUE(w);
    // Only the other process's record is there; the refused attempt has not added a second row.
    EXPECT_EQ(recordCount(), 1);
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("NORD 0")));
    if (w) w->PB_ABBRUCH();
}

namespace {

// The project table held by another work area: "&Fertig" says why, makes no directory, announces
// and opens nothing, and the wizard stays for another try.
TEST_F(NewProjectWizard, FinishingWithoutTheProjectTableSaysWhyAndOpensNothing) {
    platform::xbase::OpenOptions exclusive;
    // Opened for sole use, and held until the test ends, so the table the wizard opens in its
    // constructor fails.
    exclusive.shared = false;
    auto held = platform::xbase::Table::open(data.dataDir() + QStringLiteral("/PROJEKTE.DBF"), exclusive);
    ASSERT_TRUE(held.ok()) << qPrintable(held.message());
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    // All seven pages still go through; the missing table only matters when the record is to be
    // written.
    for (int page = 1; page <= 7; ++page) w->PB_WEITER();
    ASSERT_EQ(w->Page(), 8);
    w->PB_FERTIG();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    const QString head = QStringLiteral("Das Projekt konnte nicht angelegt werden!\r\n");
    EXPECT_TRUE(boxes[0].text.startsWith(head)) << qPrintable(boxes[0].text);
    // The box must not stop after its heading: the table's own error text has to follow it.
    EXPECT_GT(boxes[0].text.size(), head.size()) << "the reason follows";
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("NORD")));
    if (w) w->PB_ABBRUCH();
}

// Every file the process writes may grow no further than the project table is now: the commit
// of the new row fails as on a full disk. "&Fertig" says why, the register holds no row of it,
// nothing is announced or opened, and the wizard stays; once the files may grow again the same
// wizard makes the project.
TEST_F(NewProjectWizard, ACommitThatFailsIsReportedAndOpensNothing) {
    // The project table grows past every file the counter rewrites in place.
    for (int i = 1; i <= 8; ++i) add(i, QStringLiteral("Alt %1").arg(i));
    // Serves as the limit below. Rewriting within this size still works, while a ninth row would
    // need bytes beyond it.
    const qint64 tableSize = QFileInfo(data.dataDir() + QStringLiteral("/PROJEKTE.DBF")).size();
    // The counter files must be smaller than the limit, or taking the number would fail first and
    // the test would not reach the writing of the row.
    for (const char* counterFile : {"AUTOINC.DBF", "AUTOINC.CDX"})
        ASSERT_LT(QFileInfo(data.dataDir() + QLatin1Char('/') + QLatin1String(counterFile)).size(), tableSize);
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    for (int page = 1; page <= 7; ++page) w->PB_WEITER();
    ASSERT_EQ(w->Page(), 8);
    w->setMLE_INFO(QStringLiteral("Ein Gebiet im Norden"));
    {
        // The counter is taken (it rewrites a row in place) and the row of the project goes
        // nowhere.
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Going beyond the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write call fails and returns an error that the table code can
        // report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = before;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise
        // the soft one again afterwards.
        limit.rlim_cur = static_cast<rlim_t>(tableSize);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        w->PB_FERTIG();
        // Restored directly after the attempt, because the limit applies to every file of the
        // process, including anything the test program writes.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, oldHandler);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(w);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Neues Projekt"));
    const QString head = QStringLiteral("Das Projekt konnte nicht angelegt werden!\r\n");
    EXPECT_TRUE(boxes[0].text.startsWith(head)) << qPrintable(boxes[0].text);
    EXPECT_GT(boxes[0].text.size(), head.size()) << "the reason follows";
    // Still the eight records added above, so the failed row does not count as a record, and the
    // search below does not find it either.
    EXPECT_EQ(recordCount(), 8);
    PM_DB table;
    EXPECT_FALSE(findProject(table, QStringLiteral("Nord")));
    table.Close();
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("NORD")));

    // The same wizard, still on page 8 with its entries, tries again now that files may grow.
    w->PB_FERTIG();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    // The requests were not cleared, so the one box is that of the first attempt; the second
    // attempt raised none.
    EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
    PM_DB again;
    ASSERT_TRUE(findProject(again, QStringLiteral("Nord")));
    EXPECT_EQ(again.FieldGet(QStringLiteral("INFO")).textValue(), QStringLiteral("Ein Gebiet im Norden"));
    EXPECT_EQ(recordCount(), 9);
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("NORD")));
}

// A directory longer than the record's field (200 characters) is not stored cut or left out:
// "&Fertig" names the field, writes no row and makes no directory.
TEST_F(NewProjectWizard, APathLongerThanItsFieldIsRefusedAndNothingIsMade) {
    ModalScript script;
    QPointer<WDTAPROJEKTNEU> w = open();
    ASSERT_TRUE(w);
    w->setSLE_NEU(QStringLiteral("Nord"));
    w->PB_WEITER();
    // Each "\Ebene" adds six characters until the length passes 200. A start of 50 characters
    // stands at exactly 200 after 25 rounds, takes one more and ends at 206.
    QString longPath = base + QStringLiteral("Nord");
    while (longPath.size() <= 200) longPath += QStringLiteral("\\Ebene");
    w->setSLE_NEU(longPath);
    // The directory pages accept the long path, since their check does not cover the length of the
    // field. The raster page then proposes the same long path.
    for (int page = 2; page <= 7; ++page) w->PB_WEITER();
    ASSERT_EQ(w->Page(), 8) << (script.requests(ModalKind::MessageBox).empty()
                                    ? std::string()
                                    : script.requests(ModalKind::MessageBox).front().text.toStdString());
    w->PB_FERTIG();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(w);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Das Projekt konnte nicht angelegt werden!\r\n")))
        << qPrintable(boxes[0].text);
    // Z_PFAD is the first of the six fields in the record's order, so it is the one named although
    // the raster path is just as long.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Z_PFAD"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(recordCount(), 0);
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    w->PB_ABBRUCH();
}

}  // namespace

namespace {

// --- A data directory this user cannot write ----------------------------------------------

// The texts of the boxes shown.
QJsonArray boxTexts(const ModalScript& script) {
    // Returned as a JSON array so that it can go into the report as it is, in the order the boxes
    // appeared.
    QJsonArray texts;
    for (const auto& box : script.requests(ModalKind::MessageBox)) texts.append(box.text);
    return texts;
}

// The child of the test below, run as a user who may read the data directory but not write it:
// it takes the steps of a start on it (the register's check, the register opened, the start's
// notices shown twice) and then tries "&Fertig" on a new project. What each step gave it goes
// into the report file it is named, for the test to judge; a step the next one needs that
// fails ends it there, with 1.
KV_TEST_CHILD_ENTRY(ReadOnlyDataDirectoryChild) {
    const QString dir = qEnvironmentVariable("KORVALIN_READONLY_DBK");
    const QString reportPath = qEnvironmentVariable("KORVALIN_READONLY_REPORT");
    if (dir.isEmpty() || reportPath.isEmpty()) {
        std::fprintf(stderr, "no data directory or report file given\n");
        return 2;
    }
    QJsonObject report;
    // Every exit after this point goes through here, so the parent finds a report even after an
    // early stop. If the report itself cannot be written, the exit code is 1 whatever was asked
    // for.
    const auto end = [&report, &reportPath](int code) {
        QFile file(reportPath);
        const QByteArray json = QJsonDocument(report).toJson();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()) {
            std::fprintf(stderr, "cannot write the report %s: %s\n", qPrintable(reportPath),
                         qPrintable(file.errorString()));
            return 1;
        }
        return code;
    };
    // Recorded so that the parent can check the condition the whole test depends on: that this
    // user may really not write here.
    report[QStringLiteral("writable")] = ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
    // The system's text for a denied access as this process sees it. The parent looks for exactly
    // this text in the box and so does not depend on its own language setting.
    report[QStringLiteral("systemText")] = QString::fromLocal8Bit(std::strerror(EACCES));
    platform::xbase::Table::setHideDeleted(true);
    platform::xbase::setReadOnlyWhenDenied(true);  // as the start sets it
    if (const auto current = platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)); !current.ok()) {
        report[QStringLiteral("stopped")] = QStringLiteral("cannot enter the data directory: ") + current.message();
        return end(1);
    }
    ModalScript script;
    const QString windowsDir = platform::fs::windowsPath(dir) + u'\\';
    report[QStringLiteral("windowsDir")] = windowsDir;
    const ProjectRegisterCheck check = checkProjectRegister();
    report[QStringLiteral("registerPresent")] = check.present;
    report[QStringLiteral("registerNotice")] = check.notice;
    {
        PM_DB table;
        report[QStringLiteral("registerOpen")] = table.Used();
        report[QStringLiteral("registerError")] = table.ErrorText();
        report[QStringLiteral("registerReadOnly")] = table.OpenedReadOnly();
        // -1 marks a register that did not open, to tell it from an open one without records.
        report[QStringLiteral("registerRecords")] = table.Used() ? static_cast<qint64>(table.Count()) : -1;
    }
    // Called twice to stand for two starts. The notice should appear the first time only.
    showStartupNotices(nullptr, windowsDir);
    showStartupNotices(nullptr, windowsDir);
    // Collected before the requests are cleared further down, so the boxes of the start and those
    // of "&Fertig" stay apart in the report.
    report[QStringLiteral("startBoxes")] = boxTexts(script);

    RegisterProjects();
    RegisterProjectWindow();
    EXPECT_TRUE(WriteRecentProjects({"", "", "", "", ""}).ok());
    MYSHELLWINDOW shell;
    shell.MENUCOMMAND(QStringLiteral("DATEIPROJEKTNEU"));
    QPointer<WDTAPROJEKTNEU> w = shell.findChildren<WDTAPROJEKTNEU*>().value(0);
    if (!w) {
        report[QStringLiteral("stopped")] = QStringLiteral("the command opened no wizard");
        return end(1);
    }
    w->setSLE_NEU(QStringLiteral("Neu"));
    // Reaching page 8 needs only reading, so the missing right to write must not show before
    // "&Fertig".
    for (int page = 1; page <= 7; ++page) w->PB_WEITER();
    report[QStringLiteral("wizardPage")] = w->Page();
    if (w->Page() != 8) {
        report[QStringLiteral("stopped")] = QStringLiteral("the wizard did not reach its last page");
        return end(1);
    }
    script.clearRequests();
    w->PB_FERTIG();
    report[QStringLiteral("finishBoxes")] = boxTexts(script);
    report[QStringLiteral("wizardStays")] = !w.isNull();
    if (w) w->PB_ABBRUCH();
    return end(0);
}

TEST_F(NewProjectWizard, ADataDirectoryThatCannotBeWrittenIsReadAndSaidOnce) {
    // File permissions do not stop the superuser, so the child has to run as someone else. Without
    // the tool for that, the test would prove nothing and is skipped.
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("setpriv"), {QStringLiteral("--version")}) != 0)
        GTEST_SKIP() << "needs setpriv to run the child as an ordinary user";
    // Below the temporary directory, where another user can reach it.
    QTemporaryDir share(QDir::tempPath() + QStringLiteral("/kvreadonly-XXXXXX"));
    ASSERT_TRUE(share.isValid());
    // QTemporaryDir makes its directory accessible to the owner only; the other user needs to read
    // and enter it.
    ASSERT_EQ(::chmod(QFile::encodeName(share.path()).constData(), 0755), 0);
    const QString dbk = share.path() + QStringLiteral("/DBK");
    const QString tmp = share.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(dbk) && QDir().mkpath(tmp));
    // Open for writing to everyone, with the sticky bit, like a system's temporary directory. The
    // child puts its report and its own temporary files here.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    // Written to the fixture's directory and copied from there, because the shared copy is going
    // to be read-only.
    add(1000, QStringLiteral("Nord"));
    add(1001, QStringLiteral("Süd"));
    for (const char* f : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX"}) {
        const QString to = dbk + u'/' + QString::fromLatin1(f);
        ASSERT_TRUE(QFile::copy(data.dataDir() + u'/' + QString::fromLatin1(f), to));
        ASSERT_EQ(::chmod(QFile::encodeName(to).constData(), 0444), 0);
    }
    // Only after the files are in place: once the directory is 0555, an ordinary user can no
    // longer create any in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dbk).constData(), 0555), 0);
    const QString reportPath = tmp + QStringLiteral("/report.json");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVALIN_READONLY_DBK"), dbk);
    env.insert(QStringLiteral("KORVALIN_READONLY_REPORT"), reportPath);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Fixes the language of the system's messages in the child, independent of the machine the
    // test runs on.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // These would lead the child to directories and services of the user who started the test,
    // which the other user may not reach. HOME is set again below to the writable directory.
    for (const char* own :
         {"KORVALIN_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "HOME"})
        env.remove(QString::fromLatin1(own));
    env.insert(QStringLiteral("HOME"), tmp);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args = testing_env::childArguments("ReadOnlyDataDirectoryChild");
    // As an ordinary user: the administrator may write anywhere.
    if (::geteuid() == 0)
        p.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                                       QCoreApplication::applicationFilePath()} +
                                               args);
    else
        p.start(QCoreApplication::applicationFilePath(), args);
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string out = p.readAll().toStdString();
    ::chmod(QFile::encodeName(dbk).constData(), 0755);
    // 126 and 127 are the customary codes for a program that cannot be executed or found, here
    // because the other user has no access to it. That says nothing about the wizard, so the test
    // is skipped.
    if (p.exitCode() == 126 || p.exitCode() == 127) GTEST_SKIP() << "the other user cannot run the test program";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(p.exitCode(), 0) << out;
    QFile reportFile(reportPath);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << "the child wrote no report\n" << out;
    QJsonParseError parsed{};
    const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll(), &parsed).object();
    ASSERT_EQ(parsed.error, QJsonParseError::NoError) << qPrintable(parsed.errorString());
    // "stopped" is only written when the child broke off early; a missing key reads as an empty
    // text.
    EXPECT_EQ(report.value(QStringLiteral("stopped")).toString(), QString()) << out;
    // The default is true, so a report without this key fails here and does not pass as read-only.
    ASSERT_FALSE(report.value(QStringLiteral("writable")).toBool(true)) << "the child could write the data directory";

    // The register opens for reading, and its check has nothing to say.
    EXPECT_TRUE(report.value(QStringLiteral("registerPresent")).toBool());
    // With "(none)" as the default, a missing key differs from a notice that was checked and found
    // empty.
    EXPECT_EQ(report.value(QStringLiteral("registerNotice")).toString(QStringLiteral("(none)")), QString());
    EXPECT_TRUE(report.value(QStringLiteral("registerOpen")).toBool())
        << qPrintable(report.value(QStringLiteral("registerError")).toString());
    EXPECT_TRUE(report.value(QStringLiteral("registerReadOnly")).toBool());
    EXPECT_EQ(report.value(QStringLiteral("registerRecords")).toInteger(), 2);

    // Two starts, one box.
    const QString windowsDir = report.value(QStringLiteral("windowsDir")).toString();
    EXPECT_EQ(windowsDir, platform::fs::windowsPath(dbk) + u'\\');
    const QJsonArray told = report.value(QStringLiteral("startBoxes")).toArray();
    ASSERT_EQ(told.size(), 1) << qPrintable(QJsonDocument(told).toJson());
    EXPECT_TRUE(told[0].toString().startsWith(QStringLiteral("Das Datenverzeichnis \"") + windowsDir +
                                              QStringLiteral("\" kann nicht beschrieben werden: Sie haben dort "
                                                             "keine Schreibrechte.")))
        << qPrintable(told[0].toString());

    // "&Fertig" says why in German, with the system's text only as a detail, and the wizard stays.
    EXPECT_EQ(report.value(QStringLiteral("wizardPage")).toInt(), 8);
    const QJsonArray boxes = report.value(QStringLiteral("finishBoxes")).toArray();
    ASSERT_EQ(boxes.size(), 1) << qPrintable(QJsonDocument(boxes).toJson());
    const QString text = boxes[0].toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Das Projekt konnte nicht angelegt werden!\r\nDas Datenverzeichnis")))
        << qPrintable(text);
    const QString system = report.value(QStringLiteral("systemText")).toString();
    ASSERT_FALSE(system.isEmpty());
    // Looks for the system's text inside its bracket, after the German sentence; a position of 0
    // or -1 would mean it leads the message or is absent.
    const qsizetype detail = text.indexOf(QStringLiteral("(Systemmeldung: ") + system + u')');
    EXPECT_GT(detail, 0) << qPrintable(text);
    // "(Systemmeldung: " has 16 characters, so this is where the text starts inside the bracket.
    // indexOf gives the first occurrence, which rules out an earlier one in the German part.
    EXPECT_EQ(text.indexOf(system), detail + 16) << "the system's text stands only in the detail";
    EXPECT_TRUE(report.value(QStringLiteral("wizardStays")).toBool());
}

}  // namespace
