/*
 * Drives a shell window through opening, focusing, closing, creating and deleting projects and
 * checks what it leaves behind in its own lists, the MDI area, the status bar, the project table
 * and the recent projects in the registry. The fixture makes a fresh table with known projects in
 * a scratch directory before it builds the shell. The cases then call the shell directly, through
 * its menu actions or through its automation object. Answers to modal dialogs are queued in a
 * ModalScript before the call that raises them, since that call returns only once the dialog is
 * done. After windows are closed the event queue is run before the lists are read.
 */
#include "app/projects/project_register.h"
#include "app/core/startup/settings_keys.h"
#include "app/projects/project_paths.h"
#include "app/projects/wdta_projekt_neu.h"
#include "lib/registry_functions.h"

#include "app/core/shell/shell_projects.h"
#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/projects/project_table.h"
#include "app/projects/projects.h"
#include "app/projects/register_test_support.h"
#include "lib/class_registry.h"
#include "platform/com/automation_object.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/status_bar.h"
#include "platform/mvserver/my_server.h"
#include "platform/registry/registry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTimer>

using namespace marovelion;

// Gives each case its own shell over a register of eleven projects. The order in SetUp matters:
// directory first, then the table in it, then the registry values, and the shell last, so that it
// starts on a finished environment.
class ShellProjects : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProjects();
        RegisterProjectWindow();
        const QString dir = testing_env::scratchDir() + QStringLiteral("/DBK");
        QDir().mkpath(dir);
        // The cases name the table without a path ("PROJEKTE", "PROJEKTE.DBF"), so the current
        // directory decides which register they work on. It has to be set before CHKPROJEKTDB
        // creates the table.
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
        platform::xbase::Table::setHideDeleted(true);  // as the start-up sets it
        ASSERT_TRUE(CHKPROJEKTDB());
        // Numbers run in the order of the list: "Plan Nord" is 1, "Müller Weg" 2, "Bebauungsplan
        // Süd" 3, "A" 4 and so on to "H" with 11. Cases that add projects of their own start at 20
        // or above, so that no P_NR is used twice.
        int nr = 1;
        for (const char* name :
             {"Plan Nord", "Müller Weg", "Bebauungsplan Süd", "A", "B", "C", "D", "E", "F", "G", "H"})
            ASSERT_TRUE(marovelion::testing::addProject(nr++, QString::fromUtf8(name)));
        // Five blank slots, so that a case can compare the whole recent list with only the names
        // it opened itself.
        ASSERT_TRUE(WriteRecentProjects({"", "", "", "", ""}).ok());
        // New projects go below the case's scratch directory.
        ASSERT_TRUE(
            RegistryWrite(QStringLiteral("CU"), kExtrasKey, QStringLiteral("PROJEKT_PFAD"),
                          platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\Projekte\\")));
        shell = std::make_unique<MYSHELLWINDOW>();
    }
    // The shell goes first and the queue is run after it, so that events its destruction leaves
    // pending are handled here and do not reach the next case.
    void TearDown() override {
        shell.reset();
        QApplication::processEvents();
    }
    QString status() const { return shell->ShellStatusBar()->Message(); }
    int subWindows() const { return static_cast<int>(shell->MdiArea()->subWindowList().size()); }

    // Held by pointer so that SetUp can build it after the table exists and TearDown can destroy
    // it before the last run of the event queue.
    std::unique_ptr<MYSHELLWINDOW> shell;
};

TEST_F(ShellProjects, ProjectTableIsCreatedWithItsIndex) {
    // nativePath turns the bare table name into the host's path, which QFileInfo needs; it can
    // fail, hence the check before either result is dereferenced.
    auto dbf = platform::fs::nativePath(QStringLiteral("PROJEKTE.DBF"));
    auto cdx = platform::fs::nativePath(QStringLiteral("PROJEKTE.CDX"));
    ASSERT_TRUE(dbf.ok() && cdx.ok());
    EXPECT_TRUE(QFileInfo(*dbf).isFile());
    EXPECT_TRUE(QFileInfo(*cdx).isFile());
    MyServer table(QStringLiteral("PROJEKTE"));
    // Selecting both orders by name shows that the index holds the two of them; the file check
    // above would pass for an index with neither.
    EXPECT_TRUE(table.SetOrder(QStringLiteral("PROJEKTE")));
    EXPECT_TRUE(table.SetOrder(QStringLiteral("PROJ_NR")));
}

