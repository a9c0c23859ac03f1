/*
 * Drives the project explorer through a real shell window over a scratch data directory and checks
 * tree, list, context menu and register after each action. A test adds records with addProject,
 * opens the explorer through the shell's command, then acts by calling the explorer's handlers or
 * by sending mouse events to a viewport. Project windows are replaced by a recorder that fills
 * opened_, and dialogs are answered by a ModalScript whose answers must be queued before the call
 * that opens them. Changes from elsewhere are imitated by writing to the table through a second
 * handle, setting PROJEKTCHANGED on the shell and calling DISPATCH, the timer's tick. Register and
 * folders must be prepared before openExplorer, because opening already builds the tree.
 */
#include "app/projects/projekt_explorer.h"

#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_table.h"
#include "app/projects/project_transfer.h"
#include "app/projects/projects.h"
#include "app/projects/register_test_support.h"
#include "lib/menu_helpers.h"
#include "lib/registry_functions.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/sys/computer_name.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace marovelion;
using platform::gui::IDNO;
using platform::gui::IDOK;
using platform::gui::IDYES;
using platform::gui::ListViewItem;
using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

// The mask tests write a file mask below this key, in a value named after the category's caption,
// before the explorer is opened.
const QString kFileTypeKey = QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5\\Projektmanager\\Dateityp");

// The six directory fields and the folder each gets below a project's directory.
const std::pair<const char*, const char*> kFolders[] = {{"Z_PFAD", "CAD"},       {"R_PFAD", "RASTER"},
                                                        {"S_PFAD", "SACHDATEN"}, {"T_PFAD", "TEXTE"},
                                                        {"K_PFAD", "TABELLEN"},  {"M_PFAD", "MULTIMEDIA"}};

// One request to the shell for a project window. The key arrives in upper case, so opening Bahnhof
// is recorded as BAHNHOF. The defaulted comparison covers the four fields, which lets a test
// compare the whole opened_ vector at once and so notice a wrong page, a wrong number or a second
// request.
struct Opened {
    QString key, page, file;
    qint64 number = 0;  // the P_NR the shell passed on; 0 for none
    bool operator==(const Opened&) const = default;
};
// gtest uses this operator when a comparison fails. A request for Bahnhof's raster page without a
// file prints as BAHNHOF|Raster||1000, so an empty file shows as two bars side by side.
std::ostream& operator<<(std::ostream& os, const Opened& o) {
    return os << o.key.toStdString() << "|" << o.page.toStdString() << "|" << o.file.toStdString() << "|" << o.number;
}

// Shared base of the plain and the parameterised explorer tests. The members have an order of use:
// the data directory must exist before the register is checked, and the shell is built on top of
// both. Records added after openExplorer reach the tree with a rebuild, not by themselves.
class ExplorerTest : public ::testing::Test {
protected:
    // The factory is static and its lambda holds this fixture's address, so it is set anew for
    // each test before a shell exists that could call it. CHKPROJEKTDB follows data_.create()
    // because it works on the register in that directory. A failed assertion here keeps gtest from
    // running the test body.
    void SetUp() override {
        RegisterProjects();
        opened_.clear();
        // The project window stands in as a plain window that records how it was asked for.
        MYSHELLWINDOW::setProjectWindowFactory(
            [this](MYSHELLWINDOW&, const QString& key, const QString& page, const QString& file, qint64 number) {
                // Each request appends one entry and nothing merges repeats, so a vector of size
                // one also proves that the window was not asked for twice. The returned name is
                // the key, under which the shell then lists the window as open.
                opened_.push_back({key, page, file, number});
                return MYSHELLWINDOW::OpenedProject{new QWidget, key};
            });
        ASSERT_TRUE(data_.create().ok());
        platform::xbase::Table::setHideDeleted(true);  // as the start-up sets it
        ASSERT_TRUE(CHKPROJEKTDB());
        shell = std::make_unique<MYSHELLWINDOW>();
    }
    // The shell is destroyed here, explicitly, while opened_ and data_ still exist; left to the
    // members' own order, opened_ would go first. Events still queued are then delivered before
    // the next test sets up its own shell.
    void TearDown() override {
        shell.reset();
        QApplication::processEvents();
    }

    // The directory of a project's category folder on this machine.
    QString folder(const QString& project, const char* sub) const {
        // For project Bahnhof and CAD this gives the scratch directory followed by
        // /Projekte/Bahnhof/CAD. It is the path for Qt's file calls; the register stores the same
        // folder in Windows form.
        return testing_env::scratchDir() + QStringLiteral("/Projekte/") + project + u'/' + QLatin1String(sub);
    }

    // A project with its six directories (made unless `makeDirs` is false).
    void addProject(int nr, const QString& name, const QString& maker = ComputerName(), bool makeDirs = true,
                    const QDate& lastWrite = QDate(2024, 5, 17)) {
        // The table handle lives for this call only, so the record is saved and the handle closed
        // before a test continues. The assertions return from the helper, not from the calling
        // test, so after a failed one the test goes on with the record missing or incomplete.
        // Neither numbers nor names are checked for duplicates, which several tests rely on.
        PM_DB table;
        ASSERT_TRUE(table.Append());
        table.FieldPut(QStringLiteral("P_NR"), platform::xbase::Value(nr));
        table.FieldPut(QStringLiteral("P_NAME"), name);
        table.FieldPut(QStringLiteral("ERZEUGER"), maker);
        table.FieldPut(QStringLiteral("LASTWRITE"), platform::xbase::Value(lastWrite));
        table.FieldPut(QStringLiteral("LASTTIME"), QStringLiteral("10:15:00"));
        for (const auto& [field, sub] : kFolders) {
            const QString dir = folder(name, sub);
            if (makeDirs) {
                ASSERT_TRUE(QDir().mkpath(dir));
            }
            // The path is stored whether or not the directory was made. With makeDirs false the
            // record therefore names folders that do not exist, which is the state the tests about
            // missing directories need. The field ends in a backslash, so a file name or mask can
            // follow directly.
            table.FieldPut(QString::fromLatin1(field), platform::fs::windowsPath(dir) + u'\\');
        }
        ASSERT_TRUE(table.SaveRecord());
    }

    // Goes the way of the menu command, so the shell's own bookkeeping, such as NPROJEKTLADEN,
    // takes part. The result is null when the shell has no explorer, which callers check first.
    // The tree is built during this call, so questions about missing directories come up here and
    // their answers must already be queued.
    PROJEKTEXPLORER* openExplorer() {
        shell->DATEIPROJEKTEXPLORER();
        return shell->findChild<PROJEKTEXPLORER*>();
    }

