/*
 * Drives the catalogue window through its public calls, its child controls and real key or mouse
 * events, then checks the table position, the tree, the state object and the shell around it. A
 * fixture builds a small table on disk and swaps two pages and the command set for recording
 * doubles, so a test can read which record a page loaded and which command ran. The registrations
 * are global to the process, so the fixture puts them back after each case. A second fixture keeps
 * the program's own pages and checks the layout inside a shell of realistic size. Timer work is
 * run by calling the tick directly, and modal boxes are answered by a script set up beforehand.
 */
#include "app/catalogue/wdta_obj_verw.h"

#include "app/catalogue/catalogue_window_test_support.h"
#include "app/core/common/catalogue_icons.h"

#include "app/core/common/program_log.h"
#include "app/core/help/help_viewer.h"
#include "app/core/help/help_viewer_window.h"
#include "app/core/help/program_help.h"
#include "app/core/shell/shell_geometry.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "lib/wdlg_auswahl.h"
#include "platform/com/automation_object.h"
#include "platform/com/local_server.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/status_bar.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cstdio>

using namespace marovelion;
using namespace marovelion::catalogue_testing;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

namespace {

// The commands' double: answers the save question as told and records what ran.
struct CommandLog {
    // In order of arrival. Selecting a node also adds a SAVERECORD entry, so tests clear the list,
    // filter it or look at its tail before comparing.
    QStringList calls;
    bool saveAnswer = true;
    int lineTypeReads = 0;
    // What the save question's loop serves meanwhile (a client's call that closes the window).
    std::function<void()> duringSave;
};

// The window owns this object while the log belongs to the fixture, so the recorded calls can
// still be read after the window and its commands are gone.
class RecordingCommands : public CatalogueWindowCommands {
public:
    explicit RecordingCommands(CommandLog& log) : log_(log) {}
    bool SAVERECORD(wdtaObjVerw&) override {
        log_.calls << QStringLiteral("SAVERECORD");
        // The window's close frees its commands (this double too): the log is read through the stack.
        CommandLog& log = log_;
        // From here on this object may already be destroyed, so no member may be touched. The
        // answer is read after the hook has run, which lets the hook change it.
        if (log.duringSave) log.duringSave();
        return log.saveAnswer;
    }
    void PBNEU(wdtaObjVerw&) override { log_.calls << QStringLiteral("PBNEU"); }
    void PBCOPY(wdtaObjVerw&) override { log_.calls << QStringLiteral("PBCOPY"); }
    void PBLOESCHEN(wdtaObjVerw&) override { log_.calls << QStringLiteral("PBLOESCHEN"); }
    // The current code is recorded with the call, so a test sees which record would be drawn, for
    // example "PBDRAW 02010".
    void PBDRAW(wdtaObjVerw& w) override { log_.calls << QStringLiteral("PBDRAW ") + w.Table().CurrentCode(); }
    void PBEXPORT(wdtaObjVerw&) override { log_.calls << QStringLiteral("PBEXPORT"); }
    void PBIMPORT(wdtaObjVerw&) override { log_.calls << QStringLiteral("PBIMPORT"); }
    // The path entries come back joined by '+' inside the answer, so the resulting line type list
    // proves which entries reached the command: a and b give "Linien von a+b".
    QStringList READLINETYPES(wdtaObjVerw&, const QStringList& path) override {
        ++log_.lineTypeReads;
        return {QStringLiteral("continuous"), QStringLiteral("Linien von ") + path.join(u'+')};
    }

private:
    CommandLog& log_;
};

// Columns are CODE_NR, TYPUS, FLAECHE and MODE. The 17 rows are deliberately not in code order:
// "0100" is the ninth record but the second code, so a test can tell index order from record
// order. Tests depend on the row count and on single codes, so a new row changes the expected load
// messages and list positions.
const QStringList kRows = {
    "00010|vor allen Überschriften|1|HA_FL",
    "01000|Art der baulichen Nutzung||",
    "01100|Bauflächen||",
    "01110|Wohnbauflächen|1|HF_HF",
    "011101|Kleinsiedlung|1|RS_PS",
    "01120|gemischte Bauflächen|2|MARKI6",
    "02000|Maß der baulichen Nutzung||",
    "02010|Geschossflächenzahl|3|PUNKT",
    "0100|vier Zeichen|2|MARKI9",
    "05010|Gemeinbedarf|1|FL_FL",
    "20010|Marovelion|1|FL_FL",
    "30010|Haus|3|PUNKT",
    "44010|Mensch|3|PUNKT",
    "47010|Planzeichen|3|PUNKT",
    "25010|ohne Gruppe|1|FL_FL",
    "ABCDEF|ohne Vorfahren|2|MARKI",
    "X1|Buchstabe|2|MARKI",
};

// Each case gets its own data directory, shell and window. The window is not created in SetUp, so
// a test can replace the data or the registrations before it calls open().
class CatalogueWindow : public ::testing::Test {
protected:
    void SetUp() override { makeData(kRows); }
    void TearDown() override {
        // The window must go first. Its commands hold a reference to log, which is declared after
        // window and would therefore be destroyed before it if the destructors did the work.
        window.reset();
        // The registered functions capture this fixture, so none of them may stay behind when it
        // is destroyed.
        setCatalogueWindowCommands({});
        // The program's own pages again for the next case.
        if (replacedPages) {
            setCataloguePageFactory(QStringLiteral("ART"), builtArt);
            setCataloguePageFactory(QStringLiteral("SBL"), builtSbl);
        }
        // An empty value means that open() never ran or found no factory, and then there is
        // nothing to put back.
        if (builtDarstellung) setCataloguePageFactory(QStringLiteral("DARSTELLUNG"), builtDarstellung);
        wdtaObjVerw::setSupportPathReader({});
        CloseProgramLog();
    }

    // May be called again by a test to replace the rows from SetUp, but only before the window is
    // opened. A failed ASSERT leaves just this helper, so a test calling it directly goes on with
    // its next line.
    void makeData(const QStringList& rows) {
        ASSERT_TRUE(data.create().ok());
        ASSERT_TRUE(data.buildTables({catalogueSource(QStringLiteral("KVNT0000"),
                                                      QStringLiteral("CODE_NR|TYPUS|FLAECHE|MODE"), rows)},
                                     {QStringLiteral("OBJPROF")})
                        .ok());
    }

    // Pages ART and SBL are recording doubles, the commands a recording double.
    void open(const QString& tab = {}) {
        // Registering returns the factory that was there before, which is kept so that TearDown
        // can restore it.
        CataloguePageFactory art0 =
            setCataloguePageFactory(QStringLiteral("ART"), [this](CataloguePageHost& h, QWidget* p) {
                // The page is created with the parent it is given and goes with its window. The
                // pointer kept here is for looking only, and it moves to the new page whenever a
                // window is opened again.
                art = new RecordingPage(h, p);
                return art;
            });
        CataloguePageFactory sbl0 =
            setCataloguePageFactory(QStringLiteral("SBL"), [this](CataloguePageHost& h, QWidget* p) {
                sbl = new RecordingPage(h, p);
                return sbl;
            });
        // Only the first open() of a case sees the program's own factories. A later one gets back
        // the doubles, and storing those would make TearDown restore functions that point at a
        // dead fixture.
        if (!replacedPages) {
            builtArt = std::move(art0);
            builtSbl = std::move(sbl0);
            replacedPages = true;
        }
        // The second tab stands for a page without a factory, whether or not its page is built.
        if (!builtDarstellung) builtDarstellung = setCataloguePageFactory(QStringLiteral("DARSTELLUNG"), {});
        setCatalogueWindowCommands([this] { return std::make_unique<RecordingCommands>(log); });
        // The value is read when the window asks, not when the reader is registered, so a test can
        // change supportPath between two windows.
        wdtaObjVerw::setSupportPathReader([this]() -> std::optional<QString> {
            ++supportReads;
            return supportPath;
        });
        // On a second open() the new window is built completely before the old one is destroyed,
        // so for a moment both exist over the same table.
        window = std::make_unique<wdtaObjVerw>(&shell, QString(), tab);
        window->resize(900, 600);
    }