TEST_F(ShellProjects, FreshShell) {
    EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
    EXPECT_TRUE(shell->OPENPROJECTS().isEmpty());
    // Zero stands for no explorer window; ExplorerIsOneWindowAndAusisClosesItFirst relies on the
    // same value after the explorer is closed.
    EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    EXPECT_EQ(shell->SHELLPROGBAR()->value(), 0);
    EXPECT_EQ(shell->SHELLPROGBAR()->maximum(), 100);
}

TEST_F(ShellProjects, OpeningCountsAndRotates) {
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"));
    // The singular goes with one project, and with none as well:
    // UnknownProjectWarnsAndOpensNothing expects "0 Projekt geöffnet". From two on it is
    // "Projekte".
    EXPECT_EQ(status(), QStringLiteral("1 Projekt geöffnet"));
    EXPECT_EQ(ReadRecentProjects(), (QStringList{"Plan Nord", "", "", "", ""}));
    ASSERT_EQ(shell->PROJEKTLISTE().size(), 1);
    EXPECT_EQ(shell->PROJEKTLISTE()[0].name, QStringLiteral("Plan Nord"));
    EXPECT_EQ(WindowFromHandle(shell->PROJEKTLISTE()[0].window)->windowTitle(), QStringLiteral("Plan Nord"));
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("PLAN NORD")));
    EXPECT_TRUE(shell->Menu().Action(7758)->isEnabled());

    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Müller Weg"));
    EXPECT_EQ(status(), QStringLiteral("2 Projekte geöffnet"));
    // The active project is given as its key, with "ü" written "ue" and the blank as "_", while
    // the document name is the project's name in capitals. The lookup below takes the key in
    // another case and still finds the window.
    EXPECT_EQ(shell->AKTIVESPROJEKT(), QStringLiteral("Mueller_Weg"));
    EXPECT_EQ(shell->ACTIVEDOCUMENTNAME(), QStringLiteral("MÜLLER WEG"));
    QWidget* mueller = shell->OpenProjectNamed(QStringLiteral("MUELLER_WEG"));
    ASSERT_NE(mueller, nullptr);
    // OPENPROJECTS is keyed by the project number, which the window carries as a property, so the
    // map and the window have to agree on it.
    EXPECT_EQ(shell->OPENPROJECTS().value(mueller->property(kProjectNumberProperty).toLongLong()).data(), mueller);
    EXPECT_EQ(shell->ACTIVEDOCUMENT(), mueller);
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        shell->DATEIPROJEKTBEARBEITEN(QString::fromLatin1(name));
    EXPECT_EQ(status(), QStringLiteral("10 Projekte geöffnet"));
    // The list has five places, newest first. Ten projects were opened, so "Plan Nord", "Müller
    // Weg", "A", "B" and "C" have dropped off its end.
    EXPECT_EQ(ReadRecentProjects(), (QStringList{"H", "G", "F", "E", "D"}));
    EXPECT_EQ(subWindows(), 10);
}

TEST_F(ShellProjects, AlreadyOpenFocusesAndStillRotates) {
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("A"));
    const int windows = subWindows();
    // Blanks around the name and lower case still lead to the open "Plan Nord", so no window is
    // added. The recent list takes the text as typed, not the stored spelling, which is what the
    // check on its first entry shows.
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("  plan nord "));
    EXPECT_EQ(subWindows(), windows);
    EXPECT_EQ(shell->PROJEKTLISTE().size(), 2);
    // The registry drops trailing blanks of a text.
    EXPECT_EQ(ReadRecentProjects().first(), QStringLiteral("  plan nord"));
    EXPECT_EQ(status(), QStringLiteral("2 Projekte geöffnet"));
}