    // The explorer's frame in the shell large enough for a screenshot to show both panes.
    void showLarge(PROJEKTEXPLORER* e) {
        shell->resize(900, 600);
        shell->show();
        // The explorer may sit inside a frame widget of the shell. Resizing the explorer itself
        // would then leave the frame small, so the parent is resized when there is one.
        QWidget* frame = e->parentWidget() ? e->parentWidget() : e;
        frame->resize(700, 400);
    }
    // Returns the captions of the direct children, or their internal names when names is true: for
    // one and the same project Bahnhof or P_1000. A null item gives an empty list, so a comparison
    // fails with a readable message instead of a crash.
    static QStringList children(const QTreeWidgetItem* item, bool names = false) {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << (names ? platform::gui::TreeView::ItemName(item->child(i)) : item->child(i)->text(0));
        return out;
    }
    // Reads the texts in display order, top row first. The column counts from 0 as in Qt, whereas
    // Caption and ColumnIndex of the same list count from 1.
    static QStringList column(const PROJLISTVIEW* list, int c) {
        QStringList out;
        for (int i = 0; i < list->ItemCount(); ++i) out << list->Item(i)->text(c);
        return out;
    }
    // Asks the explorer's menu model, not the popup built from it; the test of the empty register
    // checks that the popup agrees.
    static bool enabled(const PROJEKTEXPLORER* e, const char* name) {
        return MenuIsEnabled(e->ContextMenu(), QString::fromLatin1(name));
    }
    // Finds a category by two captions, the project's and its own. With two projects of one name
    // it returns the category of the first in tree order, so tests with such twins look items up
    // by number instead. The root must exist, and a caption that is not found gives null.
    static QTreeWidgetItem* categoryOf(PROJEKTEXPLORER* e, const QString& project, const QString& caption) {
        for (int i = 0; i < e->Tree()->topLevelItem(0)->childCount(); ++i) {
            QTreeWidgetItem* p = e->Tree()->topLevelItem(0)->child(i);
            if (p->text(0) != project) continue;
            for (int j = 0; j < p->childCount(); ++j)
                if (p->child(j)->text(0) == caption) return p->child(j);
        }
        return nullptr;
    }
    // Searches the whole tree and insists on exactly one hit. A name held by two projects, or a
    // project called Texte whose own category has the same caption, therefore gives null rather
    // than an arbitrary item.
    static QTreeWidgetItem* projectItem(PROJEKTEXPLORER* e, const QString& project) {
        const auto found = e->Tree()->findItems(project, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // The point is in viewport coordinates, so events made from it go to viewport() and not to the
    // view. The item must be laid out and its parents expanded, since Qt gives an invalid
    // rectangle for a hidden item.
    static QPoint centreOf(QTreeWidget* view, QTreeWidgetItem* item) { return view->visualItemRect(item).center(); }

    // Declared first so that it is destroyed last: the shell and the explorer within it may hold
    // tables open in this directory.
    marovelion::testing::DataDirFixture data_;
    std::unique_ptr<MYSHELLWINDOW> shell;
    std::vector<Opened> opened_;
};

}  // namespace

// Nordost is added first and has the higher number, so record order differs from name order:
// Bahnhof is shown first although it is record 2. That is why its categories must be called
// Zeichnungen2, Raster2 and so on, which shows that the suffix is the record's position and not
// the place in the tree.
TEST_F(ExplorerTest, TreeHoldsEveryProjectWithItsSixCategoriesAndTheListShowsTheProjects) {
    addProject(1001, QStringLiteral("Nordost"));
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    // The shell remembers the open explorer by its handle. The last lines of this test and the one
    // on closing depend on this value, which goes back to 0 when the explorer closes.
    EXPECT_EQ(shell->NPROJEKTLADEN(), WindowHandle(e));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Projekt-Explorer"));

    ASSERT_EQ(e->Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = e->Tree()->topLevelItem(0);
    EXPECT_EQ(platform::gui::TreeView::ItemName(root), QStringLiteral("PROJEKT"));
    EXPECT_EQ(root->text(0), QStringLiteral("Korvalin Marovelion 5-Projekte"));
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(root->isExpanded());
    // Name order, items named after the project number.
    EXPECT_EQ(children(root), (QStringList{"Bahnhof", "Nordost"}));
    EXPECT_EQ(children(root, true), (QStringList{"P_1000", "P_1001"}));
    // Bahnhof is the second record of the table.
    EXPECT_EQ(children(root->child(0)),
              (QStringList{"Zeichnungen", "Rasterdaten", "Sachdaten", "Texte", "Tabellen", "Multimedia"}));
    EXPECT_EQ(children(root->child(0), true),
              (QStringList{"Zeichnungen2", "Raster2", "Sachdaten2", "Texte2", "Tabellen2", "Multimedia2"}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(platform::gui::TreeView::ItemValue(root->child(0)->child(i)).toString(), QStringLiteral("Bahnhof"));
    EXPECT_FALSE(root->child(0)->icon(0).isNull());

    // The root is selected: the list shows the projects with their last change.
    EXPECT_EQ(e->Tree()->SelectedItem(), root);
    PROJLISTVIEW* list = e->List();
    // The column count includes the fifth column, whose caption is empty. The captions are
    // compared in their saved form, without the sort mark that a click on a column adds to the
    // shown one.
    ASSERT_EQ(list->ColumnCount(), 5);
    EXPECT_EQ(list->SavedCaptions(), (QStringList{"Name", "Größe", "Geändert am", "Geändert um", ""}));
    EXPECT_EQ(column(list, 0), (QStringList{"Bahnhof", "Nordost"}));
    EXPECT_EQ(column(list, 2), (QStringList{"17.05.2024", "17.05.2024"}));
    EXPECT_EQ(column(list, 3), (QStringList{"10:15:00", "10:15:00"}));
    // The date is checked as a value too, because the shown text 17.05.2024 would sort by day
    // first; the value is what orders dates correctly.
    EXPECT_EQ(list->Item(0)->GetValue(list, QStringLiteral("Datum")).toDate(), QDate(2024, 5, 17));
    for (const char* item : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT", "EXPORTALLPROJECTS"})
        EXPECT_TRUE(enabled(e, item)) << item;
    showLarge(e);
    e->show();
    QApplication::processEvents();
    platform::gui::saveScreenshot(e, QStringLiteral("projekt-explorer-projekte"));

    // The shell's command focuses the open explorer rather than making a second one.
    shell->DATEIPROJEKTEXPLORER();
    EXPECT_EQ(shell->findChildren<PROJEKTEXPLORER*>().size(), 1);
}

// A register from before the number check, where a lost counter gave one number twice: both
// projects stand in the tree, and each item acts on its own project.
// The help page on projects names the menu items as the menu shows them and tells how the
// explorer opens a project as it does: a double click on a project in its list.
TEST_F(ExplorerTest, TheHelpPageOnProjectsNamesTheMenuItemsAndTheDoubleClickInTheList) {
    QFile page(testing_env::sourceDir() + QStringLiteral("/data/help/marov5_mv/projekte.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Tags are cut out first and runs of white space, line breaks included, are then reduced to
    // one blank. A phrase that the page wraps over two lines or marks up in part is thus still
    // found. Entities are not decoded, so the dash in the expected phrases has to stand in the
    // page as a UTF-8 character.
    QString text = QString::fromUtf8(page.readAll());
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text = text.simplified();
    // Derives the words a user sees from the shell's command table. The part after the tab is
    // dropped and the ampersand that marks the access key is removed, so Projekt &neu becomes
    // Projekt neu. An unknown command gives an empty string.
    const auto menuCaption = [](const char* command) {
        for (const ShellCommand* row : MYSHELLWINDOW::Commands())
            if (row->name == QLatin1String(command)) {
                QString caption = row->item.caption.section(u'\t', 0, 0);
                return caption.remove(u'&');
            }
        return QString();
    };
    const QString newProject = menuCaption("DATEIPROJEKTNEU");
    const QString explorer = menuCaption("DATEIPROJEKTEXPLORER");
    ASSERT_EQ(newProject, QStringLiteral("Projekt neu"));
    // An empty caption would make the later search look for the bare menu name and a dash, which
    // the first menu item already satisfies. The check has to come before that search for it to
    // mean something.
    ASSERT_FALSE(explorer.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Datei – ") + newProject)) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Datei – ") + explorer)) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Neues Projekt"))) << "no menu item is called so";
    // Where the explorer lists the projects, and what opens one.
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(text.contains(e->Tree()->topLevelItem(0)->text(0))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Doppelklick auf ein Projekt in der Liste"))) << qPrintable(text);
}

// Both records carry number 1000, so their items cannot be told apart by number. The test holds
// that neither is dropped, that the six categories hang below each rather than twelve below one,
// and that a click makes the clicked project current: Bahnhof for the first item, Nord for the
// second.
TEST_F(ExplorerTest, TwoProjectsOfOneNumberAreBothShown) {
    addProject(1000, QStringLiteral("Nord"));
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    QTreeWidgetItem* root = e->Tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(children(root), (QStringList{"Bahnhof", "Nord"}));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->childCount(), 6);
    EXPECT_EQ(root->child(1)->childCount(), 6);
    for (int i = 0; i < 2; ++i) {
        e->TREEVIEWMOUSEBUTTONDOWN(root->child(i));
        EXPECT_EQ(e->CurrentProject(), root->child(i)->text(0));
    }
}

// With no record the root stays as the sole item, still expanded, and the four commands that need
// a project are disabled. Importing and making a new project stay enabled, since these are the
// ways to fill an empty register.
TEST_F(ExplorerTest, AnEmptyRegisterShowsTheRootAloneAndDisablesTheProjectCommands) {
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(e->Tree()->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(e->Tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(e->List()->ItemCount(), 0);
    for (const char* item : {"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT", "EXPORTALLPROJECTS"})
        EXPECT_FALSE(enabled(e, item)) << item;
    EXPECT_TRUE(enabled(e, "IMPORTPROJECTS"));
    EXPECT_TRUE(enabled(e, "DATEIPROJEKTNEU"));
    // The built popup follows the menu's state; a command that is not the explorer's goes to the shell.
    QAction* neu = nullptr;
    // The popup is a separate set of actions built from the menu. Its actions carry the command's
    // name as objectName, which is how the tests find them without depending on captions.
    for (QAction* a : e->ContextPopup()->findChildren<QAction*>()) {
        if (a->objectName() == QLatin1String("EXPORTALLPROJECTS")) {
            EXPECT_FALSE(a->isEnabled());
        }
        if (a->objectName() == QLatin1String("DATEIPROJEKTNEU")) neu = a;
    }
    ASSERT_NE(neu, nullptr);
    EXPECT_EQ(neu->text(), QStringLiteral("Projekt &neu"));
    EXPECT_EQ(neu->statusTip(), QStringLiteral("Neues Projekt erstellen"));
    // Triggering the action goes through the popup's own connection. The explorer does not handle
    // this command itself, so it has to appear as the last entry in the shell's log.
    neu->trigger();
    ASSERT_FALSE(shell->DispatchLog().isEmpty());
    EXPECT_EQ(shell->DispatchLog().last(), QStringLiteral("DATEIPROJEKTNEU"));
}

// One course of events for a project whose folders are missing, seen over two rebuilds: the one at
// opening and the one a tick causes afterwards.
struct MissingCase {
    const char* name;
    // True writes this computer's name into ERZEUGER, false the name of another one. The question
    // is asked for projects made here; folders of a project made on another machine need not be
    // reachable from this one.
    bool madeHere;
    std::vector<int> answers;  // to the question at the first and the second rebuild
    // Counts the message boxes over both rebuilds, not just the questions. The locked case has 3:
    // the question, the notice that the project was not deleted, and the question again at the
    // next rebuild.
    int questions;
    bool inTreeAfterFirst;
    bool inRegisterAtEnd;
    bool lockedElsewhere = false;  // another workstation holds the row when Yes deletes it
};

// gtest finds this function through the parameter's type and prints the case name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

// A project another window made (the wizard, which sets PROJEKTCHANGED) shows in the tree and
// at once in the list beside it, with the list's columns; so does a project deleted elsewhere.
TEST_F(ExplorerTest, TheListFollowsTheRebuiltTreeAtOnceAndKeepsItsColumns) {
    // Two projects are added behind the explorer's back, then one tick is run with the flag set.
    // Tree and list must agree right after that call, without events being processed in between,
    // and the list keeps the column count it had before.
    addProject(1000, QStringLiteral("Bahnhof"));
    ModalScript script;
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(column(e->List(), 0), QStringList{"Bahnhof"});
    const int columns = e->List()->columnCount();
    addProject(1001, QStringLiteral("Neubaugebiet Nord"));
    addProject(1002, QStringLiteral("Neubaugebiet Süd"));
    shell->setPROJEKTCHANGED(true);
    e->DISPATCH();
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)),
              (QStringList{"Bahnhof", "Neubaugebiet Nord", QString::fromUtf8("Neubaugebiet Süd")}));
    EXPECT_EQ(column(e->List(), 0),
              (QStringList{"Bahnhof", "Neubaugebiet Nord", QString::fromUtf8("Neubaugebiet Süd")}))
        << "the list shows what the tree shows";
    EXPECT_EQ(e->List()->columnCount(), columns);
    // A project's category stays chosen over a rebuild and keeps its file list, the size column
    // shown.
    QTreeWidgetItem* drawings = categoryOf(e, QStringLiteral("Bahnhof"), QStringLiteral("Zeichnungen"));
    ASSERT_NE(drawings, nullptr);
    ASSERT_TRUE(testing_env::writeFile(folder(QStringLiteral("Bahnhof"), "CAD") + QStringLiteral("/Plan.dwg"), "x"));
    e->Tree()->setCurrentItem(drawings);
    QApplication::processEvents();
    ASSERT_EQ(column(e->List(), 0), QStringList{"Plan.dwg"});
    // The second file is written while the category is already shown. It can appear only if the
    // rebuild reads the folder again, so the two names prove a refill, whereas keeping the old
    // rows would show Plan.dwg alone.
    ASSERT_TRUE(testing_env::writeFile(folder(QStringLiteral("Bahnhof"), "CAD") + QStringLiteral("/Bestand.dwg"), "x"));
    shell->setPROJEKTCHANGED(true);
    e->DISPATCH();
    EXPECT_EQ(column(e->List(), 0), (QStringList{"Bestand.dwg", "Plan.dwg"}));
    // ColumnIndex counts from 1 and columnWidth from 0, hence the subtraction. A width of 0 would
    // mean a hidden column.
    const int size = e->List()->ColumnIndex(QStringLiteral("Groesse"));
    EXPECT_GT(e->List()->columnWidth(size - 1), 0) << "the size column is shown";
}

// Adds a case value to the common fixture. SetUp of the base runs for each case, so a case does
// not see the records of the one before it.
class ExplorerMissingDirectory : public ExplorerTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ExplorerMissingDirectory, IsAskedAboutWhenMadeHereAndLeftOutWhenMadeElsewhere) {
    const MissingCase& c = GetParam();
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Weiher"), c.madeHere ? ComputerName() : QStringLiteral("ANDERER-PC"), false);
    // Declared at the level of the test so that the lock outlives both rebuilds. Were the handle
    // closed earlier, the second rebuild would find the row free.
    PM_DB other;
    if (c.lockedElsewhere) {
        ASSERT_TRUE(findProject(other, QStringLiteral("Weiher")));
        ASSERT_TRUE(other.RLock());
    }
    ModalScript script;
    // The answers are queued before the explorer opens because its first build already asks. They
    // are used in order across both rebuilds: in the locked case Yes for the question, OK for the
    // notice, No for the repeated question.
    for (int a : c.answers) script.pushButton(a);
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    QTreeWidgetItem* root = e->Tree()->topLevelItem(0);
    EXPECT_EQ(children(root).contains(QStringLiteral("Weiher")), c.inTreeAfterFirst);
    // The project list shows only projects whose drawings directory exists.
    EXPECT_EQ(column(e->List(), 0), QStringList{"Bahnhof"});

    // Starts the second rebuild. A project deleted in the first is gone and causes no more boxes;
    // one kept with No is asked about again, because the answer is not remembered between
    // rebuilds.
    shell->setPROJEKTCHANGED(true);
    e->DISPATCH();
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(static_cast<int>(boxes.size()), c.questions);
    if (!boxes.empty()) {
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Projektinformation"));
        const QString dir = platform::fs::windowsPath(folder(QStringLiteral("Weiher"), "CAD")) + u'\\';
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("Die Verzeichnisstruktur für das Projekt Weiher ist nicht mehr gültig!\r\n"
                                 "Das Verzeichnis für Zeichnungen (") +
                      dir +
                      QStringLiteral(") existiert nicht mehr!\r\nWenn Sie das Projekt löschen wollen, wählen Sie bitte "
                                     "die Schaltfläche 'Ja', wenn Sie das Projekt trotzdem in der Liste sehen wollen, "
                                     "wählen Sie bitte die Schaltflächen 'Nein'"));
    }
    // The notice has index 1 because it directly follows the question that was answered with Yes;
    // index 2 is the question of the second rebuild.
    if (c.lockedElsewhere)
        EXPECT_EQ(boxes[1].text, QStringLiteral("Das Projekt Weiher wird gerade an einem anderen Arbeitsplatz "
                                                "bearbeitet und wurde nicht gelöscht!"));
    // Looks at the register rather than the tree. The two differ for a project made elsewhere: it
    // is left out of the tree, but its record must stay.
    EXPECT_EQ(ProjectNames().contains(QStringLiteral("Weiher")), c.inRegisterAtEnd);
    // No directory is ever removed.
    EXPECT_TRUE(QFileInfo(folder(QStringLiteral("Bahnhof"), "CAD")).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerMissingDirectory,
    ::testing::Values(MissingCase{"YesDeletesTheRecord", true, {IDYES}, 1, false, false},
                      MissingCase{"NoKeepsItAndAsksAgain", true, {IDNO, IDNO}, 2, true, true},
                      // Yes over a row held elsewhere: told, kept and shown, asked again.
                      MissingCase{
                          "YesOverALockElsewhereKeepsItAndTells", true, {IDYES, IDOK, IDNO}, 3, true, true, true},
                      MissingCase{"MadeElsewhereIsLeftOutSilently", false, {}, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A category, the mask stored for it and the files that have to be listed. The expected names are
// written in case-insensitive order, the order the test sorts the result into. A null mask means
// that the registry gets no value.
struct ListCase {
    const char* name;
    const char* category;
    const char* mask;  // registry value, or null for none
    QStringList files;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ExplorerCategoryList : public ExplorerTest, public ::testing::WithParamInterface<ListCase> {};

// The same four files lie in all six folders, so a wrong mask shows up as a wrong name and not
// just as an empty list. For Zeichnungen the stored mask *.TXT has no effect and plan.dwg is
// listed; for Rasterdaten the mask *.tif also finds LUFTBILD.TIF, so case does not count.
TEST_P(ExplorerCategoryList, ListsTheFilesOfTheCategoryByItsMask) {
    const ListCase& c = GetParam();
    addProject(1000, QStringLiteral("Bahnhof"));
    // The same files in every folder; the mask picks.
    for (const auto& [field, sub] : kFolders)
        for (const char* f : {"plan.dwg", "LUFTBILD.TIF", "notiz.txt", "liste.xls"})
            ASSERT_TRUE(testing_env::writeFile(folder(QStringLiteral("Bahnhof"), sub) + u'/' + QLatin1String(f),
                                               QByteArray(7, 'x')));
    if (c.mask) {
        ASSERT_TRUE(RegistryWrite(QStringLiteral("CU"), kFileTypeKey, QString::fromLatin1(c.category),
                                  QString::fromLatin1(c.mask)));
    }
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    QTreeWidgetItem* item = categoryOf(e, QStringLiteral("Bahnhof"), QLatin1String(c.category));
    ASSERT_NE(item, nullptr);
    // Selecting the item is enough to make its project current and to fill the list; no mouse
    // event is needed, so this also covers moving through the tree by keyboard.
    e->Tree()->setCurrentItem(item);
    EXPECT_EQ(e->CurrentProject(), QStringLiteral("Bahnhof"));
    // The rows are sorted before the comparison because the test is about which files are listed,
    // not about the order in which the directory or the list delivers them.
    QStringList listed = column(e->List(), 0);
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, c.files);
    for (int i = 0; i < e->List()->ItemCount(); ++i) {
        // The size is read as the row's value and not as text: each file was written with 7 bytes.
        EXPECT_EQ(e->List()->Item(i)->GetValue(e->List(), QStringLiteral("Groesse")).toLongLong(), 7);
        EXPECT_FALSE(e->List()->Item(i)->icon(0).isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplorerCategoryList,
                         ::testing::Values(ListCase{"DrawingsAlwaysDwg", "Zeichnungen", "*.TXT", {"plan.dwg"}},
                                           ListCase{"RasterByItsMask", "Rasterdaten", "*.tif", {"LUFTBILD.TIF"}},
                                           ListCase{"TablesByItsMask", "Tabellen", "*.XLS", {"liste.xls"}},
                                           ListCase{"NoMaskListsTheWholeDirectory",
                                                    "Texte",
                                                    nullptr,
                                                    {"liste.xls", "LUFTBILD.TIF", "notiz.txt", "plan.dwg"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Describes where a double click lands and which request for a window it must cause. An empty
// opened means that no window may be asked for.
struct OpenCase {
    const char* name;
    const char* treeItem;  // category caption, "project" or "root"
    bool inList;           // double click in the list (on `file`) instead of on the tree item
    const char* file;      // the list row double-clicked, or null for none
    std::vector<Opened> opened;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class ExplorerOpens : public ExplorerTest, public ::testing::WithParamInterface<OpenCase> {};

// The page is derived from the kind of item: the caption Rasterdaten leads to the page Raster,
// Zeichnungen to the page of the same name. The item is selected and pressed first, as a user's
// first click would do, so the double click finds the current project and the filled list.
TEST_P(ExplorerOpens, ADoubleClickOpensTheProjectWindowOnTheMappedPage) {
    const OpenCase& c = GetParam();
    addProject(1000, QStringLiteral("Bahnhof"));
    ASSERT_TRUE(
        testing_env::writeFile(folder(QStringLiteral("Bahnhof"), "RASTER") + QStringLiteral("/luftbild.tif"), "x"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    const QString which = QLatin1String(c.treeItem);
    QTreeWidgetItem* item = which == u"root"      ? e->Tree()->topLevelItem(0)
                            : which == u"project" ? projectItem(e, QStringLiteral("Bahnhof"))
                                                  : categoryOf(e, QStringLiteral("Bahnhof"), which);
    ASSERT_NE(item, nullptr);
    e->Tree()->setCurrentItem(item);
    e->TREEVIEWMOUSEBUTTONDOWN(item);
    if (c.inList) {
        ListViewItem* row = nullptr;
        for (int i = 0; c.file && i < e->List()->ItemCount(); ++i)
            if (e->List()->Item(i)->text(0) == QLatin1String(c.file)) row = e->List()->Item(i);
        // A row must be found exactly when the case names a file. Without this check a file
        // missing from the list would leave row null and the case would quietly test a double
        // click on empty space instead.
        ASSERT_EQ(row != nullptr, c.file != nullptr);
        e->LISTVIEWMOUSEBUTTONDOUBLECLICK(row);
    } else {
        // In the tree only the category cases open something. The project item and the root cause
        // no request here, although the same project does open when the double click comes from
        // the list beside it.
        e->TREEVIEWMOUSEBUTTONDOUBLECLICK(item);
    }
    EXPECT_EQ(opened_, c.opened);
}

// In the list, a row passes its file name on, luftbild.tif, while an empty place in the same
// category opens the page with an empty file. With a project selected the list's empty place leads
// to TAB_INFO; with the root selected and no current project there is nothing to open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerOpens,
    ::testing::Values(
        OpenCase{"RasterItemOpensPageRaster", "Rasterdaten", false, nullptr, {{"BAHNHOF", "Raster", "", 1000}}},
        OpenCase{"DrawingsItemOpensItsPage", "Zeichnungen", false, nullptr, {{"BAHNHOF", "Zeichnungen", "", 1000}}},
        OpenCase{"ProjectItemOpensNothing", "project", false, nullptr, {}},
        OpenCase{"RootOpensNothing", "root", false, nullptr, {}},
        OpenCase{"RasterFileStartsOnItsPage",
                 "Rasterdaten",
                 true,
                 "luftbild.tif",
                 {{"BAHNHOF", "Raster", "luftbild.tif", 1000}}},
        OpenCase{"EmptyPlaceInACategoryOpensThePage", "Rasterdaten", true, nullptr, {{"BAHNHOF", "Raster", "", 1000}}},
        OpenCase{"ProjectListOpensTheInformationPage", "project", true, nullptr, {{"BAHNHOF", "TAB_INFO", "", 1000}}},
        OpenCase{"RootWithoutProjectOpensNothing", "root", true, nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Item kinds must not be told apart by caption: this project is called Texte just like one of its
// categories. Its tree item has to behave as a project and open nothing on a double click, while
// the list opens TAB_INFO and not a page for texts. The item is taken by position because a search
// by caption would find two.
TEST_F(ExplorerTest, AProjectNamedLikeACategoryIsNoCategory) {
    addProject(1000, QStringLiteral("Texte"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    QTreeWidgetItem* project = e->Tree()->topLevelItem(0)->child(0);
    ASSERT_EQ(project->text(0), QStringLiteral("Texte"));
    e->Tree()->setCurrentItem(project);
    e->TREEVIEWMOUSEBUTTONDOUBLECLICK(project);
    EXPECT_TRUE(opened_.empty());
    e->LISTVIEWMOUSEBUTTONDOUBLECLICK(nullptr);
    EXPECT_EQ(opened_, (std::vector<Opened>{{"TEXTE", "TAB_INFO", "", 1000}}));
}

TEST_F(ExplorerTest, MouseOnTheTreeSetsTheCurrentProjectAndTheMenuItemsAsTheItemKindSays) {
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Nordost"));
    ASSERT_TRUE(testing_env::writeFile(folder(QStringLiteral("Nordost"), "RASTER") + QStringLiteral("/luftbild.tif"),
                                       QByteArray(2048, 'x')));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    showLarge(e);
    e->show();
    QApplication::processEvents();
    const QStringList acting{"PROJEKTOEFFNEN", "PROJEKTLOESCHEN", "EXPORTCURRENTPROJECT"};
    // Counts how many of the three commands that act on the current project are enabled. The
    // checks expect 0 or 3, so a state where just some of them were switched fails as well.
    const auto actingEnabled = [&] {
        int n = 0;
        for (const QString& a : acting) n += enabled(e, a.toLatin1().constData()) ? 1 : 0;
        return n;
    };
    QWidget* port = e->Tree()->viewport();
    // A right click on the root clears the current project and disables the acting items.
    QTest::mouseClick(port, Qt::RightButton, {}, centreOf(e->Tree(), e->Tree()->topLevelItem(0)));
    EXPECT_EQ(e->CurrentProject(), QString());
    EXPECT_EQ(actingEnabled(), 0);
    // A project: current, the list empty, the items left as they are.
    QTreeWidgetItem* nordost = projectItem(e, QStringLiteral("Nordost"));
    // The click comes while the three items are disabled from the root before it. The count
    // staying at 0 proves that a project item changes the current project without touching the
    // menu.
    QTest::mouseClick(port, Qt::RightButton, {}, centreOf(e->Tree(), nordost));
    EXPECT_EQ(e->CurrentProject(), QStringLiteral("Nordost"));
    EXPECT_EQ(e->List()->ItemCount(), 0);
    EXPECT_EQ(actingEnabled(), 0);
    // A category enables them again.
    e->Tree()->expandItem(nordost);
    // The expanded rows have to be laid out before the position of a category can be read;
    // otherwise the click could miss it.
    QApplication::processEvents();
    QTest::mouseClick(port, Qt::LeftButton, {}, centreOf(e->Tree(), nordost->child(1)));
    EXPECT_EQ(e->CurrentProject(), QStringLiteral("Nordost"));
    EXPECT_EQ(actingEnabled(), 3);
    // The explorer's own table handle must stand on the record of the clicked project, because
    // later commands read from that record.
    EXPECT_EQ(e->Projekte()->FieldGetTrim(QStringLiteral("P_NAME")), QStringLiteral("Nordost"));
    platform::gui::saveScreenshot(e, QStringLiteral("projekt-explorer-kategorie"));
    // A rebuild gives a fresh menu, all enabled, after a right click on the root as well.
    QTest::mouseClick(port, Qt::RightButton, {}, centreOf(e->Tree(), e->Tree()->topLevelItem(0)));
    EXPECT_EQ(actingEnabled(), 0);
    e->BUILDTREEVIEWITEMS();
    EXPECT_EQ(actingEnabled(), 3);
    // Open with no current project does nothing.
    e->PROJEKTOEFFNEN();
    // The right click on the root cleared the current project and the rebuild did not bring it
    // back. An enabled menu item thus does not imply a current project, and the command has to
    // cope with that itself.
    EXPECT_TRUE(opened_.empty());
}

// Covers the whole path from real mouse events to the request for a window. The first click
// selects Nordost in the tree, which replaces the list of projects by the empty list a project
// has.
TEST_F(ExplorerTest, ClickingAProjectRowSelectsAndExpandsItInTheTree) {
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Nordost"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->show();
    QApplication::processEvents();
    ASSERT_EQ(column(e->List(), 0), (QStringList{"Bahnhof", "Nordost"}));
    // A double click as the window system delivers it: a click, then the second press as a double click.
    const QPoint row = centreOf(e->List(), e->List()->Item(1));
    QTest::mouseClick(e->List()->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(opened_.empty());
    // The second press is built by hand so that it follows exactly one single click. By then the
    // row may be gone from the list, and the press is handled as a double click on an empty place:
    // the current project opens at TAB_INFO, with number 1001.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(row), e->List()->viewport()->mapToGlobal(QPointF(row)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->List()->viewport(), &second);
    QTreeWidgetItem* nordost = projectItem(e, QStringLiteral("Nordost"));
    EXPECT_EQ(e->Tree()->SelectedItem(), nordost);
    EXPECT_TRUE(nordost->isExpanded());
    EXPECT_EQ(e->List()->ItemCount(), 0);
    EXPECT_EQ(e->CurrentProject(), QStringLiteral("Nordost"));
    // The double click after the press opens the project at its information page.
    EXPECT_EQ(opened_, (std::vector<Opened>{{"NORDOST", "TAB_INFO", "", 1001}}));
}

TEST_F(ExplorerTest, ACategoryOfAProjectDeletedElsewhereListsNothing) {
    addProject(1000, QStringLiteral("Bahnhof"));
    // Files in the data directory that a bare mask would find.
    ASSERT_TRUE(testing_env::writeFile(data_.dataDir() + QStringLiteral("/FREMD.DWG"), "x"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    QTreeWidgetItem* drawings = categoryOf(e, QStringLiteral("Bahnhof"), QStringLiteral("Zeichnungen"));
    // No flag is set and no tick runs, so the tree still shows the project and its categories
    // after the record is gone. Selecting such a stale item must find no record and therefore no
    // folder; the current project keeps the name of the item.
    ASSERT_TRUE(marovelion::testing::deleteProject(QStringLiteral("Bahnhof")));
    e->Tree()->setCurrentItem(drawings);
    EXPECT_EQ(e->CurrentProject(), QStringLiteral("Bahnhof"));
    EXPECT_EQ(e->List()->ItemCount(), 0);
}

// The sizes 5, 100 and 20 are chosen so that numeric and text order differ: by number the greatest
// first gives b, c, a, by text it would give a, c, b.
TEST_F(ExplorerTest, AColumnClickSortsByValueAndMarksTheColumn) {
    addProject(1000, QStringLiteral("Bahnhof"));
    for (const auto& [name, size] : {std::pair{"a.dwg", 5}, {"b.dwg", 100}, {"c.dwg", 20}})
        ASSERT_TRUE(testing_env::writeFile(folder(QStringLiteral("Bahnhof"), "CAD") + u'/' + QLatin1String(name),
                                           QByteArray(size, 'x')));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->Tree()->setCurrentItem(categoryOf(e, QStringLiteral("Bahnhof"), QStringLiteral("Zeichnungen")));
    PROJLISTVIEW* list = e->List();
    ASSERT_EQ(list->ItemCount(), 3);
    // The style is read before the click because the click may change it, and both the expected
    // order and the expected mark follow from the old value.
    const int style = list->Style();
    e->ListViewColumnClick(list, QStringLiteral("Groesse"));
    EXPECT_EQ(e->SYMLVCLICKED(), QStringLiteral("GROESSE"));
    // Sizes compare as numbers (as texts "5" would be the greatest); the direction is the style's before the click.
    const QStringList greatestFirst{"b.dwg", "c.dwg", "a.dwg"};
    // With the descending bit set before the click, the click turns the list round and the
    // smallest size comes first: a, c, b. Otherwise the greatest comes first.
    const bool descendingBefore = style & platform::gui::LVS_SORTDESCENDING;
    QStringList expected = greatestFirst;
    if (descendingBefore) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(column(list, 0), expected);
    const bool ascendingBefore = style & platform::gui::LVS_SORTASCENDING;
    // Caption counts from 1, so 2 is the size column. The mark is a blank and one sign appended to
    // the caption.
    EXPECT_EQ(list->Caption(2), ascendingBefore ? QStringLiteral("Größe <") : QStringLiteral("Größe >"));
    // The next click takes the mark off the other column.
    e->ListViewColumnClick(list, QStringLiteral("P_NAME"));
    EXPECT_EQ(list->Caption(2), QStringLiteral("Größe"));
    EXPECT_TRUE(list->Caption(1).startsWith(QStringLiteral("Name ")));
    // At this point the size caption is the five letters Größe, so mid(6) is empty and the
    // comparison is with the word Name and a blank. Together with the line above it this means
    // that some mark must follow the blank, whichever direction it shows.
    EXPECT_NE(list->Caption(1), QStringLiteral("Name ") + list->Caption(2).mid(6));
    // Filling the list again removes the marks.
    e->Tree()->setCurrentItem(e->Tree()->topLevelItem(0));
    EXPECT_EQ(list->Caption(1), QStringLiteral("Name"));
}

// The interval and the running state of the timer are checked once; the ticks themselves are
// direct calls of DISPATCH, so the test neither waits nor depends on timing.
TEST_F(ExplorerTest, TheTimerRebuildsWhenTheFlagIsSetKeepsTheSelectionAndLeavesTheList) {
    addProject(1000, QStringLiteral("Bahnhof"));
    ASSERT_TRUE(testing_env::writeFile(folder(QStringLiteral("Bahnhof"), "CAD") + QStringLiteral("/plan.dwg"), "x"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Timer()->interval(), 1000);
    EXPECT_TRUE(e->Timer()->isActive());
    e->Tree()->setCurrentItem(categoryOf(e, QStringLiteral("Bahnhof"), QStringLiteral("Zeichnungen")));
    ASSERT_EQ(column(e->List(), 0), QStringList{"plan.dwg"});
    // Aachen is added as the second record but sorts before Bahnhof. After the rebuild Bahnhof
    // stands in second place while its category is still called Zeichnungen1, because the suffix
    // follows the record. The selection must be on that item and not on whatever now stands where
    // it was.
    addProject(999, QStringLiteral("Aachen"));

    // Without the flag a tick changes nothing.
    e->DISPATCH();
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), QStringList{"Bahnhof"});
    shell->setPROJEKTCHANGED(true);
    e->DISPATCH();
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), (QStringList{"Aachen", "Bahnhof"}));
    ASSERT_NE(e->Tree()->SelectedItem(), nullptr);
    EXPECT_EQ(platform::gui::TreeView::ItemName(e->Tree()->SelectedItem()), QStringLiteral("Zeichnungen1"));
    EXPECT_EQ(column(e->List(), 0), QStringList{"plan.dwg"});
    EXPECT_EQ(e->CurrentProject(), QStringLiteral("Bahnhof"));

    // A project deleted elsewhere goes at the next tick; the root is selected then.
    ASSERT_TRUE(marovelion::testing::deleteProject(QStringLiteral("Bahnhof")));
    // With the record deleted the selected item cannot be found again after the rebuild, so the
    // root becomes the selection. The folder on disk is not part of the deletion and stays.
    shell->setPROJEKTCHANGED(true);
    e->DISPATCH();
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), QStringList{"Aachen"});
    EXPECT_EQ(e->Tree()->SelectedItem(), e->Tree()->topLevelItem(0));
    EXPECT_TRUE(QFileInfo(folder(QStringLiteral("Bahnhof"), "CAD")).isDir());
}

// A project renamed while it is chosen (its information page saved the name, which sets the flag)
// stays the chosen one under its new name: opening and deleting act on it, whether its item, one
// of its categories or, after them, the root is what the tree shows chosen.
TEST_F(ExplorerTest, AfterARenameTheCommandsActOnTheChosenProjectByItsNewName) {
    // Three ways in which a project can be the current one. RootAfterIt first selects the category
    // and then the root: selecting the root this way keeps the current project, whereas a right
    // click on the root clears it.
    enum class Chosen { Project, Category, RootAfterIt };
    for (Chosen chosen : {Chosen::Project, Chosen::Category, Chosen::RootAfterIt}) {
        SCOPED_TRACE(static_cast<int>(chosen));
        // SetUp has already prepared one directory; creating it again gives the second and third
        // pass a fresh register, so the numbers and names added below do not meet those of the
        // pass before.
        ASSERT_TRUE(data_.create().ok());
        ASSERT_TRUE(CHKPROJEKTDB());
        addProject(1000, QStringLiteral("Bahnhof"));
        addProject(1001, QStringLiteral("Beispielprojekt am Bach"));
        PROJEKTEXPLORER* e = openExplorer();
        ASSERT_NE(e, nullptr);
        const QString old = QStringLiteral("Beispielprojekt am Bach");
        if (chosen == Chosen::Project) e->Tree()->setCurrentItem(projectItem(e, old));
        if (chosen != Chosen::Project) e->Tree()->setCurrentItem(categoryOf(e, old, QStringLiteral("Texte")));
        if (chosen == Chosen::RootAfterIt) e->Tree()->setCurrentItem(e->Tree()->topLevelItem(0));
        ASSERT_EQ(e->CurrentProject(), old);
        {
            // The rename goes through a separate handle, as another window would do it, and the
            // block closes that handle before the tick. The number 1001 is unchanged, which leaves
            // it as the link between the old name and the new one.
            PM_DB other;
            ASSERT_TRUE(findProject(other, old));
            ASSERT_TRUE(other.FieldPut(QStringLiteral("P_NAME"), QString::fromUtf8("Süd")) && other.SaveRecord());
        }
        shell->setPROJEKTCHANGED(true);
        e->DISPATCH();
        ASSERT_EQ(children(e->Tree()->topLevelItem(0)), (QStringList{"Bahnhof", QString::fromUtf8("Süd")}));
        // The current project must have taken the new name although nothing was clicked since.
        // With the old name kept, the commands below would look for a project that is no longer in
        // the register.
        EXPECT_EQ(e->CurrentProject(), QString::fromUtf8("Süd"));

        opened_.clear();
        ModalScript script;
        e->PROJEKTOEFFNEN();
        ASSERT_EQ(opened_.size(), 1u);
        // The key is the upper-cased new name, umlaut included. The number beside it shows that
        // the renamed record was opened and not the first one.
        EXPECT_EQ(opened_[0].key, QString::fromUtf8("SÜD"));
        EXPECT_EQ(opened_[0].number, 1001);
        EXPECT_TRUE(script.requests(ModalKind::MessageBox).empty());
        // The stand-in window is open under the new name: the deletion refuses it.
        e->PROJEKTLOESCHEN();
        auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
        // Closed, it is asked about and deleted under its new name.
        for (const ProjektEintrag& entry : QList<ProjektEintrag>(shell->PROJEKTLISTE()))
            shell->REMOVEPROJEKT(entry.name, entry.window);
        // The refusal above is still among the recorded requests. Clearing them lets the next
        // count of one refer to the question alone.
        script.clearRequests();
        script.pushButton(IDYES);
        e->PROJEKTLOESCHEN();
        boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8("Wollen Sie das Projekt Süd wirklich löschen?"));
        EXPECT_EQ(ProjectNames(), QStringList{QStringLiteral("Bahnhof")});
        // The next pass needs a shell without an explorer, since the command would otherwise just
        // focus the open one. The assignment builds the new shell first and then destroys the old
        // one together with its explorer.
        shell = std::make_unique<MYSHELLWINDOW>();
    }
}

// A question box runs its own event loop, so the timer can fire in the middle of a rebuild. A
// nested rebuild would clear the tree while the outer one still holds items of it. The tick has to
// return at once and leave the flag set, so that the change is picked up later.
TEST_F(ExplorerTest, ATickDuringARebuildStartsNoSecondOneAndLeavesTheFlag) {
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Nordost"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    // A tick arrives while the tree is being filled, as a question box's own loop would deliver it.
    int ticks = 0;
    bool rebuildingAtTick = false;
    // The model emits this signal during the filling, which puts the callback inside
    // BUILDTREEVIEWITEMS without a dialog. The counter lets just the first insertion call
    // DISPATCH; the following ones return at once.
    const auto connection = QObject::connect(e->Tree()->model(), &QAbstractItemModel::rowsInserted, e, [&] {
        if (ticks++ > 0) return;
        rebuildingAtTick = e->Rebuilding();
        e->DISPATCH();
    });
    shell->setPROJEKTCHANGED(true);
    e->BUILDTREEVIEWITEMS();
    QObject::disconnect(connection);
    EXPECT_TRUE(rebuildingAtTick);
    EXPECT_TRUE(shell->PROJEKTCHANGED()) << "the flag waits for a later tick";
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), (QStringList{"Bahnhof", "Nordost"}));
    // Six categories below the second project show that the outer rebuild ran to its end after the
    // tick, with nothing missing and nothing doubled.
    EXPECT_EQ(e->Tree()->topLevelItem(0)->child(1)->childCount(), 6);
    e->DISPATCH();
    EXPECT_FALSE(shell->PROJEKTCHANGED());
}

// Commands that run their own event loop must not have the tree rebuilt beneath them. Aachen is
// added before the export with the flag set, so a tick that does not wait would show 2 projects
// during the command instead of 1.
TEST_F(ExplorerTest, ATickWhileACommandsWindowIsOpenWaits) {
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->Tree()->setCurrentItem(categoryOf(e, QStringLiteral("Bahnhof"), QStringLiteral("Texte")));
    addProject(999, QStringLiteral("Aachen"));
    shell->setPROJEKTCHANGED(true);
    const QString copy =
        platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("copy"))) + QStringLiteral("\\EIN.PED");
    // Starts at -1, a value that childCount cannot give, so the test also fails if the tick was
    // never delivered while the command ran.
    int treeDuringCommand = -1;
    bool flagDuringCommand = false;
    {
        ModalScript script;
        // The second argument is the file type chosen in the dialog, counted from 1. For the
        // export of the current project type 1 writes a table copy, while in EXPORTALLPROJECTS
        // type 1 is the archive and type 2 the table copy.
        script.push(ModalAnswer::file(copy, 1));
        script.pushButton(IDOK);
        // A timer of 0 fires as soon as an event loop runs. No loop runs before the export starts,
        // so the tick falls inside the command.
        QTimer::singleShot(0, e, [&] {
            e->DISPATCH();
            treeDuringCommand = e->Tree()->topLevelItem(0)->childCount();
            flagDuringCommand = shell->PROJEKTCHANGED();
        });
        e->EXPORTCURRENTPROJECT();  // its progress window lets the tick in
        ASSERT_EQ(script.requests(ModalKind::MessageBox).size(), 1u);
        EXPECT_TRUE(script.requests(ModalKind::MessageBox)[0].text.endsWith(QStringLiteral("EIN.FPT")));
    }
    EXPECT_EQ(treeDuringCommand, 1);
    EXPECT_TRUE(flagDuringCommand);
    e->DISPATCH();
    EXPECT_FALSE(shell->PROJEKTCHANGED());
    EXPECT_EQ(e->Tree()->topLevelItem(0)->childCount(), 2);
    // The copy holds the current project only.
    MyServer exported(copy);
    // The copy is opened as a table of its own. It must hold Bahnhof alone: Aachen was already in
    // the register when the export ran, so a count of 2 would mean that the whole register had
    // been copied.
    ASSERT_TRUE(exported.Used());
    EXPECT_EQ(exported.RecCount(), 1u);
    EXPECT_EQ(exported.FieldGetTrim(QStringLiteral("P_NAME")), QStringLiteral("Bahnhof"));
}

// One attempt to delete Bahnhof. box is the text of the first message and boxes the number of
// them: 1 for a plain question or a refusal, 2 when a notice about the lock follows the question.
struct DeleteCase {
    const char* name;
    bool openInWindow;
    bool lockedElsewhere;  // another handle holds the row's lock
    int answer;            // to the question
    bool deleted;
    QString box;
    int boxes;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class ExplorerDeletes : public ExplorerTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ExplorerDeletes, TheMenuDeletesTheCurrentProjectsRowOnlyAfterTheQuestion) {
    const DeleteCase& c = GetParam();
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Nordost"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    // Opening goes through the recorder window, after which the shell lists the project as open.
    // The deletion then shows the refusal in place of the question, so the queued Yes confirms
    // nothing.
    if (c.openInWindow) shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Bahnhof"));
    // The category makes Bahnhof current; going back to the root by keyboard shows the projects.
    e->Tree()->setCurrentItem(categoryOf(e, QStringLiteral("Bahnhof"), QStringLiteral("Texte")));
    e->Tree()->setCurrentItem(e->Tree()->topLevelItem(0));
    ASSERT_EQ(e->CurrentProject(), QStringLiteral("Bahnhof"));
    // The handle is declared outside the condition so that its lock is still held when the command
    // runs.
    PM_DB other;
    if (c.lockedElsewhere) {
        ASSERT_TRUE(findProject(other, QStringLiteral("Bahnhof")));
        ASSERT_TRUE(other.RLock());
    }
    ModalScript script;
    script.pushButton(c.answer);
    // The command is started from the popup's action and not by a direct call, so its connection
    // to the explorer is tested along with it.
    QAction* item = nullptr;
    for (QAction* a : e->ContextPopup()->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("PROJEKTLOESCHEN")) item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projekt löschen"));
    EXPECT_EQ(boxes[0].text, c.box);
    if (c.lockedElsewhere) {
        EXPECT_EQ(boxes[1].caption, QStringLiteral("Projekt löschen"));
        EXPECT_FALSE(boxes[1].text.isEmpty());
        // The lock is given up once the command is over, before the register is read for the final
        // checks.
        other.Unlock();
    }
    EXPECT_EQ(!ProjectNames().contains(QStringLiteral("Bahnhof")), c.deleted);
    // The tree loses the item at once, while the list beside it still has its row. Code that works
    // on a list row therefore has to expect a project that no longer exists.
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)).contains(QStringLiteral("Bahnhof")), !c.deleted);
    // The project list keeps its row until it is filled again; the directories stay.
    EXPECT_EQ(column(e->List(), 0), (QStringList{"Bahnhof", "Nordost"}));
    EXPECT_TRUE(QFileInfo(folder(QStringLiteral("Bahnhof"), "CAD")).isDir());
    // The explorer updates its own tree when it deletes, so it leaves the shell's flag alone and
    // no further rebuild is started by it.
    EXPECT_FALSE(shell->PROJEKTCHANGED());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerDeletes,
    ::testing::Values(DeleteCase{"YesDeletes", false, false, IDYES, true,
                                 QStringLiteral("Wollen Sie das Projekt Bahnhof wirklich löschen?"), 1},
                      DeleteCase{"NoKeeps", false, false, IDNO, false,
                                 QStringLiteral("Wollen Sie das Projekt Bahnhof wirklich löschen?"), 1},
                      DeleteCase{"AnOpenProjectIsRefused", true, false, IDYES, false,
                                 QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"), 1},
                      DeleteCase{"ALockedRowStaysAndTheUserIsTold", false, true, IDYES, false,
                                 QStringLiteral("Wollen Sie das Projekt Bahnhof wirklich löschen?"), 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The question about a missing drawings directory does not delete a project that a window here
// holds open: the box says why, and the project stays in the register and in the tree.
TEST_F(ExplorerTest, AProjectWithAMissingDirectoryOpenInAWindowIsNotDeletedByTheRebuild) {
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Weiher"), ComputerName(), false);
    // The project is opened before the explorer, so the explorer's first build already meets a
    // missing folder and an open window together. Yes to the question must then lead to the
    // refusal and not to a deletion.
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Weiher"));
    ASSERT_TRUE(shell->ISOPENPROJEKT(QStringLiteral("Weiher")));
    ModalScript script;
    script.pushButton(IDYES);
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projektinformation"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
    EXPECT_TRUE(ProjectNames().contains(QStringLiteral("Weiher")));
    EXPECT_TRUE(children(e->Tree()->topLevelItem(0)).contains(QStringLiteral("Weiher")));
    EXPECT_TRUE(children(e->Tree()->topLevelItem(0)).contains(QStringLiteral("Bahnhof")));
}

// A window that opens the project while the deletion's question is open (a call the question's
// loop served) keeps its row: the deletion is refused after the question as before it.
TEST_F(ExplorerTest, AProjectOpenedWhileTheDeletionsQuestionWasOpenIsNotDeleted) {
    addProject(1000, QStringLiteral("Bahnhof"));
    addProject(1001, QStringLiteral("Nordost"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->Tree()->setCurrentItem(projectItem(e, QStringLiteral("Bahnhof")));
    ASSERT_EQ(e->CurrentProject(), QStringLiteral("Bahnhof"));
    ModalScript script;
    // The callback runs while the question is on screen, after a check made before the question
    // has passed. Only a second check after the answer can notice the new window, which is why two
    // boxes are expected: the question and then the refusal.
    script.push(ModalAnswer::button(IDYES, [&] { shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Bahnhof")); }));
    e->PROJEKTLOESCHEN();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Wollen Sie das Projekt Bahnhof wirklich löschen?"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"));
    EXPECT_TRUE(ProjectNames().contains(QStringLiteral("Bahnhof")));
    EXPECT_TRUE(ProjectNames().contains(QStringLiteral("Nordost")));
}

// The second argument of MOUSEDRAG says whether a drag is under way. The two calls that must
// highlight nothing come first, so a target left over from the successful call cannot hide a
// mistake in them.
TEST_F(ExplorerTest, ADragHighlightsTheItemUnderThePointerAndADropChangesNothing) {
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->show();
    QApplication::processEvents();
    QTreeWidgetItem* project = projectItem(e, QStringLiteral("Bahnhof"));
    const QPoint at = centreOf(e->Tree(), project);
    e->MOUSEDRAG(at, false);  // a button held, but no drag under way
    EXPECT_EQ(e->Tree()->DropTarget(), nullptr);
    e->MOUSEDRAG(QPoint(at.x(), e->Tree()->viewport()->height() - 2), true);  // no item there
    EXPECT_EQ(e->Tree()->DropTarget(), nullptr);
    e->MOUSEDRAG(at, true);
    EXPECT_EQ(e->Tree()->DropTarget(), project);
    EXPECT_EQ(project->background(0), e->Tree()->palette().brush(QPalette::Highlight));
    EXPECT_TRUE(e->Tree()->dragEnabled());
    EXPECT_FALSE(e->List()->dragEnabled());
    // A rebuild forgets the highlighted item.
    e->BUILDTREEVIEWITEMS();
    // The rebuild destroys the old items. A drop target kept beyond it would point to freed
    // memory, so it has to be null before the next drag.
    EXPECT_EQ(e->Tree()->DropTarget(), nullptr);
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), QStringList{"Bahnhof"});
}

TEST_F(ExplorerTest, ClosingForgetsTheTableAndTheShellsHandle) {
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    // Closing may or may not destroy the explorer at once. The guarded pointer becomes null if it
    // does, and the checks in the block below run just when the object is still there.
    QPointer<PROJEKTEXPLORER> guard(e);
    ASSERT_NE(shell->NPROJEKTLADEN(), 0u);
    e->close();
    QApplication::processEvents();
    EXPECT_EQ(shell->NPROJEKTLADEN(), 0u);
    if (guard) {
        EXPECT_EQ(guard->Projekte(), nullptr);
        EXPECT_FALSE(guard->Timer()->isActive());
        // A tick after the close does nothing, the flag included.
        shell->setPROJEKTCHANGED(true);
        // A timer event that was already queued can arrive after closing. The table is gone by
        // then, so the tick must return before using it.
        guard->DISPATCH();
    }
    // The command makes a new explorer.
    shell->DATEIPROJEKTEXPLORER();
    EXPECT_NE(shell->NPROJEKTLADEN(), 0u);
}

// --- Export and import from the context menu -------------------------------------------------

// The file dialog's loop may serve a call that closes the explorer (a client's QUIT, the close
// box): the command then writes nothing, imports nothing and touches nothing of the explorer.
TEST_F(ExplorerTest, AnExportOrImportWhoseExplorerClosedDuringTheFileDialogDoesNothing) {
    // Each case destroys the explorer while one of its own methods is still waiting for a dialog.
    // After the dialog returns, the method may use nothing of the object; it has to notice the
    // loss and stop without writing a file.
    addProject(1, QStringLiteral("Projekt 1"));
    const QString target = platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\ZIEL.PED");
    const QString onDisk = testing_env::scratchDir() + QStringLiteral("/ZIEL.PED");
    // type is the file type picked in the dialog and run the command under test. The description
    // is more than a label: a case whose text contains the word refused gets a target inside the
    // data directory.
    const struct {
        const char* what;
        int type;
        bool existing;  // the target is there: the replace question comes, and the close comes inside it
        std::function<void(PROJEKTEXPLORER&)> run;
    } cases[] = {
        {"all, archive", 1, false, [](PROJEKTEXPLORER& e) { e.EXPORTALLPROJECTS(); }},
        {"all, table copy", 2, false, [](PROJEKTEXPLORER& e) { e.EXPORTALLPROJECTS(); }},
        {"all, archive, replace question", 1, true, [](PROJEKTEXPLORER& e) { e.EXPORTALLPROJECTS(); }},
        {"all, table copy, refused into the data directory", 2, false,
         [](PROJEKTEXPLORER& e) { e.EXPORTALLPROJECTS(); }},
        {"import", 1, false, [](PROJEKTEXPLORER& e) { e.IMPORTPROJECTS(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one target path, so a file from the case before is removed; otherwise a
        // replace question would come where none is expected.
        QFile::remove(onDisk);
        if (c.existing) ASSERT_TRUE(testing_env::writeFile(onDisk, "alt"));
        QPointer<PROJEKTEXPLORER> e = openExplorer();
        ASSERT_FALSE(e.isNull());
        ModalScript script;
        // close() alone might leave the object alive, so it is deleted as well. The QPointer
        // becomes null at that moment, which is what the check after the command relies on.
        const auto closeExplorer = [&] {
            e->close();
            delete e.data();  // its end, which a loop of the dialog's would have carried out
        };
        const bool refused = QString::fromUtf8(c.what).contains(QStringLiteral("refused"));
        ModalAnswer chosen =
            ModalAnswer::file(refused ? data_.windowsDataDir() + QStringLiteral("ZIEL.PED") : target, c.type);
        // The moment of closing differs by case. For a refused target it is the OK of the refusal,
        // for an existing file the Yes of the replace question, and otherwise the drive callback,
        // which runs while the file dialog itself is open.
        if (refused)
            script.push(chosen).push(ModalAnswer::button(IDOK, closeExplorer));
        else if (c.existing)
            script.push(chosen).push(ModalAnswer::button(IDYES, closeExplorer));
        else {
            chosen.drive = [&](QDialog*) { closeExplorer(); };
            script.push(chosen);
        }
        c.run(*e);
        EXPECT_TRUE(e.isNull());
        EXPECT_EQ(script.requests(ModalKind::MessageBox).size(), c.existing || refused ? 1u : 0u);
        // The dialog does not come again once the explorer is gone.
        EXPECT_EQ(script.requests(ModalKind::SaveFile).size() + script.requests(ModalKind::OpenFile).size(), 1u);
        QFile kept(onDisk);
        // A file that cannot be opened counts as empty. An existing target must still hold its old
        // content, alt, although the replace question was answered with Yes, because the explorer
        // was gone before writing began.
        EXPECT_EQ(kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray(), c.existing ? "alt" : "");
        EXPECT_EQ(QFileInfo::exists(onDisk), c.existing);
    }
}

// An export into a folder that does not exist says why, in either format, and leaves nothing.
TEST_F(ExplorerTest, AFailedExportSaysWhy) {
    // Both formats are tried against a folder that was never made. The message has to be longer
    // than its fixed first line, so the reason follows it, and the export must not create the
    // missing folder.
    addProject(1, QStringLiteral("Projekt 1"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    const QString missing = platform::fs::windowsPath(testing_env::scratchDir()) + QStringLiteral("\\FEHLT\\X.PED");
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        ModalScript script;
        script.push(ModalAnswer::file(missing, type));
        script.pushButton(IDOK);
        e->EXPORTALLPROJECTS();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        const QString head = QStringLiteral("Ich kann die Projektinformationen nicht exportieren!\r\n");
        EXPECT_TRUE(boxes[0].text.startsWith(head)) << qPrintable(boxes[0].text);
        EXPECT_GT(boxes[0].text.size(), head.size()) << "the reason follows";
        EXPECT_FALSE(QFileInfo::exists(testing_env::scratchDir() + QStringLiteral("/FEHLT")));
    }
}

// The register itself chosen as the target of a table copy: refused with the reason before
// any replace question, the dialog comes again, and the register stays as it was.
TEST_F(ExplorerTest, TheRegisterAsTheTargetIsRefusedBeforeTheReplaceQuestion) {
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    const QString live = data_.dataDir() + QStringLiteral("/PROJEKTE.DBF");
    QFile before(live);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray register_ = before.readAll();
    before.close();
    ModalScript script;
    // Three answers in order: the forbidden target, OK for the refusal, then cancelling the dialog
    // that comes again. Without the last one the command would have no scripted way out of its
    // loop.
    script.push(ModalAnswer::file(platform::fs::windowsPath(data_.dataDir()) + QStringLiteral("\\PROJEKTE.PED"), 2));
    script.pushButton(IDOK);
    script.push(ModalAnswer::cancelled(ModalKind::SaveFile));
    e->EXPORTALLPROJECTS();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("Soll die vorhandene Datei ersetzt werden?")))
        << qPrintable(boxes[0].text);
    EXPECT_EQ(script.requests(ModalKind::SaveFile).size(), 2u) << "the dialog comes again";
    QFile after(live);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compares the register byte by byte with its state before the command, so a rewrite that
    // happened to keep the same records would be noticed too.
    EXPECT_EQ(after.readAll(), register_);
}

TEST_F(ExplorerTest, ExportsAllProjectsAsAnArchiveAndImportsItBackWithTheQuestionForHeldNames) {
    for (int i = 0; i < 4; ++i) addProject(i + 1, QStringLiteral("Projekt %1").arg(i));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    const QString archive = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("export"))) +
                            QStringLiteral("\\KV_PROJEKTE.PED");
    // The export must leave the process's current directory as it was, since relative paths
    // elsewhere depend on it.
    const QString before = platform::fs::currentDirectory();
    {
        ModalScript script;
        script.push(ModalAnswer::file(archive, 1));
        script.pushButton(IDOK);
        e->EXPORTALLPROJECTS();
        const auto saves = script.requests(ModalKind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].caption, QStringLiteral("Projektinformationen exportieren"));
        EXPECT_EQ(saves[0].initialPath, QStringLiteral("KV_PROJEKTE.PED"));
        ASSERT_EQ(saves[0].filters.size(), 2u);
        EXPECT_EQ(saves[0].filters[1].name, QStringLiteral("Projekt-Export-Datei (Format 2000i)"));
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Ich habe die Projektinformationen in die Datei ") + archive +
                                     QStringLiteral(" exportiert."));
    }
    EXPECT_EQ(platform::fs::currentDirectory(), before);
    // Of the four projects in the archive one is now new to the register and three are held. That
    // gives three questions during the import, while Projekt 0 comes in without one.
    ASSERT_TRUE(marovelion::testing::deleteProject(QStringLiteral("Projekt 0")));
    e->Tree()->setCurrentItem(projectItem(e, QStringLiteral("Projekt 2")));
    {
        ModalScript script;
        script.push(ModalAnswer::file(archive, 1));
        script.pushButton(IDNO);  // the first held name is skipped; the others get no answer and are skipped
        e->IMPORTPROJECTS();
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Projektinformationen importieren"));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral(" ist bereits in Ihrer Projektliste enthalten. \r\n")));
        EXPECT_EQ(script.pending(), 0u);
    }
    // The import rebuilt the tree at once, the selection kept.
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), (QStringList{"Projekt 0", "Projekt 1", "Projekt 2", "Projekt 3"}));
    EXPECT_EQ(e->Tree()->SelectedItem(), projectItem(e, QStringLiteral("Projekt 2")));
    MyServer table(QStringLiteral("PROJEKTE"));
    ASSERT_TRUE(findProject(table, QStringLiteral("Projekt 0")));
    // The numbers 1 to 4 were in use when the archive was written. Projekt 0 had 1 and gets a
    // number above 4 on its return, so an imported project is numbered anew even though its old
    // number is free.
    EXPECT_GT(table.FieldGet(QStringLiteral("P_NR")).numberValue(), 4.0);
    EXPECT_EQ(children(e->Tree()->topLevelItem(0), true).size(), 4);
}

TEST_F(ExplorerTest, ADamagedArchiveIsRefusedWithAMessageAndLeavesTheRegister) {
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    const QString dir = testing_env::freshDir(QStringLiteral("import"));
    // The length is passed explicitly because the content includes zero bytes; without it
    // QByteArray would stop at the first of them and the file would have 5 bytes instead of 8.
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/kaputt.PED"), QByteArray("PK\x03\x04\x14\0\0\0", 8)));
    ModalScript script;
    script.push(ModalAnswer::file(platform::fs::windowsPath(dir) + QStringLiteral("\\kaputt.PED"), 1));
    e->IMPORTPROJECTS();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("kein lesbares Projektarchiv"))) << boxes[0].text.toStdString();
    EXPECT_EQ(ProjectNames(), QStringList{"Bahnhof"});
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), QStringList{"Bahnhof"});
    // Hidden files are listed as well, so a temporary file that the failed import left beside the
    // archive would be found.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kaputt.PED")});
}

// A row of the file whose name cannot be a project's costs only that row: the others are
// imported, and one box names the row with its reason.
TEST_F(ExplorerTest, AnImportNamesTheRowWhoseNameCannotBeAProjectNameAndImportsTheOthers) {
    // The middle name contains a slash, which a project name may not have. It stands between two
    // good ones so that stopping at the first bad row would lose Ortsmitte.
    const QStringList names{QStringLiteral("Neubaugebiet Ost"), QStringLiteral("B-Plan 12/3"),
                            QStringLiteral("Ortsmitte")};
    // Only the projects that can be imported have their directories: the tree asks about none.
    for (int i = 0; i < int(names.size()); ++i) addProject(1001 + i, names[i], ComputerName(), i != 1);
    const QString copy =
        platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("import"))) + QStringLiteral("\\DREI.PED");
    {
        PM_DB reg;
        ASSERT_TRUE(exportTableCopy(reg, copy, false).ok());
    }
    // The exported projects are removed again before the import. None of their names is held then,
    // no replace question comes up, and the single box must be the report about the refused row.
    for (const QString& n : names) ASSERT_TRUE(marovelion::testing::deleteProject(n));
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    ModalScript script;
    script.push(ModalAnswer::file(copy, 1));
    e->IMPORTPROJECTS();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Projektinformationen importieren"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Diese Projekte habe ich nicht importiert")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("\"B-Plan 12/3\""))) << boxes[0].text.toStdString();
    EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("Ortsmitte"))) << boxes[0].text.toStdString();
    EXPECT_EQ(children(e->Tree()->topLevelItem(0)), (QStringList{"Bahnhof", "Neubaugebiet Ost", "Ortsmitte"}));
}