    QTreeWidgetItem* node(const QString& name) const { return window->TVFESTSETZ()->GetItem(name); }
    QString parentOf(const QString& name) const {
        QTreeWidgetItem* n = node(name);
        if (!n) return QStringLiteral("<none>");
        return n->parent() ? platform::gui::TreeView::ItemName(n->parent()) : QString();
    }
    // Goes through the tree's current item, so the window reacts as to a user's choice, the save
    // question included.
    void select(const QString& name) { window->TVFESTSETZ()->setCurrentItem(node(name)); }

    marovelion::testing::DataDirFixture data;
    MYSHELLWINDOW shell;
    // Owned here unless a test releases it. Tests that let the window close itself must call
    // release() first, otherwise it would be deleted twice.
    std::unique_ptr<wdtaObjVerw> window;
    // Belongs to the open window and dangles once that window is reset.
    RecordingPage* art = nullptr;
    RecordingPage* sbl = nullptr;
    // Tells TearDown that builtArt and builtSbl hold the program's factories, and keeps a repeated
    // open() from overwriting them.
    bool replacedPages = false;
    CataloguePageFactory builtArt;
    CataloguePageFactory builtSbl;
    CataloguePageFactory builtDarstellung;
    CommandLog log;
    int supportReads = 0;
    // Entries are separated by semicolons, so this default yields two. No value at all stands for
    // a path that could not be read.
    std::optional<QString> supportPath = QStringLiteral("Z:\\KV\\SYS;Z:\\KV\\GFK");
};

TEST_F(CatalogueWindow, OpensWithItsCaptionPagesAndTheDefaultTab) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Objektverwaltung [Standard]"));
    EXPECT_FALSE(window->State().BUSY());
    ASSERT_EQ(window->PageCount(), 11);
    MyTabControl* tabs = window->TABCONTROL();
    ASSERT_EQ(tabs->count(), 11);
    ASSERT_EQ(tabs->ATABS().size(), 11);
    // Pages are numbered from 1, while the tab control and its lists count from 0, hence the i - 1
    // throughout.
    for (int i = 1; i <= 11; ++i) {
        const CatalogueTab& t = catalogueTabs()[std::size_t(i - 1)];
        SCOPED_TRACE(t.symbol);
        EXPECT_EQ(tabs->tabText(i - 1), QString::fromUtf8(t.caption));
        EXPECT_EQ(tabs->tabToolTip(i - 1), QString::fromUtf8(t.tip));
        EXPECT_EQ(tabs->ANAMESYM()[i - 1], QString::fromLatin1(t.symbol));
        EXPECT_EQ(tabs->ATABS()[i - 1].data(), window->Page(i));
        // Only the page of the current tab is bound.
        EXPECT_EQ(window->Page(i)->IsBound(), i == 1);
    }
    EXPECT_EQ(window->Page(1), art);
    EXPECT_EQ(art->Server(), window->TableSource());
    // open() took the factory of the second tab away, so the window has to fill that place with a
    // placeholder named after the tab's symbol.
    EXPECT_NE(qobject_cast<PlaceholderPage*>(window->Page(2)), nullptr);
    EXPECT_EQ(window->Page(2)->objectName(), QStringLiteral("PlaceholderPage_DARSTELLUNG"));
    EXPECT_EQ(window->State().CURRENTTAB(), 1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The window is not shown in this test, so isVisible() would be false for every control.
    // isHidden() tells whether the control itself was hidden.
    EXPECT_TRUE(window->findChild<QPushButton*>("PBHELP")->isHidden()) << "\"Hilfe...\" is never visible";
    EXPECT_FALSE(window->findChild<QPushButton*>("PBTOPOBASE")->isHidden());
    EXPECT_FALSE(window->findChild<QLineEdit*>("CODE_NR")->isEnabled());
    EXPECT_EQ(shell.ShellStatusBar()->Message(), QStringLiteral("Ich habe 17 Objekte geladen!"));
    EXPECT_FALSE(shell.SHELLPROGBAR()->isVisible());
    EXPECT_TRUE(window->TimerActive());
    EXPECT_EQ(window->TimerInterval(), 1000);
    // The first record is current, and the bound page loaded it.
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("00010"));
    ASSERT_FALSE(art->loadedCodes.empty());
    EXPECT_EQ(art->loadedCodes.back(), QStringLiteral("00010"));
    // The page exists but is not bound, and an unbound page must not load the record.
    EXPECT_TRUE(sbl->loadedCodes.empty());
    EXPECT_EQ(window->findChild<QLineEdit*>("TYPUS")->text().trimmed(), QStringLiteral("vor allen Überschriften"));
}

TEST_F(CatalogueWindow, TheFormHoldsItsControlsByIdTextAndToolTip) {
    open();
    struct Control {
        const char* name;
        int id;
        const char* text;
        const char* tip;
    };
    // The ids are compared with the property kvControlId that the window sets on each control. The
    // & in a text marks the keyboard shortcut and is part of the expected string.
    const Control controls[] = {
        {"TVFESTSETZ", 100, "", "Liste aller Festsetzungsmöglichkeiten"},
        {"PBNEU", 101, "Neu...", ""},
        {"PBLOESCHEN", 102, "Löschen", ""},
        {"PBDRAW", 103, "&Zeichnen", ""},
        {"TXTCODENR", 104, "Schlüsselnummer:", ""},
        {"CODE_NR", 105, "", ""},
        {"PBSUCHEN", 106, "...", "Schlüsselnummer suchen..."},
        {"PBZURUECK", 107, "< &Vorherige", ""},
        {"PBVOR", 108, "&Nächste >", ""},
        {"TXTTYPUS", 109, "Festsetzung:", ""},
        {"TYPUS", 110, "", ""},
        {"PBSUCHENAME", 111, "...", "Beschreibung suchen..."},
        {"TABOBJVERW", 112, "", ""},
        {"PBSAVE", 113, "Übernehmen", "Änderungen speichern"},
        {"PBABBRUCH", 114, "&Beenden", ""},
        {"PBCOPY", 115, "Kopieren...", ""},
        {"PBTOPOBASE", 116, "Topobase", "Erzeugt Darstellungsmodelle für die Topobase"},
        {"PBCHANGECODE", 117, "Ändern...", ""},
        {"PBHELP", 118, "Hilfe...", ""},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        // The window's own control, not a page's of the same name.
        QWidget* w = nullptr;
        for (QWidget* child :
             window->Surface()->findChildren<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly))
            w = child;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->property("kvControlId").toInt(), c.id);
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tip));
        // Only buttons and labels have a text to compare. For edits, the tree and the tab control
        // the text column stays empty and is not looked at.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), QString::fromUtf8(c.text));
        }
    }
    // Along the bottom from left to right, the help button first (hidden).
    QStringList order;
    // A button counts as part of the bottom row when its top lies below the tree's bottom edge.
    // This leaves out the small search buttons and PBCHANGECODE. Geometry is read whether or not a
    // button is visible, so the hidden PBHELP takes part.
    QList<QPushButton*> bottom;
    for (QPushButton* b : window->Surface()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->y() > window->TVFESTSETZ()->geometry().bottom()) bottom << b;
    // Children come in the order they were added, so they are sorted by x to compare what stands
    // on the screen from left to right.
    std::sort(bottom.begin(), bottom.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    for (QPushButton* b : bottom) order << b->objectName();
    EXPECT_EQ(order, (QStringList{"PBHELP", "PBTOPOBASE", "PBCOPY", "PBNEU", "PBLOESCHEN", "PBDRAW", "PBZURUECK",
                                  "PBVOR", "PBSAVE", "PBABBRUCH"}));
}