// A name with a control character names no project (the register takes none): an automation
// client's "Plan\nNord" opens nothing and leaves the recent projects, and the menu built from
// them at the next start, as they were.
TEST_F(ShellProjects, ANameWithAControlCharacterIsRefusedAndNotRemembered) {
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"));
    // Taken after one good opening, so that the comparison is against a list with a name in it and
    // a refused name would be seen pushing that one down.
    const QStringList before = ReadRecentProjects();
    const int windows = subWindows();
    // The control characters stand inside, behind and in front of a name. "Plan Nord\r" and U+0085
    // before "A" matter most: both characters count as white space to Qt, so a name trimmed before
    // the check would turn into an existing project and open.
    for (const QString& name : {QStringLiteral("Plan\nNord"), QStringLiteral("Plan Nord\r"), QStringLiteral("A\x1b[2J"),
                                QStringLiteral("B\tC"), QString(QChar(0x85)) + u'A'}) {
        // A new script for each name, so that its count of boxes starts at zero and exactly one
        // belongs to this name.
        platform::gui::ModalScript script;
        // The automation call itself succeeds; the refusal shows only in the message box, the
        // unchanged list and the unchanged window count.
        const auto answer = shell->Automation()->dispatch(
            QStringLiteral("DATEIPROJEKTBEARBEITEN"), platform::com::CallKind::Method, {platform::com::Variant(name)});
        ASSERT_TRUE(answer.ok());
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt laden"));
        EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral(" nicht gefunden!")));
        EXPECT_EQ(ReadRecentProjects(), before);
        EXPECT_EQ(subWindows(), windows);
    }
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("A"));
    EXPECT_EQ(ReadRecentProjects().first(), QStringLiteral("A"));
}

TEST_F(ShellProjects, LeadingBlanksOfAStoredNameBelongToIt) {
    {
        // The rows go in through the table itself and it is unlocked and closed at the end of this
        // block, before the shell looks the names up.
        MyServer table(QStringLiteral("PROJEKTE"));
        ASSERT_TRUE(table.Used());
        int nr = 100;
        for (const char* name : {"  Weiher", "   Teich"}) {
            ASSERT_TRUE(table.Append());
            table.FieldPut(QStringLiteral("P_NR"), nr++);
            table.FieldPut(QStringLiteral("P_NAME"), QString::fromLatin1(name));
            table.Commit();
        }
        table.Unlock();
        table.Close();
    }
    platform::gui::ModalScript script;
    // Trailing blanks are dropped and leading ones count: "  Weiher  " finds the stored "
    // Weiher", and the list entry keeps the two blanks in front.
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("  Weiher  "));
    ASSERT_EQ(shell->PROJEKTLISTE().size(), 1);
    EXPECT_EQ(shell->PROJEKTLISTE()[0].name, QStringLiteral("  Weiher"));
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("   teich"));
    ASSERT_EQ(shell->PROJEKTLISTE().size(), 2);
    EXPECT_EQ(shell->PROJEKTLISTE()[1].name, QStringLiteral("   Teich"));
    // Asked again, each focuses its window; without its blanks a name is another project.
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("  WEIHER"));
    EXPECT_EQ(subWindows(), 2);
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Weiher"));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // The box shows the name in capitals and without blanks before it, just as it was asked for,
    // though "  Weiher" is open at this moment.
    EXPECT_EQ(boxes[0].text, QStringLiteral("WEIHER nicht gefunden!"));
    EXPECT_EQ(subWindows(), 2);
}