namespace {

// The project item of a number ("P_1001"), whatever its caption.
QTreeWidgetItem* projectItemOf(PROJEKTEXPLORER* e, qint64 number) {
    // Tells projects of one name apart, which a search by caption cannot. With two items of one
    // number the first is returned, and a missing root or number gives null.
    QTreeWidgetItem* root = e->Tree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (platform::gui::TreeView::ItemName(root->child(i)) == QStringLiteral("P_") + QString::number(number))
            return root->child(i);
    return nullptr;
}

// The P_NR of every record of the register that is not deleted, in record order.
std::vector<int> numbersInRegister() {
    std::vector<int> out;
    PM_DB table;
    for (table.GoTop(); !table.EoF(); table.Skip())
        out.push_back(static_cast<int>(table.FieldGet(QStringLiteral("P_NR")).numberValue()));
    // Sorted by value, so a test can compare against a fixed list wherever the records lie.
    // Deleted records do not appear because SetUp switched the table layer to hide them.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Two projects of one name (two wizards at once, a re-import): each item acts on its own record.
enum class Act { Show, Open, Export, Delete, ListClick };

struct IdentityCase {
    const char* name;
    const char* projectName;
    Act act;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class ExplorerIdentity : public ExplorerTest, public ::testing::WithParamInterface<IdentityCase> {};

// The numbers 1000 and 1001 share a name and the test works on the second. Code that looks its
// record up by name would end at 1000, so a 1001 in each check shows that the number decides.
// Zeche is there to show that other projects stay untouched.
TEST_P(ExplorerIdentity, AnItemActsOnTheRecordOfItsNumberNotTheFirstOfItsName) {
    const IdentityCase& c = GetParam();
    const QString name = QString::fromUtf8(c.projectName);
    addProject(1000, name);
    addProject(1001, name);
    addProject(1002, QStringLiteral("Zeche"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    QTreeWidgetItem* second = projectItemOf(e, 1001);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->text(0), name);
    ModalScript script;
    const QString copy =
        platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("copy"))) + QStringLiteral("\\EIN.PED");
    if (c.act == Act::ListClick) {
        e->Tree()->setCurrentItem(e->Tree()->topLevelItem(0));
        ListViewItem* row = nullptr;
        // Takes the first row of the name; its twin is expected directly below, since equal names
        // are neighbours in name order. The assertions that follow confirm both the name and the
        // number before the row is used.
        for (int i = 0; i < e->List()->ItemCount(); ++i)
            if (e->List()->Item(i)->data(0, Qt::DisplayRole).toString() == name && !row) row = e->List()->Item(i);
        ASSERT_NE(row, nullptr);
        // The second of the two rows of the name.
        const int at = e->List()->indexOfTopLevelItem(row);
        ASSERT_EQ(e->List()->Item(at + 1)->text(0), name);
        // The row carries its project's number under this data role. A click has to find the tree
        // item through it, because the shown text is the same in both rows.
        const qint64 chosen = e->List()->Item(at + 1)->data(0, Qt::UserRole + 100).toLongLong();
        ASSERT_EQ(chosen, 1001);
        e->LISTVIEWMOUSEBUTTONDOWN(e->List()->Item(at + 1));
        EXPECT_EQ(e->Tree()->SelectedItem(), projectItemOf(e, chosen));
        EXPECT_EQ(e->Projekte()->FieldGet(QStringLiteral("P_NR")).numberValue(), chosen);
        return;
    }
    // Goes through a category rather than the project item, so the number must be known there as
    // well, although a category's value is just the project's name.
    e->Tree()->setCurrentItem(second->child(3));  // its "Texte"
    switch (c.act) {
    case Act::Show:
        EXPECT_EQ(e->CurrentProject(), name);
        EXPECT_EQ(e->Projekte()->FieldGet(QStringLiteral("P_NR")).numberValue(), 1001);
        e->TREEVIEWMOUSEBUTTONDOWN(second);
        EXPECT_EQ(e->Projekte()->FieldGet(QStringLiteral("P_NR")).numberValue(), 1001);
        break;
    case Act::Open:
        e->PROJEKTOEFFNEN();
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0].number, 1001);
        EXPECT_EQ(opened_[0].key, platform::xbase::Upper(name));
        break;
    case Act::Export: {
        script.push(ModalAnswer::file(copy, 1));
        script.pushButton(IDOK);
        e->EXPORTCURRENTPROJECT();
        MyServer exported(copy);
        ASSERT_TRUE(exported.Used());
        ASSERT_EQ(exported.RecCount(), 1u);
        EXPECT_EQ(exported.FieldGet(QStringLiteral("P_NR")).numberValue(), 1001);
        break;
    }
    case Act::Delete:
        script.pushButton(IDYES);
        e->PROJEKTLOESCHEN();
        // The twin 1000 must survive. A deletion by name would remove it, or both, and leave the
        // tree and the register disagreeing.
        EXPECT_EQ(numbersInRegister(), (std::vector<int>{1000, 1002}));
        EXPECT_EQ(projectItemOf(e, 1001), nullptr);
        EXPECT_NE(projectItemOf(e, 1000), nullptr);
        break;
    case Act::ListClick: break;
    }
}