TEST_F(CatalogueWindow, WithoutRegisteredCommandsMovesGoOnAndBeendenCloses) {
    // This first window only gets the page doubles registered. It is dropped again, and the next
    // one is built after the commands have been removed.
    open();
    setCatalogueWindowCommands({});
    window.reset();
    // A plain pointer, because closing the window through its button deletes it. The QPointer
    // shows when that has happened.
    wdtaObjVerw* w = new wdtaObjVerw(&shell);
    QPointer<wdtaObjVerw> alive(w);
    auto* sub = shell.AddChild(w);
    sub->show();
    EXPECT_EQ(w->State().LINETYPES(), QStringList{QStringLiteral("continuous")});
    EXPECT_TRUE(w->SAVERECORD());
    w->PBVOR();
    // "0100" follows "00010" in code order, although "01000" is the next record in the table.
    EXPECT_EQ(w->Table().CurrentCode(), QStringLiteral("0100"));
    QTest::mouseClick(w->findChild<QPushButton*>("PBABBRUCH"), Qt::LeftButton);
    // The window is deleted through a deferred delete event, and no event loop runs here to
    // deliver it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(CatalogueWindow, OpensOnTheTabItIsAskedFor) {
    struct Case {
        const char* tab;
        int current;
    };
    // The symbol is found in either case, and an empty or unknown name falls back to the first
    // tab.
    const Case cases[] = {{"SBL", 4}, {"sbl", 4}, {"LAYER", 10}, {"", 1}, {"KEINE", 1}};
    for (const Case& c : cases) {
        open(QString::fromLatin1(c.tab));
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(window->State().CURRENTTAB(), c.current);
        EXPECT_EQ(window->TABCONTROL()->currentIndex(), c.current - 1);
        for (int i = 1; i <= 11; ++i) EXPECT_EQ(window->Page(i)->IsBound(), i == c.current) << i;
    }
    open(QStringLiteral("SBL"));
    // Comparing the whole list also proves that the page loaded the record exactly once while
    // opening.
    EXPECT_EQ(sbl->loadedCodes, std::vector<QString>{QStringLiteral("00010")});
    EXPECT_TRUE(art->loadedCodes.empty());
}

// Changing the tab releases the old page, binds the new one and loads the current record into it
// at once, without waiting for a move in the table.
TEST_F(CatalogueWindow, SelectingATabRebindsAndReloads) {
    open();
    art->loadedCodes.clear();
    window->TABCONTROL()->setCurrentIndex(3);
    EXPECT_EQ(window->State().CURRENTTAB(), 4);
    EXPECT_FALSE(art->IsBound());
    EXPECT_TRUE(sbl->IsBound());
    EXPECT_EQ(sbl->loadedCodes, std::vector<QString>{QStringLiteral("00010")});
    select(QStringLiteral("02010"));
    EXPECT_EQ(sbl->loadedCodes.back(), QStringLiteral("02010"));
    EXPECT_TRUE(art->loadedCodes.empty());  // an unbound page reads nothing
}