// "Weg 1" and "Weg_1", "Müller" and "Mueller" make one project key; each is a project of its
// own, kept by its P_NR, and the active one is the one a command acts on.
TEST_F(ShellProjects, NamesOfOneProjectKeyStayProjectsOfTheirOwn) {
    const struct {
        const char* first;
        const char* second;
    } pairs[] = {{"Weg 1", "Weg_1"}, {"Müller", "Mueller"}};
    // The four projects get 20 to 23, and both pairs are in the table before the first one is
    // opened.
    int nr = 20;
    for (const auto& p : pairs) {
        ASSERT_TRUE(marovelion::testing::addProject(nr++, QString::fromUtf8(p.first)));
        ASSERT_TRUE(marovelion::testing::addProject(nr++, QString::fromUtf8(p.second)));
    }
    for (const auto& p : pairs) {
        const QString first = QString::fromUtf8(p.first), second = QString::fromUtf8(p.second);
        SCOPED_TRACE(first.toStdString());
        platform::gui::ModalScript script;
        shell->DATEIPROJEKTBEARBEITEN(first);
        shell->DATEIPROJEKTBEARBEITEN(second);
        ASSERT_EQ(shell->PROJEKTLISTE().size(), 2);
        ASSERT_EQ(shell->OPENPROJECTS().size(), 2);
        // List entries hold a window handle, not a pointer, so the widget has to be looked up from
        // it; a null result means the handle no longer leads to a window.
        QWidget* firstWindow = WindowFromHandle(shell->PROJEKTLISTE()[0].window);
        QWidget* secondWindow = WindowFromHandle(shell->PROJEKTLISTE()[1].window);
        ASSERT_NE(firstWindow, nullptr);
        ASSERT_NE(secondWindow, nullptr);
        EXPECT_NE(firstWindow, secondWindow);
        EXPECT_EQ(firstWindow->windowTitle(), first);
        EXPECT_EQ(secondWindow->windowTitle(), second);
        // Each entry is reached in two ways, by its handle and by its number in OPENPROJECTS, and
        // both must end at the same widget. If the map were keyed by project key, the second
        // project would have replaced the first.
        for (const ProjektEintrag& e : shell->PROJEKTLISTE())
            EXPECT_EQ(shell->OPENPROJECTS().value(e.number).data(), WindowFromHandle(e.window));
        EXPECT_EQ(shell->ACTIVEDOCUMENT(), secondWindow);
        // Asked again, each name brings up its own window.
        shell->DATEIPROJEKTBEARBEITEN(first);
        EXPECT_EQ(subWindows(), 2);
        EXPECT_EQ(shell->PROJEKTLISTE().size(), 2);
        // The active project is closed, not the first of its key.
        shell->setAKTIVESPROJEKT(second);
        shell->setACTIVEDOCUMENTNAME(second);
        EXPECT_EQ(shell->ACTIVEDOCUMENT(), secondWindow);
        // Asking for the first name again had brought its window up, so the second was made active
        // by name just above. Closing has to take that one, although the first shares its key and
        // stands earlier in the list.
        shell->CLOSEPROJEKT();
        QApplication::processEvents();
        EXPECT_TRUE(shell->ISOPENPROJEKT(first));
        EXPECT_FALSE(shell->ISOPENPROJEKT(second));
        ASSERT_EQ(shell->PROJEKTLISTE().size(), 1);
        EXPECT_EQ(WindowFromHandle(shell->PROJEKTLISTE()[0].window), firstWindow);
        EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
        // subWindowList() returns a list of its own, so closing windows does not upset the loop.
        // The next pair counts on an empty shell, as it expects exactly two entries.
        for (QMdiSubWindow* sub : shell->MdiArea()->subWindowList()) sub->close();
        QApplication::processEvents();
        ASSERT_TRUE(shell->PROJEKTLISTE().isEmpty());
    }
}