// The last two cases use ß, which Unicode upper-cases to two letters. A comparison of upper-cased
// names may then see a longer text than the stored one, so these cases make sure that finding the
// record does not depend on it.
INSTANTIATE_TEST_SUITE_P(Cases, ExplorerIdentity,
                         ::testing::Values(IdentityCase{"Shows", "Weiher", Act::Show},
                                           IdentityCase{"Opens", "Weiher", Act::Open},
                                           IdentityCase{"Exports", "Weiher", Act::Export},
                                           IdentityCase{"Deletes", "Weiher", Act::Delete},
                                           IdentityCase{"ListRowSelectsItsProject", "Weiher", Act::ListClick},
                                           IdentityCase{"ShowsWithSharpS", "Hauptstraße", Act::Show},
                                           IdentityCase{"DeletesWithSharpS", "Hauptstraße", Act::Delete}),
                         [](const auto& info) { return std::string(info.param.name); });

// The selected item belongs to number 1000, whose record is gone by the time the command runs,
// while a new project 1002 has taken the name. The answer Yes must not reach 1002: going by name
// alone would delete a project that was never selected.
TEST_F(ExplorerTest, AnItemWhoseRecordWentElsewhereDeletesNoOtherProjectOfItsName) {
    addProject(1000, QStringLiteral("Weiher"));
    addProject(1001, QStringLiteral("Teich"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->Tree()->setCurrentItem(projectItemOf(e, 1000)->child(0));
    // Meanwhile elsewhere: Weiher deleted, and a new Weiher made by another wizard.
    ASSERT_TRUE(marovelion::testing::deleteProject(QStringLiteral("Weiher")));
    addProject(1002, QStringLiteral("Weiher"));
    ModalScript script;
    script.pushButton(IDYES);
    e->PROJEKTLOESCHEN();
    EXPECT_EQ(numbersInRegister(), (std::vector<int>{1001, 1002}));
}

// Leading blanks belong to a name: "  Weiher" is not "Weiher".
struct BlankCase {
    const char* name;
    bool withPlainTwin;  // "Weiher" in the register beside "  Weiher"
    bool openInWindow;   // "  Weiher" open in a project window
    std::vector<int> left;
    const char* box;
};

void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class ExplorerLeadingBlanks : public ExplorerTest, public ::testing::WithParamInterface<BlankCase> {};

// A trimmed name would make the two projects look alike. The question must show the blanks, so its
// text has three in a row: one of the sentence and two of the name. The register then loses 1000
// and keeps 1001.
TEST_P(ExplorerLeadingBlanks, DeletingKeepsTheBlanksOfTheName) {
    const BlankCase& c = GetParam();
    addProject(1000, QStringLiteral("  Weiher"));
    if (c.withPlainTwin) addProject(1001, QStringLiteral("Weiher"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    // The window is opened under the name with its blanks. The refusal depends on the shell
    // comparing the names with the blanks kept on both sides.
    if (c.openInWindow) shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("  Weiher"));
    QTreeWidgetItem* blank = projectItemOf(e, 1000);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->text(0), QStringLiteral("  Weiher"));
    e->Tree()->setCurrentItem(blank->child(0));
    ModalScript script;
    script.pushButton(IDYES);
    e->PROJEKTLOESCHEN();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box));
    EXPECT_EQ(numbersInRegister(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerLeadingBlanks,
    ::testing::Values(
        BlankCase{"AloneIsDeleted", false, false, {}, "Wollen Sie das Projekt   Weiher wirklich löschen?"},
        BlankCase{
            "BesideItsPlainTwinOnlyItGoes", true, false, {1001}, "Wollen Sie das Projekt   Weiher wirklich löschen?"},
        BlankCase{"OpenIsRefused", true, true, {1000, 1001}, "Ein geöffnetes Projekt kann nicht gelöscht werden!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A double click on a project expands or collapses it, as the tree's own handling does, and
// still opens nothing; on a category it opens the page.
struct DoubleClickCase {
    const char* name;
    bool onCategory;
    bool expandedBefore;
    bool expandedAfter;
    size_t opened;
};

void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }

class ExplorerDoubleClick : public ExplorerTest, public ::testing::WithParamInterface<DoubleClickCase> {};

// The view's own handling has to run first: it toggles a project item. The explorer's part then
// opens a page for a category and nothing for a project. If the explorer swallowed the event, the
// project would stay as it was.
TEST_P(ExplorerDoubleClick, TheTreesOwnHandlingRunsBeforeTheExplorers) {
    const DoubleClickCase& c = GetParam();
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    showLarge(e);
    e->show();
    QApplication::processEvents();
    QTreeWidgetItem* project = projectItemOf(e, 1000);
    ASSERT_NE(project, nullptr);
    // The starting state is set directly, not by a click. In the category case the project has to
    // be expanded, since its child has no position on screen otherwise.
    project->setExpanded(c.expandedBefore);
    QApplication::processEvents();
    QTreeWidgetItem* target = c.onCategory ? project->child(1) : project;
    // On the item's icon, inside the viewport (a long caption's centre may lie beyond it).
    const QRect rect = e->Tree()->visualItemRect(target);
    // The item's rectangle begins to the right of the indentation, so 4 pixels inside it lies on
    // the item and not on the branch arrow, whose click would toggle the project by itself.
    const QPoint at(rect.left() + 4, rect.center().y());
    ASSERT_TRUE(e->Tree()->viewport()->rect().contains(at));
    // A double click as the window system delivers it: a click, then the second press as a double click.
    QWidget* port = e->Tree()->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), port->mapToGlobal(QPointF(at)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &second);
    EXPECT_EQ(project->isExpanded(), c.expandedAfter);
    EXPECT_EQ(opened_.size(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplorerDoubleClick,
                         ::testing::Values(DoubleClickCase{"CollapsedProjectExpands", false, false, true, 0},
                                           DoubleClickCase{"ExpandedProjectCollapses", false, true, false, 0},
                                           DoubleClickCase{"CategoryOpensItsPage", true, true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The table copy of the marked project writes "<f>.FPT" beside "<f>.PED": a memo of that name
// (an unrelated table's) is replaced only after the question, which names it.
struct MemoCase {
    const char* name;
    int answer;  // to the question
    bool replaced;
};

void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }

class ExplorerExportMemo : public ExplorerTest, public ::testing::WithParamInterface<MemoCase> {};

// The copy consists of two files, EIN.PED and EIN.FPT. Only the second exists beforehand, so a
// check of the chosen name alone would miss it and overwrite a memo that belongs to another table.
TEST_P(ExplorerExportMemo, AForeignMemoBesideTheTargetIsAskedAbout) {
    const MemoCase& c = GetParam();
    addProject(1000, QStringLiteral("Bahnhof"));
    PROJEKTEXPLORER* e = openExplorer();
    ASSERT_NE(e, nullptr);
    e->Tree()->setCurrentItem(projectItemOf(e, 1000)->child(0));
    const QString dir = testing_env::freshDir(QStringLiteral("copy"));
    const QByteArray foreign("das Memo einer anderen Tabelle");
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/EIN.FPT"), foreign));
    const QString copy = platform::fs::windowsPath(dir) + QStringLiteral("\\EIN.PED");
    ModalScript script;
    script.push(ModalAnswer::file(copy, 1));
    // The first button answers the question about the memo. The OK after it is for the message
    // that closes a successful export.
    script.pushButton(c.answer);
    script.pushButton(IDOK);
    e->EXPORTCURRENTPROJECT();
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") +
                                 platform::fs::windowsPath(dir) +
                                 QStringLiteral("\\EIN.FPT.\r\nSoll die vorhandene Datei ersetzt werden?"));
    QFile memo(dir + QStringLiteral("/EIN.FPT"));
    ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
    EXPECT_EQ(memo.readAll() != foreign, c.replaced);
    // The table file may appear only together with the new memo. After No or Cancel neither has
    // been written, so no table is left beside a memo that does not belong to it.
    EXPECT_EQ(QFileInfo::exists(dir + QStringLiteral("/EIN.PED")), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplorerExportMemo,
                         ::testing::Values(MemoCase{"YesReplacesIt", IDYES, true}, MemoCase{"NoKeepsIt", IDNO, false},
                                           MemoCase{"CancelKeepsIt", platform::gui::IDCANCEL, false}),
                         [](const auto& info) { return std::string(info.param.name); });