TEST_F(CatalogueWindow, TheTreeFollowsTheCodeGrammar) {
    open();
    struct Case {
        const char* code;
        const char* parent;  // "" at the top level
    };
    // Trailing zeros mark the level: 01110 hangs below 01100, that below 01000, and that below the
    // root. The sixth digit of 011101 puts it below 01110. The four characters of "0100" make no
    // group, so it goes straight below the root, and ABCDEF finds no ancestor and stands beside
    // the root.
    const Case cases[] = {
        {"KVNTROOT", ""},   {"00010", "KVNTROOT"}, {"01000", "KVNTROOT"}, {"01100", "01000"},
        {"01110", "01100"}, {"011101", "01110"},   {"01120", "01100"},    {"02000", "KVNTROOT"},
        {"02010", "02000"}, {"0100", "KVNTROOT"},  {"ABCDEF", ""},        {"X1", "02000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parentOf(QString::fromLatin1(c.code)), QString::fromLatin1(c.parent)) << c.code;
    QTreeWidgetItem* root = node(QStringLiteral("KVNTROOT"));
    EXPECT_EQ(root->text(0), QStringLiteral("Festsetzungen"));
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(node(QStringLiteral("01000"))->isExpanded());
    EXPECT_EQ(node(QStringLiteral("01110"))->text(0), QStringLiteral("01110 Wohnbauflächen"));
    EXPECT_FALSE(node(QStringLiteral("01110"))->font(0).bold());
}

// No window is needed, since the image number is worked out from the code alone. For the groups
// 01, 05 and 15 it is the group plus one (2, 6 and 16). Groups without an icon of their own, such
// as 00, 25 and 46, get number 25.
TEST_F(CatalogueWindow, NodesShowTheIconOfTheirGroup) {
    struct Case {
        const char* code;
        int image;
        const char* icon;
    };
    const Case cases[] = {
        {"05010", 6, "ICOPLANZV05"},     {"01110", 2, "ICOPLANZV01"},     {"20010", 17, "ICOMAROV"},
        {"30010", 18, "ICOHAUS"},        {"44010", 23, "ICOMENSCH"},      {"47010", 26, "ICOPLANZVUDEF"},
        {"25010", 25, "ICOWENDEANLAGE"}, {"00010", 25, "ICOWENDEANLAGE"}, {"ABCDEF", 25, "ICOWENDEANLAGE"},
        {"15013", 16, "ICOPLANZV15"},    {"40010", 19, "ICOBAUM"},        {"46010", 25, "ICOWENDEANLAGE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wdtaObjVerw::groupImage(QString::fromLatin1(c.code)), c.image) << c.code;
        // Image numbers start at 1 and the name list at 0. Both must keep the same order, or a
        // node would show the icon of another group.
        EXPECT_EQ(treeIconNames().at(c.image - 1), QString::fromLatin1(c.icon)) << c.code;
    }
    EXPECT_EQ(wdtaObjVerw::groupImage(QStringLiteral("99010")), 26);  // past the list: the last icon
    EXPECT_EQ(treeIconNames().size(), 26);
    EXPECT_EQ(treeIconNames().front(), QStringLiteral("ICOFS2"));
}

// The status bar counts the designations loaded, not a record marked deleted, says so after every
// filling of the tree, and stops saying it when the window is gone.
TEST_F(CatalogueWindow, TheStatusBarCountsWhatWasLoadedAndForgetsItWithTheWindow) {
    platform::xbase::Table::setHideDeleted(true);  // as the start-up sets it
    {
        // The inner block closes this access to the table and gives its lock back before the
        // window opens the same file.
        auto t = platform::xbase::Table::open(data.dataDir() + QStringLiteral("/KVNT0000.DBF"));
        ASSERT_TRUE(t.ok()) << qPrintable(t.message());
        ASSERT_TRUE((*t)->goTop().ok());
        ASSERT_TRUE((*t)->lockRecord().value());
        ASSERT_TRUE((*t)->deleteRecord().ok());
        ASSERT_TRUE((*t)->unlockAll().ok());
    }
    open();
    // The table still holds 17 records physically, and one of them is marked deleted.
    EXPECT_EQ(shell.ShellStatusBar()->Message(), QStringLiteral("Ich habe 16 Objekte geladen!"));
    // Another text is put in place first, so the next check can only pass if INITDATA writes the
    // message again.
    shell.ShellStatusBar()->SetMessage(QStringLiteral("Ich lade die Objekte"));
    window->INITDATA();
    EXPECT_EQ(shell.ShellStatusBar()->Message(), QStringLiteral("Ich habe 16 Objekte geladen!"));
    window->close();
    EXPECT_EQ(shell.ShellStatusBar()->Message(), QString());
    // The setting is global to the process and would otherwise hide deleted records in the cases
    // that follow.
    platform::xbase::Table::setHideDeleted(false);
}

TEST_F(CatalogueWindow, AnEmptyCatalogueHasTheRootAlone) {
    // Replaces the rows that SetUp wrote. With no record to stand on, the state takes the value
    // 99, the same as on the root node.
    makeData({});
    open();
    ASSERT_EQ(window->TVFESTSETZ()->topLevelItemCount(), 1);
    EXPECT_EQ(node(QStringLiteral("KVNTROOT"))->childCount(), 0);
    EXPECT_TRUE(node(QStringLiteral("KVNTROOT"))->isExpanded());
    EXPECT_EQ(shell.ShellStatusBar()->Message(), QStringLiteral("Ich habe 0 Objekte geladen!"));
    EXPECT_EQ(window->State().NTOPO(), 99u);
}

// The opener shows the reason of a window that came up without its table (gone, locked or
// damaged since the opener looked) and destroys it.
TEST_F(CatalogueWindow, AWindowWhoseTableCannotBeOpenedHasItsReason) {
    // The intact case comes first, to show that the failure below is caused by the missing files
    // and not by the fixture.
    open();
    EXPECT_TRUE(window->Started()) << window->Started().message().toStdString();
    window.reset();
    const QDir dir(data.dataDir());
    // The file system may tell upper from lower case, so both spellings of the table and its
    // companion files are collected.
    const QStringList files = dir.entryList({QStringLiteral("KVNT0000.*")}, QDir::Files | QDir::CaseSensitive) +
                              dir.entryList({QStringLiteral("kvnt0000.*")}, QDir::Files | QDir::CaseSensitive);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) ASSERT_TRUE(QFile::remove(dir.filePath(f)));
    open();
    EXPECT_FALSE(window->Started());
    EXPECT_FALSE(window->Started().message().isEmpty());
}

TEST_F(CatalogueWindow, SelectingANodeMovesTheTableAndTheStateFollows) {
    open();
    struct Case {
        const char* code;
        unsigned ntopo;
        bool draw;
    };
    // NTOPO follows the FLAECHE column, but an empty column is not enough to rule out drawing:
    // 01000 and 01100 are both empty, yet the main group gives 99 with drawing off and the
    // subgroup gives 0 with drawing on. The root has no record and gives 99 as well.
    const Case cases[] = {
        {"01110", 1, true}, {"01000", 99, false}, {"02010", 3, true}, {"01100", 0, true}, {"KVNTROOT", 99, false},
    };
    for (const Case& c : cases) {
        select(QString::fromLatin1(c.code));
        SCOPED_TRACE(c.code);
        const bool root = QLatin1String(c.code) == QLatin1String("KVNTROOT");
        // The root stands for no record, and the window shows this by moving the table past its
        // end.
        EXPECT_EQ(window->Table().EoF(), root);
        if (!root) {
            EXPECT_EQ(window->Table().CurrentCode(), QString::fromLatin1(c.code));
        }
        EXPECT_EQ(window->State().NTOPO(), c.ntopo);
        EXPECT_EQ(window->PBDRAWButton()->isEnabled(), c.draw);
        EXPECT_EQ(window->CurrentTreeItem(), node(QString::fromLatin1(c.code)));
    }
    select(QStringLiteral("01110"));
    EXPECT_TRUE(window->State().LSWSCHRAFF());
    EXPECT_TRUE(window->State().LFARBSCHRAFF());
    ASSERT_FALSE(art->codes.empty());
    EXPECT_EQ(art->codes.back(), 3);
    EXPECT_EQ(art->loadedCodes.back(), QStringLiteral("01110"));
}

// The tree has already moved its current item when the question is asked, so after a refusal the
// window must put the old node back without touching the table.
TEST_F(CatalogueWindow, ARefusedSaveQuestionKeepsTheOldNodeAndRecord) {
    open();
    select(QStringLiteral("01110"));
    log.saveAnswer = false;
    log.calls.clear();
    select(QStringLiteral("02010"));
    // One entry only: putting the old node back must not ask the question a second time.
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("SAVERECORD")});
    EXPECT_EQ(window->TVFESTSETZ()->currentItem(), node(QStringLiteral("01110")));
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("01110"));
    window->PBVOR();
    window->PBZURUECK();
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("01110"));
}

// A node chosen by the user's key asks the save question, whose loop may serve the window's
// close: the tree is then inside its own signal, and Qt's code of the tree after the signal must
// find it still there. It goes afterwards.
TEST_F(CatalogueWindow, TheTreeOutlivesItsSignalWhenTheSaveQuestionClosesTheWindow) {
    open();
    select(QStringLiteral("01110"));
    window->show();
    QTreeWidget* tree = window->TVFESTSETZ();
    tree->setFocus();
    const QPointer<QTreeWidget> seen(tree);
    bool aliveInTheQuestion = false;
    log.calls.clear();
    // Stands in for a client's call served while the question is open. The check at the top makes
    // a second question harmless after the window has gone.
    log.duringSave = [&] {
        if (!window) return;
        // This also destroys the commands double whose SAVERECORD is running at this moment, which
        // is why that method keeps the log on its own stack.
        window.reset();
        log.saveAnswer = false;  // as the question answers when its window went
        aliveInTheQuestion = !seen.isNull();
    };
    // A real key is sent, not setCurrentItem(), so that Qt's key handling of the tree is on the
    // call stack while the window is destroyed.
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("SAVERECORD")});
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(aliveInTheQuestion) << "the tree went with its window inside its own signal";
    // Delivers the postponed deletion. Only after this may the tree be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()) << "the tree outlived its window";
}

TEST_F(CatalogueWindow, SteppingWrapsAround) {
    open();
    // Moves the table directly and leaves the tree where it was. The steps that follow must bring
    // both to the same record again.
    window->Table().GoBottom();
    const QString last = window->Table().CurrentCode();
    window->PBVOR();
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("00010"));
    EXPECT_EQ(window->TVFESTSETZ()->currentItem(), node(QStringLiteral("00010")));
    window->PBZURUECK();
    EXPECT_EQ(window->Table().CurrentCode(), last);
    EXPECT_EQ(window->TVFESTSETZ()->currentItem(), node(last));
    window->PBZURUECK();
    EXPECT_NE(window->Table().CurrentCode(), last);
    window->PBVOR();
    EXPECT_EQ(window->Table().CurrentCode(), last);
}