// Two projects of one name: the row the user chose is the record that opens or goes.
TEST_F(ShellProjects, TheLoadAndDeleteDialogsTakeTheChosenRowsRecord) {
    ASSERT_TRUE(marovelion::testing::addProject(30, QStringLiteral("Doppel"), QStringLiteral("der erste")));
    ASSERT_TRUE(marovelion::testing::addProject(31, QStringLiteral("Doppel"), QStringLiteral("der zweite")));
    // Builds the handler for one load dialog. The number and the flag are captured by value
    // because the handler runs later, inside the modal call, when chooseRow has long returned.
    const auto chooseRow = [](qint64 number, bool ok) {
        return [number, ok](QDialog* d) {
            auto* dlg = qobject_cast<WDLGPROJEKTLADEN*>(d);
            ASSERT_NE(dlg, nullptr);
            QListWidgetItem* row = nullptr;
            // The name alone finds two rows; only the project number stored with the item tells
            // them apart.
            for (QListWidgetItem* item : dlg->List()->findItems(QStringLiteral("Doppel"), Qt::MatchExactly))
                if (item->data(kProjectNumberRole).toLongLong() == number) row = item;
            ASSERT_NE(row, nullptr);
            dlg->List()->setCurrentItem(row);
            // The description follows the current row, so it shows that the dialog reads the
            // chosen record and not the first one called "Doppel".
            EXPECT_EQ(dlg->MLE_INFO()->toPlainText(),
                      number == 30 ? QStringLiteral("der erste") : QStringLiteral("der zweite"));
            if (ok) dlg->PB_OK();
        };
    };
    platform::gui::ModalScript script;
    // The second record is chosen first: opening by name would give number 30 here, and only
    // opening by record gives 31.
    script.pushDialog(chooseRow(31, true));
    shell->DATEIPROJEKTOEFFNEN();
    ASSERT_EQ(shell->PROJEKTLISTE().size(), 1);
    EXPECT_EQ(shell->PROJEKTLISTE()[0].number, 31);
    ASSERT_NE(shell->OPENPROJECTS().value(31).data(), nullptr);
    EXPECT_EQ(shell->OPENPROJECTS().value(31)->property(kProjectNumberProperty).toLongLong(), 31);
    // The other record of the name opens a window of its own.
    script.pushDialog(chooseRow(30, true));
    shell->DATEIPROJEKTOEFFNEN();
    ASSERT_EQ(shell->PROJEKTLISTE().size(), 2);
    EXPECT_EQ(shell->PROJEKTLISTE()[1].number, 30);
    EXPECT_EQ(subWindows(), 2);
    for (QMdiSubWindow* sub : shell->MdiArea()->subWindowList()) sub->close();
    QApplication::processEvents();

    script.pushDialog([](QDialog* d) {
        auto* dlg = qobject_cast<WDLGPROJEKTLOESCHEN*>(d);
        ASSERT_NE(dlg, nullptr);
        for (QListWidgetItem* item : dlg->List()->findItems(QStringLiteral("Doppel"), Qt::MatchExactly))
            if (item->data(kProjectNumberRole).toLongLong() == 31) dlg->List()->setCurrentItem(item);
        dlg->PB_OK();
    });
    // Answers the question that follows the dialog's OK. Without a queued yes the deletion would
    // not be confirmed.
    script.pushButton(platform::gui::IDYES);
    shell->Menu().Action(7718)->trigger();
    QList<qint64> left;
    {
        MyServer table(QStringLiteral("PROJEKTE"), true, true);
        ASSERT_TRUE(table.Used());
        // Deleting in an xBase table marks the record and leaves it in the file, so marked rows
        // are skipped here. Of 30 and 31 only 30 may remain.
        for (table.GoTop(); !table.EoF(); table.Skip())
            if (!table.Deleted() && table.FieldGetTrim(QStringLiteral("P_NAME")) == QLatin1String("Doppel"))
                left << static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue());
    }
    EXPECT_EQ(left, QList<qint64>{30});
}

TEST_F(ShellProjects, UnknownProjectWarnsAndOpensNothing) {
    platform::gui::ModalScript script;
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Nirgendwo"));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt laden"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("NIRGENDWO nicht gefunden!"));
    EXPECT_FALSE(boxes[0].hadOwner);
    EXPECT_EQ(status(), QStringLiteral("0 Projekt geöffnet"));
    EXPECT_EQ(subWindows(), 0);
    EXPECT_TRUE(shell->OPENPROJECTS().isEmpty());
    // A name that is merely unknown is still remembered, unlike one with a control character,
    // which leaves the list as it was.
    EXPECT_EQ(ReadRecentProjects().first(), QStringLiteral("Nirgendwo"));
    // A prefix of a project name is no project.
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan"));
    // The script keeps collecting, so two is the box for "Nirgendwo" plus the one for "Plan".
    EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 2u);
}

TEST_F(ShellProjects, ClosingTheLastProjectDisablesAutoCadItem) {
    for (const char* name : {"A", "B", "C"}) shell->DATEIPROJEKTBEARBEITEN(QString::fromLatin1(name));
    EXPECT_TRUE(shell->Menu().Action(7758)->isEnabled());
    // "C" was opened last and is active; naming "B" shows that CLOSEPROJEKT goes by the active
    // project that was set and not by the order of opening.
    shell->setAKTIVESPROJEKT(QStringLiteral("B"));
    shell->CLOSEPROJEKT();
    QApplication::processEvents();
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("B")));
    EXPECT_EQ(shell->PROJEKTLISTE().size(), 2);
    EXPECT_TRUE(shell->Menu().Action(7758)->isEnabled());
    // CLOSEPROJEKT for a project no longer open does nothing.
    shell->CLOSEPROJEKT();
    EXPECT_EQ(shell->PROJEKTLISTE().size(), 2);
    for (QMdiSubWindow* sub : shell->MdiArea()->subWindowList()) sub->close();
    QApplication::processEvents();
    EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
    EXPECT_TRUE(shell->OPENPROJECTS().isEmpty());
    EXPECT_FALSE(shell->Menu().Action(7758)->isEnabled());
    // The tool button shares its command number with the menu item, and the two must be disabled
    // together.
    EXPECT_FALSE(shell->ToolButton(7758)->isEnabled());
    EXPECT_TRUE(shell->ACTIVEDOCUMENTNAME().isEmpty());
    EXPECT_EQ(shell->ACTIVEDOCUMENT(), nullptr);
}

TEST_F(ShellProjects, CtrlF4WithoutProjectChangesNothing) {
    shell->Menu().Action(7719)->trigger();
    EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
    // The log shows that the command did reach CLOSEPROJEKT; the empty list alone would also hold
    // if the menu action did nothing.
    EXPECT_EQ(shell->DispatchLog().last(), QStringLiteral("CLOSEPROJEKT"));
}

TEST_F(ShellProjects, RemoveAndIsOpenWithUnknownNames) {
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"));
    // With one project open, the name in another case removes nothing and the result is 1; the
    // stored spelling removes it and the result is 0. ISOPENPROJEKT differs: it ignores case but
    // wants the whole name.
    EXPECT_EQ(shell->REMOVEPROJEKT(QStringLiteral("PLAN NORD")), 1);  // exact comparison
    EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("Plan")));
    EXPECT_EQ(shell->REMOVEPROJEKT(QStringLiteral("Plan Nord")), 0);
}

TEST_F(ShellProjects, RecentItemsOpenTheStartUpNames) {
    ASSERT_TRUE(WriteRecentProjects({"A", "B", "C", "", ""}).ok());
    ShellMenuOptions options;
    // The menu gets a copy of the list as it stands now. Opening "D" then changes the registry to
    // D, A, B, C, while the first item keeps "A"; an item that read the registry when chosen would
    // open "D".
    options.recentProjects = ReadRecentProjects();
    shell->SetMenuOptions(options);
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("D"));
    shell->Menu().Action(2)->trigger();  // "&1 A", as at start-up
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("A")));
    EXPECT_EQ(shell->Menu().Action(2)->text(), QStringLiteral("&1 A"));
    // "A" moves from second place to the front and is not entered twice, so "D", "B" and "C" keep
    // their order behind it.
    EXPECT_EQ(ReadRecentProjects(), (QStringList{"A", "D", "B", "C", ""}));
    // A position without an item opens nothing.
    const int open = static_cast<int>(shell->PROJEKTLISTE().size());
    shell->OPENPROJECT(5);
    EXPECT_EQ(shell->PROJEKTLISTE().size(), open);
}

// The user's settings that cannot take the recent projects: the project opens all the same and
// the box says that the next start's menu misses it.
TEST_F(ShellProjects, RecentProjectsTheSettingsCannotTakeAreTold) {
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    // A directory at the lock file's path keeps the lock from being taken, and so the settings
    // from being written. A file left there would make mkpath fail, hence the removal before it.
    ASSERT_TRUE(QDir().mkpath(lock));
    platform::gui::ModalScript script;
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"));
    // Removed before the checks, so that the registry can be read again below and later cases can
    // write to it.
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Plan Nord")));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt laden"));
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("Die zuletzt geöffneten Projekte konnten nicht gespeichert werden.\r\n\r\nDie "
                       "Registrierungsdatei")))
        << boxes[0].text.toStdString();
    // Nothing was written: these are the five blank places from SetUp.
    EXPECT_EQ(ReadRecentProjects(), (QStringList{"", "", "", "", ""}));
}

TEST_F(ShellProjects, ExplorerIsOneWindowAndAusisClosesItFirst) {
    shell->DATEIPROJEKTEXPLORER();
    const quint64 explorer = shell->NPROJEKTLADEN();
    ASSERT_NE(explorer, 0u);
    shell->DATEIPROJEKTEXPLORER();
    EXPECT_EQ(shell->NPROJEKTLADEN(), explorer);
    EXPECT_EQ(subWindows(), 1);
    bool asked = false;
    // The query stands for a user who declines to leave. The explorer is gone afterwards while the
    // shell stays, which shows that AUSIS closes the explorer whatever the answer is.
    shell->setQueryClose([&asked](MYSHELLWINDOW&) {
        asked = true;
        return false;  // the user declines
    });
    // Shown first, because the last check reads the visibility and would fail for a window that
    // had never been shown.
    shell->show();
    shell->AUSIS();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
    EXPECT_TRUE(shell->isVisible());
}