// Opening for a given code moves to it or, if no record has exactly that code, to the first one.
// The window counts as opened for a designation in both cases. An empty code is ignored and leaves
// that mark unset.
TEST_F(CatalogueWindow, SelectObjectComparesWholeCodes) {
    open();
    struct Case {
        const char* code;
        const char* at;
        bool flagged;
    };
    const Case cases[] = {
        {"02010", "02010", true},  // found
        {"0201", "00010", true},   // a prefix of 02010 is no code of its own: the first designation
        {"99999", "00010", true},  // missing: the first designation
        {"", "00010", false},      // nothing happens
    };
    for (const Case& c : cases) {
        // A new window for each row, because OpenedForDesignation() would otherwise keep its value
        // from the row before.
        open();
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(window->SELECTOBJECT(QString::fromLatin1(c.code)).ok());
        EXPECT_EQ(window->Table().CurrentCode(), QString::fromLatin1(c.at));
        EXPECT_EQ(window->OpenedForDesignation(), c.flagged);
        if (c.flagged) {
            EXPECT_EQ(window->TVFESTSETZ()->currentItem(), node(QString::fromLatin1(c.at)));
            EXPECT_EQ(art->loadedCodes.back(), QString::fromLatin1(c.at));
        }
    }
}

// Guards against a search that turns the wanted code into capitals: "AB010" would not match, and
// the window would fall back to 01000.
TEST_F(CatalogueWindow, ACodeStoredInLowerCaseIsFoundByItsExactText) {
    makeData({"01000|Gruppe||", "ab010|klein geschrieben|3|PUNKT"});
    open();
    EXPECT_TRUE(window->SELECTOBJECT(QStringLiteral("ab010")).ok());
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("ab010"));
    EXPECT_EQ(window->State().NTOPO(), 3u);
    EXPECT_EQ(window->TVFESTSETZ()->currentItem(), node(QStringLiteral("ab010")));
}

TEST_F(CatalogueWindow, TheSearchesListTheTableAndMoveToTheChosenRow) {
    ModalScript script;
    open();
    select(QStringLiteral("01110"));
    QStringList firstRows;
    // The handler has to be queued before PBSUCHEN is called, because that call returns only after
    // the dialog has been closed.
    script.pushDialog([&](QDialog* dlg) {
        auto* d = dynamic_cast<wdlgAuswahl*>(dlg);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Suche Korvalin Marovelion 5 Objekt"));
        for (int i = 0; i < 2; ++i) firstRows << d->List()->item(i)->text();
        d->List()->setCurrentRow(8);  // 02010 in code order
        QTest::mouseClick(dlg->findChild<QPushButton*>("PBOk"), Qt::LeftButton);
    });
    window->PBSUCHEN();
    // The second entry shows that the list follows the code index, since "0100" is the ninth
    // record of the table.
    EXPECT_EQ(firstRows, (QStringList{"00010 vor allen Überschriften", "0100 vier Zeichen"}));
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("02010"));
    EXPECT_EQ(window->TVFESTSETZ()->currentItem(), node(QStringLiteral("02010")));

    firstRows.clear();
    script.pushDialog([&](QDialog* dlg) {
        auto* d = dynamic_cast<wdlgAuswahl*>(dlg);
        firstRows << d->List()->item(0)->text();
        QTest::mouseClick(dlg->findChild<QPushButton*>("PBAbbruch"), Qt::LeftButton);
    });
    window->PBSUCHENAME();
    // The search by designation puts the text before the code, the other way round from the search
    // by code.
    EXPECT_EQ(firstRows, QStringList{"vor allen Überschriften 00010"});
    EXPECT_EQ(window->Table().CurrentCode(), QStringLiteral("02010"));  // cancelled: where it stood
    EXPECT_EQ(script.requests(ModalKind::Dialog).size(), 2u);
}

// A refused entry in the code or designation edit names the field by the caption the user
// reads beside it, not by the table's field name, and the record keeps what it held.
TEST_F(CatalogueWindow, ARefusedEntryNamesItsFieldByTheCaptionBesideTheEdit) {
    enum class Way { Typed, Pasted };
    // Two reasons for a refusal are tried on each field. The letter Ł has no place in the table's
    // character set, and the pasted texts are one character too long: 11 for a length of 10, and
    // 161 for 160. "Łódź" holds two such letters, and the box names the first.
    const struct {
        const char* site;
        const char* field;
        Way way;
        QString text;
        QString named;  // a part of the box
    } cases[] = {
        {"code typed", "CODE_NR", Way::Typed, QString::fromUtf16(u"0111\u0141"),
         QString::fromUtf16(u"\"\u0141\" kann im Feld \"Schlüsselnummer\" (Länge 10)")},
        {"code pasted", "CODE_NR", Way::Pasted, QStringLiteral("01110123456"),
         QString::fromUtf16(u"passt nicht in das Feld \"Schlüsselnummer\" (Länge 10)")},
        {"designation typed", "TYPUS", Way::Typed, QString::fromUtf16(u"\u0141ódź"),
         QString::fromUtf16(u"\"\u0141\" kann im Feld \"Festsetzung\" (Länge 160)")},
        {"designation pasted", "TYPUS", Way::Pasted, QString(161, u'x'),
         QStringLiteral("passt nicht in das Feld \"Festsetzung\" (Länge 160)")},
    };
    open();
    select(QStringLiteral("01110"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr);
        // The window keeps its code edit closed to typing; opened, it refuses as every bound edit.
        edit->setEnabled(true);
        const QString before = window->Table().FieldGet(QString::fromLatin1(c.field)).textValue().trimmed();
        // Created anew for each case, so the number of requests counts the boxes of this entry
        // alone.
        ModalScript script;
        if (c.way == Way::Typed) {
            // Set, not typed: the test library types only what a keyboard has.
            edit->setText(c.text);
            // setText() does not send textEdited, the signal Qt keeps for changes by the user, so
            // it is sent by hand to make the edit treat the text as typed.
            emit edit->textEdited(c.text);
        } else {
            edit->selectAll();
            QApplication::clipboard()->setText(c.text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(c.named)) << qPrintable(boxes[0].text);
        // The table's field name must not appear anywhere in the message.
        EXPECT_FALSE(boxes[0].text.contains(QString::fromLatin1(c.field))) << qPrintable(boxes[0].text);
        EXPECT_EQ(window->Table().FieldGet(QString::fromLatin1(c.field)).textValue().trimmed(), before);
        EXPECT_EQ(edit->text(), before);
    }
}

TEST_F(CatalogueWindow, ThePollEnablesSaveAndKeepsItUntilCleared) {
    open();
    select(QStringLiteral("01110"));
    QPushButton* save = window->PBSAVEButton();
    EXPECT_FALSE(save->isEnabled());
    QLineEdit* typus = window->findChild<QLineEdit*>("TYPUS");
    typus->setFocus();
    typus->selectAll();
    QTest::keyClicks(typus, "Wohnen");
    EXPECT_TRUE(window->Table().Changed());
    EXPECT_TRUE(window->TreeRebuild());
    // Runs the poll by hand, so the test need not wait for the timer's interval of 1000 ms.
    window->TimerTick();
    EXPECT_TRUE(save->isEnabled());
    window->Table().Refresh();  // the edit undone
    EXPECT_FALSE(window->Table().Changed());
    window->TimerTick();
    // The button stays on although the record is unchanged again. The poll only ever switches it
    // on by itself, and setModified(false) is needed to switch it off.
    EXPECT_TRUE(save->isEnabled());
    window->setModified(false);
    window->TimerTick();
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(CatalogueWindow, TabsTurnRedWhenAllControlsOfThePageAreDisabled) {
    open();
    select(QStringLiteral("01110"));  // an area: the doubles disable their controls
    window->TimerTick();
    // Image 1 is the red tab and image 2 the green one.
    EXPECT_EQ(window->TABCONTROL()->TabImage(QStringLiteral("ART")), 1);
    // The page SBL is not the current tab, so the colour must be worked out for unbound pages too.
    EXPECT_EQ(window->TABCONTROL()->TabImage(QStringLiteral("SBL")), 1);
    EXPECT_EQ(window->TABCONTROL()->TabImage(QStringLiteral("LAYER")), 2);  // a placeholder keeps green
    select(QStringLiteral("02010"));                                        // a point
    window->TimerTick();
    EXPECT_EQ(window->TABCONTROL()->TabImage(QStringLiteral("ART")), 2);
    EXPECT_EQ(window->TABCONTROL()->TabImage(QStringLiteral("SBL")), 2);
    EXPECT_TRUE(sbl->point->isEnabled());
    // Every page hears 9999, bound or not.
    EXPECT_EQ(std::count(sbl->codes.begin(), sbl->codes.end(), 9999),
              std::count(art->codes.begin(), art->codes.end(), 9999));
}

// A page's check may run code that leads back to the poll. The inner calls have to return without
// doing anything, so that one tick counts as one poll however deep the calls go.
TEST_F(CatalogueWindow, ThePollNeverRunsInsideItselfNorUnderAModalDialog) {
    open();
    const int before = window->PollCount();
    art->duringCheck = [this] {
        window->TimerTick();
        window->CHKPBSAVE();
    };
    window->TimerTick();
    EXPECT_EQ(window->PollCount(), before + 1);
    // The hook is removed, so the ticks below test the modal lock alone.
    art->duringCheck = {};
    {
        wdtaObjVerw::ModalScope modal(*window);
        window->TimerTick();
        EXPECT_EQ(window->PollCount(), before + 1);
    }
    // Leaving the scope lifts the lock, and the next tick polls again.
    window->TimerTick();
    EXPECT_EQ(window->PollCount(), before + 2);
}

// Path and line types are fetched while the window opens and then kept. Moving through records,
// changing tabs and polling must not fetch them again, and a path changed later is seen by the
// next window only.
TEST_F(CatalogueWindow, TheSupportPathIsReadOncePerWindow) {
    open();
    EXPECT_EQ(supportReads, 1);
    EXPECT_EQ(log.lineTypeReads, 1);
    EXPECT_EQ(window->State().SUPPORTPATH(), (QStringList{"Z:\\KV\\SYS", "Z:\\KV\\GFK"}));
    EXPECT_EQ(window->State().LINETYPES(), (QStringList{"continuous", "Linien von Z:\\KV\\SYS+Z:\\KV\\GFK"}));
    for (int i = 0; i < 5; ++i) {
        window->PBVOR();
        window->TABCONTROL()->setCurrentIndex(i);
        window->TimerTick();
    }
    supportPath = QStringLiteral("Z:\\ANDERS");
    EXPECT_EQ(supportReads, 1);
    // Still the two entries read at the opening, not the single new one.
    EXPECT_EQ(window->State().SUPPORTPATH().size(), 2);
    supportPath.reset();  // AutoCAD not reachable: one empty entry
    open();
    EXPECT_EQ(window->State().SUPPORTPATH(), QStringList{QString()});
}

TEST_F(CatalogueWindow, TheContextMenuRunsTheCommands) {
    open();
    select(QStringLiteral("02010"));
    QMenu* menu = window->ContextMenu();
    QStringList texts;
    QList<int> ids;
    // Texts and ids are collected and each command is run in the same pass, so the order of the
    // log must match the order of the menu.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            texts << QStringLiteral("-");
            continue;
        }
        texts << a->text();
        ids << a->data().toInt();
        a->trigger();
    }
    EXPECT_EQ(texts, (QStringList{"&Kopieren...", "&Löschen...", "&Zeichnen...", "-", "&Exportieren", "&Importieren",
                                  "-", "&Neu..."}));
    // The numbers leave out 20034 and 20037, at the places where the two separators stand.
    EXPECT_EQ(ids, (QList<int>{20031, 20032, 20033, 20035, 20036, 20038}));
    // Only the last six calls are compared, since selecting the node has already put the save
    // question into the log.
    EXPECT_EQ(log.calls.mid(log.calls.size() - 6),
              (QStringList{"PBCOPY", "PBLOESCHEN", "PBDRAW 02010", "PBEXPORT", "PBIMPORT", "PBNEU"}));
}

// F1 opens the catalogue's help "marov5.chm" of SYS in the program's help window: at the topic
// "treeview_objektverwaltung" while the tree has the focus, else at its first page.
TEST_F(CatalogueWindow, FOneOpensTheCataloguesHelpAtTheTreesTopic) {
    const QString sys = data.root() + QStringLiteral("/SYS");
    const QString from = testing_env::sourceDir() + QStringLiteral("/data/help/marov5");
    ASSERT_TRUE(QDir().mkpath(sys + QStringLiteral("/marov5")));
    for (const QString& file : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + file, sys + QStringLiteral("/marov5/") + file));
    // Restores the global path and observer and removes help windows even when a failed ASSERT
    // leaves the test early. It takes the old path when it is created, so it must stand before the
    // assignment to gcSYSPath.
    struct Back {
        QString sys = gcSYSPath;
        ~Back() {
            gcSYSPath = sys;
            SetHtmlHelpObserver({});
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<HtmlHelpWindow*>(w)) delete w;
        }
    } back;
    gcSYSPath = platform::fs::windowsPath(sys) + u'\\';
    QStringList calls;
    // Notes the target and the page asked for, joined by '|'. A request that carries no page name
    // leaves the part after the bar empty, which is how the first page of the help is asked for.
    SetHtmlHelpObserver([&](const QString& target, int, const HtmlHelpData& data) {
        const auto* page = std::get_if<QString>(&data);
        calls << target + u'|' + (page ? *page : QString());
    });
    InstallHelpKey();
    open();
    window->show();
    // The topic depends on which control has the focus, and focus needs an active window.
    QApplication::setActiveWindow(window.get());
    const struct {
        QWidget* focus;
        QString call;
        QString page;
    } cases[] = {
        {window->TVFESTSETZ(), gcSYSPath + QStringLiteral("marov5.chm>MainHTML|treeview_objektverwaltung"),
         QStringLiteral("treeview_objektverwaltung.htm")},
        // Any other control of the window ("Hilfe..." is never shown): the catalogue's own help.
        {window->findChild<QPushButton*>("PBTOPOBASE"), gcSYSPath + QStringLiteral("marov5.chm>MainHTML|"),
         QStringLiteral("index.htm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        ASSERT_NE(c.focus, nullptr);
        calls.clear();
        ModalScript script;
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_F1);
        EXPECT_EQ(calls, QStringList{c.call});
        HtmlHelpWindow* help = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HtmlHelpWindow*>(w); h && h->isVisible()) help = h;
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentPage(), c.page);
        EXPECT_TRUE(script.requests().empty());
        // Removed before the next case, so the search above cannot find the window of the case
        // before.
        delete help;
    }
}

// The last double click names a node that could be drawn, but the selected record is the heading
// 02000. The state of the current record decides, not the node passed in.
TEST_F(CatalogueWindow, ADoubleClickDrawsButNotTheRootNorUnderAHeading) {
    open();
    select(QStringLiteral("02010"));
    log.calls.clear();
    window->TREEVIEWMOUSEBUTTONDOUBLECLICK(node(QStringLiteral("02010")));
    window->TREEVIEWMOUSEBUTTONDOUBLECLICK(node(QStringLiteral("KVNTROOT")));
    select(QStringLiteral("02000"));
    window->TREEVIEWMOUSEBUTTONDOUBLECLICK(node(QStringLiteral("02010")));
    // Filtered, because selecting 02000 in between has logged a save question as well.
    EXPECT_EQ(log.calls.filter(QStringLiteral("PBDRAW")), QStringList{"PBDRAW 02010"});
}

TEST_F(CatalogueWindow, ClosingAsksAndARefusalKeepsTheTableOpen) {
    // The program log is named after the computer, here PC07.LOG in the data directory. It has to
    // be open before the window is, or the lines about the opening would be missing.
    gcComputerName = QStringLiteral("PC07");
    OpenProgramLog(true);
    open();
    auto* sub = shell.AddChild(window.get());
    sub->show();
    log.saveAnswer = false;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->Table().Used());
    log.saveAnswer = true;
    // From here the frame's close frees the window, so the fixture must give up its ownership
    // first.
    window.release();
    QPointer<QMdiSubWindow> frame(sub);
    sub->close();
    QApplication::processEvents();
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
    // The log is closed before it is read back from disk.
    CloseProgramLog();
    QFile f(data.dataDir() + QStringLiteral("/PC07.LOG"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Objektverwaltung öffnen (Objektverwaltung [Standard])")));
    EXPECT_TRUE(text.contains(QStringLiteral("Objektverwaltung öffnen (Objektverwaltung [Standard]) Daten gelesen")));
    // Two attempts were made, but only the one that went through leaves a closing line.
    EXPECT_EQ(text.count(QStringLiteral("Objektverwaltung schliessen (Objektverwaltung [Standard])")), 1);
}

// KVFSServ as far as the catalogue's closing reaches it.
class PopupServer : public platform::com::AutomationObject {
public:
    // Offers the single method SHOWPOPUP without arguments and counts its calls. It returns the
    // text "1".
    PopupServer() {
        addMethod(
            QStringLiteral("SHOWPOPUP"),
            [this](platform::com::CallContext&) -> platform::Result<platform::com::Variant> {
                ++popups;
                return platform::com::Variant(QStringLiteral("1"));
            },
            0, 0);
    }
    int popups = 0;
};

TEST_F(CatalogueWindow, AWindowOpenedForADesignationBringsBackTheServersTreeOnEveryClosingAttempt) {
    // Declared before the server that refers to it, so it is destroyed after it.
    PopupServer kvfs;
    platform::com::LocalServer server(QStringList{QStringLiteral("kvfs")});
    ASSERT_TRUE(server.registerClass(QStringLiteral("KVFSServ.Application"), &kvfs).ok());
    open();
    shell.show();
    EXPECT_TRUE(window->QUERYCLOSE());  // not opened for a designation: the server is not asked
    EXPECT_EQ(kvfs.popups, 0);
    open();
    EXPECT_TRUE(window->SELECTOBJECT(QStringLiteral("02010")).ok());
    log.saveAnswer = false;
    // The user's refusal keeps the table open, but the other program's tree is still brought back
    // and the shell minimised. The popup belongs to the attempt, not to its success.
    EXPECT_FALSE(window->QUERYCLOSE());
    EXPECT_EQ(kvfs.popups, 1);
    EXPECT_TRUE(window->Table().Used());
    EXPECT_TRUE(shell.isMinimized());
    log.saveAnswer = true;
    EXPECT_TRUE(window->QUERYCLOSE());
    EXPECT_EQ(kvfs.popups, 2);
    EXPECT_FALSE(window->Table().Used());
    server.shutdown();
    // Without a running server nothing is started and nothing is said.
    ModalScript script;
    open();
    EXPECT_TRUE(window->SELECTOBJECT(QStringLiteral("02010")).ok());
    // Undoes the minimising from the attempts above, so that the check below shows what this
    // closing alone does.
    shell.showNormal();
    EXPECT_TRUE(window->QUERYCLOSE());
    EXPECT_FALSE(shell.isMinimized());
    EXPECT_TRUE(script.requests().empty());
}

TEST_F(CatalogueWindow, AnEditedTableIsReadByOtherPrograms) {
    open();
    select(QStringLiteral("01110"));
    QLineEdit* typus = window->findChild<QLineEdit*>("TYPUS");
    typus->setFocus();
    typus->selectAll();
    QTest::keyClicks(typus, "Wohnbaufl");
    // The umlaut is sent as a key event carrying its text, because keyClicks() is meant for plain
    // keyboard characters. It is there to show that a letter outside ASCII reaches the file in the
    // right encoding.
    QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ä"));
    QApplication::sendEvent(typus, &umlaut);
    QTest::keyClicks(typus, "chen (W) | neu");
    window->PBVOR();  // the move writes the record buffer
    // Closes the table, so that the checks below read what is on disk and not what the window
    // still holds.
    ASSERT_TRUE(window->QUERYCLOSE());
    window.reset();
    auto cdx = platform::xbase::CdxFile::open(data.dataDir() + QStringLiteral("/KVNT0000.CDX"), true);
    ASSERT_TRUE(cdx.ok());
    auto summary = platform::xbase::checkCdxFile(**cdx);
    EXPECT_TRUE(summary.ok()) << summary.status().message().toStdString();
    QProcess probe;
    // The reader is an optional Python module. If it cannot be loaded the test is skipped from
    // here on, with the index already checked.
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbf")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) GTEST_SKIP() << "python3-dbf is not installed";
    QProcess p;
    // Opens the table as cp1252 with an independent reader and writes the designation of 01110 as
    // UTF-8, so the comparison does not rely on the program's own table code.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp1252')
t.open(dbf.READ_ONLY)
for r in t:
    if r.code_nr.strip() == '01110':
        sys.stdout.buffer.write(r.typus.strip().encode('utf-8'))
)"),
                                                 data.dataDir() + QStringLiteral("/KVNT0000.DBF")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("Wohnbauflächen (W) | neu"));
}

TEST_F(CatalogueWindow, ANodeSelectedWithoutAnOpenTableSaysSoAndClosesTheWindow) {
    ModalScript script;
    open();
    auto* sub = shell.AddChild(window.get());
    sub->show();
    // The window is going to delete itself, so the fixture lets go of it and only watches through
    // a QPointer.
    QPointer<wdtaObjVerw> w(window.release());
    // Takes the table away behind the window's back. The next selection has no record to move to
    // and must end with the message instead of reading a closed table.
    w->Table().Close();
    w->TVFESTSETZ()->setCurrentItem(w->TVFESTSETZ()->GetItem(QStringLiteral("02010")));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Objektverwaltung"));
    EXPECT_EQ(
        boxes[0].text,
        QStringLiteral(
            "Ich kann die Daten des Objektprofils nicht bearbeiten!\r\nBitte laden Sie die Objektverwaltung neu!"));
    EXPECT_FALSE(boxes[0].hadOwner);
    EXPECT_EQ(boxes[0].style & platform::gui::kIconMask, unsigned(platform::gui::MB_ICONINFORMATION));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The window with the program's own pages in the client area of a shell of its first size on a
// 1280 x 800 screen, as a new user opens it.
class CatalogueWindowInTheShell : public CatalogueWindow {
protected:
    // Unlike open(), this leaves the page factories alone, so the real pages are built and
    // measured. Commands and support path are still doubles, so neither real commands nor AutoCAD
    // are needed.
    void openInTheShell() {
        setCatalogueWindowCommands([this] { return std::make_unique<RecordingCommands>(log); });
        wdtaObjVerw::setSupportPathReader([this]() -> std::optional<QString> { return supportPath; });
        shell.setGeometry(ShellDefaultGeometry(QRect(0, 0, 1280, 800)));
        shell.show();
        window = std::make_unique<wdtaObjVerw>(&shell, QString(), QString());
        sub = shell.AddChild(window.get());
        sub->show();
        // Lets Qt carry out the pending show and resize events. Sizes read before this would not
        // be the final ones.
        QApplication::processEvents();
    }

    // The room the controls of the surface take, and how far it keeps from the right and
    // bottom edges.
    QRect controlsBounds() const {
        QRect bounds;
        // Only visible direct children count. Controls inside the pages and the hidden help button
        // do not widen the result.
        for (QWidget* c : window->Surface()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible()) bounds |= c->geometry();
        return bounds;
    }
    QSize distanceToTheEdges() const {
        // QRect::right() is the last pixel inside the rectangle, hence the - 1: on a surface 900
        // wide, a control ending at pixel 889 is 900 - 1 - 889 = 10 pixels away from the edge.
        const QRect bounds = controlsBounds();
        return QSize(window->Surface()->width() - 1 - bounds.right(),
                     window->Surface()->height() - 1 - bounds.bottom());
    }

    // The frame the shell puts around the window. It is set by openInTheShell() and is null before
    // that.
    QMdiSubWindow* sub = nullptr;
};

// Every page fits the page area and every tab shows its caption whole, without scroll arrows
// (the checker brings each page to the front in turn and looks at each tab).
TEST_F(CatalogueWindowInTheShell, EveryPageFitsAndEveryTabShowsItsCaptionAtTheShellsFirstSize) {
    openInTheShell();
    ASSERT_EQ(window->PageCount(), 11);
    // The viewport is the area the frames can really use, without the borders of the MDI area.
    const QSize room = shell.MdiArea()->viewport()->size();
    EXPECT_LE(sub->width(), room.width());
    EXPECT_LE(sub->height(), room.height());
    EXPECT_LAYOUT_FITS(window.get());
    for (int i = 0; i < window->TABCONTROL()->count(); ++i) {
        SCOPED_TRACE(window->TABCONTROL()->tabText(i).toStdString());
        EXPECT_FALSE(window->TABCONTROL()->tabText(i).isEmpty());
    }
    // Printed for information only, and nothing is checked here.
    std::printf("wdtaObjVerw: %d x %d (its frame %d x %d in a client area of %d x %d)\n", window->width(),
                window->height(), sub->width(), sub->height(), room.width(), room.height());
}

// Maximised, the window fills its frame: the tree takes the new room, the controls keep their
// distance to the right and bottom edges, and nothing lies on anything else.
TEST_F(CatalogueWindowInTheShell, MaximisedItsContentFillsTheFrame) {
    openInTheShell();
    // All measures are taken before maximising, because the checks compare differences and not
    // fixed pixel values.
    const QSize before = window->size();
    const QSize tree = window->TVFESTSETZ()->size();
    const QSize distance = distanceToTheEdges();
    // The buttons along the bottom and the close button at the right keep to their edges.
    const auto toTheEdges = [this](const char* name) {
        // These distances are one pixel larger than those of distanceToTheEdges(), which does not
        // matter since they are compared only with each other. A control that is not found gives
        // an invalid size.
        QWidget* c = window->Surface()->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        return c ? QSize(window->Surface()->width() - c->geometry().right(),
                         window->Surface()->height() - c->geometry().bottom())
                 : QSize();
    };
    const QSize closeButton = toTheEdges("PBABBRUCH");
    const QSize helpButton = toTheEdges("PBHELP");
    sub->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), shell.MdiArea()->viewport()->rect());
    const QSize grown = window->size() - before;
    // Makes sure that the window really grew. Without growth, the comparisons below would hold
    // even if no control were anchored.
    ASSERT_GT(grown.width(), 0);
    ASSERT_GT(grown.height(), 100);
    // All of the new height goes to the tree. Its width may fall short by up to five pixels.
    EXPECT_EQ(window->TVFESTSETZ()->height(), tree.height() + grown.height());
    EXPECT_GE(window->TVFESTSETZ()->width(), tree.width() + grown.width() - 5);
    // Within the five pixels that the first resize of anchored controls leaves (my_data_window.h).
    EXPECT_NEAR(distanceToTheEdges().width(), distance.width(), 5);
    EXPECT_NEAR(distanceToTheEdges().height(), distance.height(), 5);
    EXPECT_NEAR(toTheEdges("PBABBRUCH").width(), closeButton.width(), 5);
    EXPECT_EQ(toTheEdges("PBABBRUCH").height(), closeButton.height());
    EXPECT_EQ(toTheEdges("PBHELP").height(), helpButton.height());
    EXPECT_LAYOUT_FITS(window.get());
    sub->showNormal();
    QApplication::processEvents();
    // Back at normal size the window and the height of the tree must match the first measures
    // exactly, so no error may build up from maximising and restoring.
    EXPECT_EQ(window->size(), before);
    EXPECT_EQ(window->TVFESTSETZ()->height(), tree.height());
}

// A long designation deep in the tree is shown whole: the tree scrolls sideways to it rather than
// cutting its label.
TEST_F(CatalogueWindowInTheShell, TheTreesLabelsAreShownWhole) {
    QStringList rows = kRows;
    rows << QStringLiteral(
        "011102|Kleinsiedlungsgebiete mit besonderen Festsetzungen zur Gestaltung der Dächer|1|FL_FL");
    // The table is written again with the extra row before the window opens, since the tree is
    // filled at the opening.
    makeData(rows);
    openInTheShell();
    platform::gui::TreeView* tree = window->TVFESTSETZ();
    // Nodes below a closed branch have an empty rectangle, so everything is opened before the
    // measuring.
    tree->expandAll();
    QApplication::processEvents();
    int checked = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QModelIndex index = tree->indexFromItem(*it);
        SCOPED_TRACE((*it)->text(0).toStdString());
        EXPECT_GE(tree->visualRect(index).width(), tree->sizeHintForIndex(index).width());
        ++checked;
    }
    // Shows that the loop really went over the nodes and did not pass on an empty tree.
    EXPECT_GE(checked, 10);
    ASSERT_NE(node(QStringLiteral("011102")), nullptr);
    // The long label must end beyond the visible area. Otherwise the case would not show that the
    // tree scrolls.
    EXPECT_GT(tree->visualRect(tree->indexFromItem(node(QStringLiteral("011102")))).right(), tree->viewport()->width());
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

TEST_F(CatalogueWindow, ScreenshotWithTheTree) {
    open(QStringLiteral("SBL"));
    auto* sub = shell.AddChild(window.get());
    shell.resize(1240, 760);
    shell.show();
    sub->resize(1180, 640);
    sub->show();
    EXPECT_TRUE(window->SELECTOBJECT(QStringLiteral("01110")).ok());
    window->TVFESTSETZ()->expandAll();
    window->TimerTick();
    QApplication::processEvents();
    EXPECT_LAYOUT_FITS(window.get());  // every page in turn
    // The picture is written only when a directory for it has been set. The layout check above
    // runs in either case.
    if (!platform::gui::screenshotDir().isEmpty()) {
        EXPECT_FALSE(platform::gui::saveScreenshot(&shell, QStringLiteral("Objektverwaltung")).isEmpty());
    }
    // Ownership passes to the frame before it closes, as the window is freed along with its
    // closing.
    window.release();
    sub->close();
}

}  // namespace