TEST_F(ShellProjects, NewProjectAndDeleteDialog) {
    platform::gui::ModalScript script;
    shell->MENUCOMMAND(QStringLiteral("DATEIPROJEKTNEU"));
    auto* wizard = shell->findChild<WDTAPROJEKTNEU*>();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Korvalin Marovelion 5 Projekt-Assistent"));
    wizard->setSLE_NEU(QStringLiteral("Neues Gebiet"));
    // Seven steps lead from page 1 to page 8, where the wizard is finished.
    for (int page = 1; page <= 7; ++page) wizard->PB_WEITER();
    ASSERT_EQ(wizard->Page(), 8);
    wizard->PB_FERTIG();
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
    EXPECT_TRUE(shell->PROJEKTCHANGED());
    EXPECT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Neues Gebiet")));
    EXPECT_TRUE(ProjectNames().contains(QStringLiteral("Neues Gebiet")));
    // Reset so that the check after the deletion sees a flag set by the deletion and not the one
    // left by the wizard.
    shell->setPROJEKTCHANGED(false);
    script.pushDialog([](QDialog* d) {
        auto* dlg = qobject_cast<WDLGPROJEKTLOESCHEN*>(d);
        ASSERT_NE(dlg, nullptr);
        auto items = dlg->List()->findItems(QStringLiteral("G"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        dlg->List()->setCurrentItem(items[0]);
        dlg->PB_OK();
    });
    script.pushButton(platform::gui::IDYES);
    shell->Menu().Action(7718)->trigger();
    EXPECT_TRUE(shell->PROJEKTCHANGED());
    EXPECT_FALSE(ProjectNames().contains(QStringLiteral("G")));
}

// One name typed by the user and what has to come of it. The strings are UTF-8, and the first one
// also serves as the case's name in the test output.
struct SharpSCase {
    const char* name;
    const char* typed;
    bool opens;
    const char* openAsked;  // ISOPENPROJEKT afterwards answers TRUE for this name
};

// Found by GoogleTest through the argument's type; without it a failing case would be shown as the
// raw bytes of the struct.
void PrintTo(const SharpSCase& c, std::ostream* os) { *os << c.name; }

// Takes over the fixture's SetUp and TearDown, so each value runs against its own register and
// shell.
class ShellProjectsSharpS : public ShellProjects, public ::testing::WithParamInterface<SharpSCase> {};

// The order PROJEKTE files "Hauptstraße" as "HAUPTSTRAßE": the engine's Upper keeps the "ß".
TEST_P(ShellProjectsSharpS, ANameWithSharpSIsSoughtAsTheIndexFilesIt) {
    const SharpSCase& c = GetParam();
    ASSERT_TRUE(marovelion::testing::addProject(50, QStringLiteral("Hauptstraße")));
    platform::gui::ModalScript script;
    shell->DATEIPROJEKTBEARBEITEN(QString::fromUtf8(c.typed));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    if (c.opens) {
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(shell->PROJEKTLISTE().size(), 1);
        EXPECT_EQ(shell->PROJEKTLISTE()[0].name, QStringLiteral("Hauptstraße"));
        EXPECT_TRUE(shell->ISOPENPROJEKT(QString::fromUtf8(c.openAsked)));
        // Case and trailing blanks are overlooked when asking for an open project, but leading
        // blanks and "SS" in place of "ß" make another name.
        EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("  Hauptstraße")));
        EXPECT_FALSE(shell->ISOPENPROJEKT(QStringLiteral("HAUPTSTRASSE")));
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        // The expected text uses the engine's Upper. QString::toUpper would turn "ß" into "SS", so
        // it is no substitute where names are compared with the index.
        EXPECT_EQ(boxes[0].text,
                  platform::xbase::Upper(QString::fromUtf8(c.typed)) + QStringLiteral(" nicht gefunden!"));
        EXPECT_TRUE(shell->PROJEKTLISTE().isEmpty());
    }
}

// The last argument names each test after its case, so those names must be unique and consist of
// characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, ShellProjectsSharpS,
                         ::testing::Values(SharpSCase{"AsStored", "Hauptstraße", true, "hauptstraße"},
                                           SharpSCase{"UpperCase", "HAUPTSTRAßE", true, "Hauptstraße "},
                                           SharpSCase{"LowerCaseWithTrailingBlanks", "hauptstraße  ", true,
                                                      "HAUPTSTRAßE"},
                                           SharpSCase{"DoubleSIsAnotherName", "Hauptstrasse", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });
