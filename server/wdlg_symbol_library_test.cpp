// The symbol library: the entries it joins from the group's point designations and the support
// directories, its list and grid, the command "Einfügen" sends, the group that is not there,
// and KV_USERLIB answering when the dialog closed.
#include "server/wdlg_symbol_library.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/designation_draw_command_test_cases.h"
#include "app/core/cad/acad_sim_test_support.h"
#include "app/core/help/help_viewer.h"
#include "app/core/help/help_viewer_window.h"
#include "app/core/startup/globals.h"
#include "lib/dwg_thumbnail_control.h"
#include "platform/com/automation_object.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/process_harness.h"
#include "server/kvfs_test_tables.h"
#include "server/kvfsserv.h"
#include "server/wdlg_new_symbol.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace marovelion;
using platform::Result;
using namespace platform::com;
namespace gui = platform::gui;

namespace {

// The rows are chosen for group 04: five have FLAECHE 3 (04110 to 04150), 04200 has 1 and 05110
// belongs to another group. 04130 names "baum" in lower case, so it matches only if case is
// ignored, and no file is written for 04150's "Fehlt". The counts 5 and 6, the cell numbers and
// the expected commands in the tests follow from these rows, so a changed or inserted row shifts
// them.
const char kLibraryTable[] = R"(TABLE KVNT0000
FIELD CODE_NR C 10
FIELD TYPUS C 40
FIELD FLAECHE N 1
FIELD SYMB C 20
FIELD OBJBEF C 1
FIELD BEFEHL C 20
TAG CODE_NR UPPER(CODE_NR)
COLUMNS CODE_NR|TYPUS|FLAECHE|SYMB|OBJBEF|BEFEHL
ROWS
03100|Straße|2|||
04000|Grünflächen|0|||
04110|Laubbaum|3|Baum||
04120|Nadelbaum|3|Nadel||
04130|Baum erhalten|3|baum||
04140|Strauch|3|Strauch|1|kv_strauch
04150|Ohne Datei|3|Fehlt||
04200|Fläche|1|Baum||
05110|Andere Ebene|3|Baum||
)";

class SymbolLibraryTest : public ::testing::Test {
protected:
    // The table and the symbol files have to be in place before the server is built at the end,
    // since it works on this directory. The lookups are set before any dialog opens, so that no
    // test reaches for a running CAD program.
    void SetUp() override {
        dir_ = testing_env::freshDir(QStringLiteral("PLAN/DBK"));
        ASSERT_TRUE(kvfs_testing::makeWorkDir(dir_).isEmpty());
        ASSERT_TRUE(dbfbuild::buildFromText(QString::fromUtf8(kLibraryTable), dir_).ok());
        // One directory name has a blank and the other has none, so a support path cut at blanks
        // would lose the first.
        const QString a = testing_env::freshDir(QStringLiteral("Symbole A"));
        const QString b = testing_env::freshDir(QStringLiteral("SymboleB"));
        // Baum lies in both directories under different spellings, Strauch only in the first and
        // Nadel only in the second. Anderes.dwg belongs to no designation and must never become an
        // entry.
        for (const QString& f :
             {a + "/Baum.dwg", a + "/Strauch.DWG", a + "/Anderes.dwg", b + "/BAUM.DWG", b + "/Nadel.dwg"})
            ASSERT_TRUE(testing_env::writeFile(f, acadsim::drawingFileBytes(QFileInfo(f).fileName())));
        dirA_ = platform::fs::windowsPath(a);
        dirB_ = platform::fs::windowsPath(b);
        // The doubled semicolon gives an empty element and the last directory does not exist. Both
        // must add nothing: the tests still expect six entries, from dirA_ and dirB_ alone.
        acad_.setSupportPath(dirA_ + u';' + u';' + dirB_ + QStringLiteral(";Z:\\GIBTSNICHT"));
        // The lookup is static and captures this fixture, so it outlives the test unless TearDown
        // replaces it.
        wdlgDWGChoice::setAcadLookup([this] { return acad_.client(); });
        wdlgNewSymbol::setAcadLookup([this] { return acad_.client(); });
        announceDwgThumbnailControl();
        // Kept before the server is built, so that TearDown can return to the directory the test
        // run started in.
        savedCurrent_ = QDir::currentPath();
        const QString program = kvfs_testing::programIn(dir_);
        app_ = std::make_unique<KVFSSERV>(QStringList{program}, program);
    }
    // The server goes first, while the lookups and the simulated CAD program still exist. The
    // lookups are then emptied because they hold a pointer to this fixture, which is destroyed
    // after TearDown.
    void TearDown() override {
        app_.reset();
        wdlgDWGChoice::setAcadLookup({});
        wdlgNewSymbol::setAcadLookup({});
        QDir::setCurrent(savedCurrent_);
    }
    // The dialog is built but not shown; most tests call its handlers directly. Boxes raised while
    // it is built appear inside this call, so a test that expects one must create its ModalScript
    // before it.
    std::unique_ptr<wdlgDWGChoice> open(const Variant& group, const Variant& distance = Variant::missing(),
                                        const Variant& preset = Variant::missing()) {
        return std::make_unique<wdlgDWGChoice>(*app_, group, distance, preset);
    }
    QTreeWidget* list(wdlgDWGChoice& d) { return d.findChild<QTreeWidget*>(QStringLiteral("LVDWG")); }

    QString dir_, dirA_, dirB_, savedCurrent_;
    // Declared before app_, so that it is destroyed after the server.
    marovelion::testing::InProcessAcad acad_;
    std::unique_ptr<KVFSSERV> app_;
};

// The join runs by designation first and by directory second. 04110 gives Baum from dirA_ and then
// from dirB_, 04120 gives Nadel, 04130 gives both Baum files again, and 04140 gives Strauch: 2 + 1
// + 2 + 1 = 6 entries.
TEST_F(SymbolLibraryTest, TheLibraryJoinsTheGroupsSymbolsWithTheSupportDirectories) {
    auto d = open("04");
    ASSERT_TRUE(d->usable());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Symbolbibliothek Ebene 04 [Grünflächen]"));
    ASSERT_EQ(d->symbols().size(), 5);  // the point designations of the group, 04200 is an area
    // The record holds the name in upper case for the comparison, while the entries below keep the
    // spelling of the directory listing.
    EXPECT_EQ(d->symbols()[0].file, QStringLiteral("BAUM.DWG"));
    const struct {
        const char* file;
        QString directory;
        const char* code;
    } expected[] = {
        {"Baum.dwg", dirA_, "04110"}, {"BAUM.DWG", dirB_, "04110"}, {"Nadel.dwg", dirB_, "04120"},
        {"Baum.dwg", dirA_, "04130"}, {"BAUM.DWG", dirB_, "04130"}, {"Strauch.DWG", dirA_, "04140"},
    };
    // Six real entries and three empty ones make nine, one for each cell of the grid. The list
    // below shows only the six real ones.
    ASSERT_EQ(d->entries().size(), 9);  // filled up with empty entries
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d->entries()[i].file, QString::fromUtf8(expected[i].file)) << i;
        EXPECT_EQ(d->entries()[i].directory, expected[i].directory) << i;
        // The code is kept as read from a field ten characters wide, so it carries trailing blanks
        // and is trimmed before comparing.
        EXPECT_EQ(d->entries()[i].code.trimmed(), QString::fromUtf8(expected[i].code)) << i;
    }
    EXPECT_TRUE(d->entries()[6].file.isEmpty());
    QTreeWidget* l = list(*d);
    ASSERT_EQ(l->topLevelItemCount(), 6);
    // The code stands at its full field width of ten, then one blank, then the text: "04120" is
    // followed by five blanks of padding and one separator.
    EXPECT_EQ(l->topLevelItem(2)->text(0), QStringLiteral("04120      Nadelbaum"));
    EXPECT_EQ(l->topLevelItem(2)->text(2), dirB_);
    EXPECT_EQ(d->cellFile(1), dirA_ + QStringLiteral("\\Baum.dwg"));
    EXPECT_EQ(d->cellFile(6), dirA_ + QStringLiteral("\\Strauch.DWG"));
    EXPECT_EQ(d->cellFile(7), QString());
    // Opened: cell 1 framed, its row selected, "Einfügen" waits for the user's click.
    EXPECT_EQ(d->framedCell(), 1);
    EXPECT_EQ(l->currentItem(), l->topLevelItem(0));
    EXPECT_FALSE(d->insertEnabled());
    // The table stands after the group.
    EXPECT_EQ(app_->server()->FieldGetTrim("CODE_NR"), QStringLiteral("05110"));
    d->show();
    gui::saveScreenshot(d.get(), QStringLiteral("wdlgDWGChoice"));
}

// F1 in the symbol library opens the program's help from the SYS directory beside the
// server's own, at the library's page, whichever control has the focus.
TEST_F(SymbolLibraryTest, FOneOpensTheHelpAtTheLibrarysPage) {
    // Replaces the last three characters, which works because dir_ ends in "DBK": .../PLAN/DBK
    // becomes .../PLAN/SYS.
    QString sys = dir_;
    sys.replace(sys.size() - 3, 3, QStringLiteral("SYS"));
    const QString from = testing_env::sourceDir() + QStringLiteral("/data/help/marov5_mv");
    ASSERT_TRUE(QDir().mkpath(sys + QStringLiteral("/marov5_mv")));
    for (const QString& file : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + file, sys + QStringLiteral("/marov5_mv/") + file));
    // The destructor also runs when an ASSERT leaves the test early, so neither the observer,
    // which refers to the local list of calls, nor an open help window reaches the next test.
    // topLevelWidgets() returns its list by value, so deleting windows inside the loop does not
    // disturb the iteration.
    struct Back {
        ~Back() {
            SetHtmlHelpObserver({});
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<HtmlHelpWindow*>(w)) delete w;
        }
    } back;
    // The global was set by the server built in SetUp. Only the case may differ, and the closing
    // backslash is part of the value: the expected call below appends the file name directly.
    EXPECT_EQ(gcSYSPath.toUpper(), platform::fs::windowsPath(sys).toUpper() + u'\\');
    QStringList calls;
    // Records each call as target|page. When the data holds something other than a page name,
    // get_if gives null and the part after the bar stays empty, so the comparison below fails.
    SetHtmlHelpObserver([&](const QString& target, int, const HtmlHelpData& data) {
        const auto* page = std::get_if<QString>(&data);
        calls << target + u'|' + (page ? *page : QString());
    });
    auto d = open("04");
    ASSERT_TRUE(d->usable());
    d->show();
    // Qt gives a widget the keyboard focus only when its window is the active one, so the window
    // is activated before setFocus is called in the loop.
    QApplication::setActiveWindow(d.get());
    for (const char* control : {"LVDWG", "PBABBRUCH"}) {
        SCOPED_TRACE(control);
        auto* focus = d->findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_NE(focus, nullptr);
        calls.clear();
        // Created before the key press so that an error box would be recorded; the check at the
        // end of the loop demands that there was none.
        gui::ModalScript script;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_EQ(calls, QStringList{gcSYSPath + QStringLiteral("marov5_mv.chm>MainHTML|symbolbibliothek.htm")});
        HtmlHelpWindow* help = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HtmlHelpWindow*>(w); h && h->isVisible()) help = h;
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->currentPage(), QStringLiteral("symbolbibliothek.htm"));
        EXPECT_TRUE(script.requests().empty());
        // Without this the next pass could find the window of the previous control and succeed
        // although F1 opened nothing.
        delete help;
    }
}

TEST_F(SymbolLibraryTest, TheGridPagesBySingleEntriesAndTheListFollowsIt) {
    auto d = open("04");
    // With the grid at position p, cell k shows entry p + k - 1. At 6 the first cell shows entry 6
    // (Strauch) and the second entry 7, which is one of the empty ones.
    d->scrollTo(6);
    EXPECT_EQ(d->cellFile(1), dirA_ + QStringLiteral("\\Strauch.DWG"));
    EXPECT_EQ(d->cellFile(2), QString());
    EXPECT_EQ(d->framedCell(), 1);  // the frame stays
    d->scrollTo(2);
    d->OCXDWGCLICK(2);  // entry 3, Nadel.dwg
    EXPECT_EQ(d->selected(), dirB_ + QStringLiteral("\\Nadel.dwg"));
    EXPECT_EQ(list(*d)->currentItem(), list(*d)->topLevelItem(2));
    EXPECT_TRUE(d->insertEnabled());
    // The same file of two designations: the list shows the first of them.
    d->scrollTo(1);
    // Cell 4 at position 1 is entry 4, dirA_'s Baum.dwg for 04130. Entry 1 is the same file for
    // 04110, and the row is found by file and directory, so row 0 becomes current and not row 3.
    d->OCXDWGCLICK(4);
    EXPECT_EQ(list(*d)->currentItem(), list(*d)->topLevelItem(0));
    // A row of the list shows in cell 1.
    d->LISTVIEWMOUSEBUTTONDOWN(list(*d)->topLevelItem(5));
    EXPECT_EQ(d->scrollPosition(), 6);
    // A choice made in the list holds the file name alone, while a click on a cell holds directory
    // and file. Code that uses selected() has to cope with both forms.
    EXPECT_EQ(d->selected(), QStringLiteral("Strauch.DWG"));
    // No row, as for a press below the last one, takes the choice away and disables "Einfügen"
    // again.
    d->LISTVIEWMOUSEBUTTONDOWN(nullptr);
    EXPECT_FALSE(d->insertEnabled());
}

TEST_F(SymbolLibraryTest, InsertSendsTheCommandOfTheChosenSymbol) {
    // At position 1 the cells 1, 3 and 6 hold 04110, 04120 and 04140, and cell 8 is empty. A
    // distance passed at opening turns kv-punkt into kv-punkt2 with a number: "2,5" becomes 2.5,
    // "4," becomes 4.0 and ".5" becomes 0.5. 04140 draws by its own function, so its distance is
    // left out. The text with a parenthesis must be refused as a whole, since it would otherwise
    // end the expression and start a second command.
    const struct {
        const char* name;
        Variant distance;
        const char* distanceText;  // typed; nullptr: as opened
        int cell;
        const char* command;   // "" nothing sent
        bool refused = false;  // a box says why, the library stays open
    } cases[] = {
        {"plain", Variant::missing(), nullptr, 1, "kv-punkt 04110 "},
        {"distanceComma", Variant(3), "2,5", 3, "(c:kv-punkt2 \"04120\" 2.5) "},
        {"distanceWhole", Variant(3), "4", 1, "(c:kv-punkt2 \"04110\" 4.0) "},
        {"distanceTrailingComma", Variant(3), "4,", 1, "(c:kv-punkt2 \"04110\" 4.0) "},
        {"distanceLeadingPoint", Variant(3), ".5", 1, "(c:kv-punkt2 \"04110\" 0.5) "},
        {"distanceEmpty", Variant(3), "", 1, "", true},
        {"distancePointAlone", Variant(3), ".", 1, "", true},
        {"distanceCommaAlone", Variant(3), ",", 1, "", true},
        {"distanceLetters", Variant(3), "abc", 1, "", true},
        {"distanceTab", Variant(3), "2\t5", 1, "", true},
        {"distanceAsOpened", Variant(7), nullptr, 1, "(c:kv-punkt2 \"04110\" 7.0) "},
        {"distanceNoNumber", Variant(3), "4) (command \"_erase\"", 1, "", true},
        {"ownFunction", Variant(3), "2", 6, "(kv_strauch \"04140\") "},
        {"emptyCell", Variant::missing(), nullptr, 8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        acad_.clearCommands();
        // Each case needs its own dialog, because the one before may have closed with its command.
        auto d = open("04", c.distance);
        if (c.distanceText) d->setDistanceText(QString::fromUtf8(c.distanceText));
        // Created after the dialog is open, so that only boxes raised by the insertion are
        // counted.
        gui::ModalScript script;
        d->OCXDWGDBLCLICK(c.cell);
        // An empty string in the table stands for an empty list of commands, not for a command
        // without text.
        const QStringList expected = *c.command ? QStringList{QString::fromUtf8(c.command)} : QStringList{};
        EXPECT_EQ(acad_.commands(), expected);
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Symbolbibliothek"));
            EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Der Abstand"))) << boxes[0].text.toStdString();
        }
        // Only a refusal leaves the dialog open with Result 0. The empty cell sends nothing
        // either, but raises no box and ends with 1.
        EXPECT_EQ(d->Result(), c.refused ? 0 : 1);
    }
}

TEST_F(SymbolLibraryTest, InsertBringsTheCadWindowNamedByItsCaptionToTheFront) {
    const Result<Variant> caption = acad_.client()->get(QStringLiteral("Caption"));
    ASSERT_TRUE(caption.ok());
    ASSERT_FALSE(caption->text().isEmpty());
    QWidget cad;
    // The window is recognised by its title alone, so this plain widget stands in for the CAD
    // program's main window once it bears the Caption of the application object.
    cad.setWindowTitle(caption->text());
    cad.resize(400, 300);
    cad.show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("Marovelion"));
    other.show();
    other.activateWindow();
    // The other window must really be active first; otherwise the check after the insertion could
    // hold without anything having been brought forward.
    ASSERT_TRUE(testing_env::waitFor([&] { return QApplication::activeWindow() == &other; }));

    auto d = open("04");
    d->OCXDWGDBLCLICK(1);
    EXPECT_EQ(acad_.commands(), QStringList{QStringLiteral("kv-punkt 04110 ")});
    // Activation arrives through the event loop and not within the call, so the test waits for it.
    EXPECT_TRUE(testing_env::waitFor([&] { return QApplication::activeWindow() == &cad; }));
    EXPECT_FALSE(cad.isMaximized());  // brought up as it was
}

TEST_F(SymbolLibraryTest, EveryPointCaseOfTheDrawingCommandIsInsertedAsTheCatalogueBuildsIt) {
    // The table files are rewritten next, and the server from SetUp would still hold them open.
    app_.reset();  // the server of the case's own table follows
    ASSERT_TRUE(marovelion::testing::writeDrawCommandCases(dir_).ok());
    const QString symbols = testing_env::freshDir(QStringLiteral("Symbole Fälle"));
    int n = 0, points = 0;
    // The number in the file name advances for every case, also for those that are no points.
    // Counting only the points would shift the names: if the second of three cases were an area,
    // the third would still need SYM3.dwg.
    for (const auto& c : marovelion::testing::kDrawCommandCases) {
        const QString file = QStringLiteral("SYM%1.dwg").arg(++n);
        ASSERT_TRUE(testing_env::writeFile(symbols + u'/' + file, acadsim::drawingFileBytes(file)));
        // Adds 1 for a point designation of group 04 and 0 otherwise. The condition must stay the
        // same as the one that skips cases in the second loop, or the two totals compared at the
        // end drift apart.
        points += c.kind == 3 && QByteArray(c.code).startsWith("04");
    }
    acad_.setSupportPath(platform::fs::windowsPath(symbols));
    app_ = std::make_unique<KVFSSERV>(QStringList{kvfs_testing::programIn(dir_)}, kvfs_testing::programIn(dir_));
    int inserted = 0;
    for (const auto& c : marovelion::testing::kDrawCommandCases) {
        if (c.kind != 3 || !QByteArray(c.code).startsWith("04")) continue;
        SCOPED_TRACE(c.code);
        acad_.clearCommands();
        auto d = open("04");
        // Each point has exactly one file in the single support directory, so there are as many
        // entries as points, filled up to nine when there are fewer.
        ASSERT_EQ(d->entries().size(), std::max(points, 9));
        // Cells count from 1, so 0 means not found and the loop stops at the first match. Entry i
        // lies in cell i + 1 because a newly opened grid stands at position 1.
        int cell = 0;
        for (int i = 0; i < d->entries().size() && !cell; ++i)
            if (d->entries()[i].code.trimmed() == QString::fromUtf8(c.code)) cell = i + 1;
        ASSERT_GT(cell, 0);
        d->OCXDWGDBLCLICK(cell);
        // A null in the case means that the catalogue refuses to build a command, and then nothing
        // may be sent.
        const QStringList expected = c.sent ? QStringList{QString::fromUtf8(c.sent)} : QStringList{};
        EXPECT_EQ(acad_.commands(), expected);
        ++inserted;
    }
    EXPECT_EQ(inserted, points);
    // Guards against a table of cases that has run short: with no matching case both totals would
    // be 0 and the test would pass without checking anything.
    EXPECT_GE(points, 5);
}

TEST_F(SymbolLibraryTest, AGroupThatIsNotThereOpensAnEmptyLibrary) {
    // The box comes while the dialog is being built, so the script must exist before open().
    gui::ModalScript script;
    auto d = open("09", Variant::missing(), "Abstand");
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Symbolbibliothek"));
    // The profile is the one the server opened, as the program reads the current one.
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Ich habe im aktuellen Objektprofil (Standard) die Ebene >09< nicht gefunden!"));
    // Without a record of the group there is no name to put in brackets, unlike "[Grünflächen]"
    // for 04.
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Symbolbibliothek Ebene 09"));
    EXPECT_TRUE(d->symbols().isEmpty());
    EXPECT_EQ(list(*d)->topLevelItemCount(), 0);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(d->cellFile(k), QString());
    EXPECT_FALSE(d->insertEnabled());
    d->OCXDWGDBLCLICK(5);
    EXPECT_TRUE(acad_.commands().isEmpty());
    // Cancel sends nothing either.
    auto e = open("04");
    e->PBAbbruch();
    EXPECT_EQ(e->selected(), QString());
    EXPECT_TRUE(acad_.commands().isEmpty());
}

TEST_F(SymbolLibraryTest, KvUserlibAnswersWhenTheDialogClosed) {
    // The library is driven while the call waits for its answer: other work goes on meanwhile.
    bool servedMeanwhile = false;
    // The timer fires only when an event loop runs, and the next one to run is the one inside the
    // KV_USERLIB call. The lambda therefore works while that call is still waiting.
    QTimer::singleShot(0, [&] {
        // This nested call shows that other clients are served meanwhile. It also seeks 04110 in
        // the table the library shares, and yet the command expected at the end names 04120: it
        // has to come from the chosen entry, not from the record the table stands on.
        servedMeanwhile = app_->dispatch(QStringLiteral("SEEK"), CallKind::Method, {"04110"}).ok();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<wdlgDWGChoice*>(w); d && d->isVisible()) {
                EXPECT_EQ(acad_.commands().size(), 0);
                // The double click closes the dialog, and that lets the waiting call return;
                // without it the test would hang.
                d->OCXDWGDBLCLICK(3);
            }
    });
    Result<Variant> answer =
        app_->dispatch(QStringLiteral("KV_USERLIB"), CallKind::Method, {"04", Variant::missing(), Variant::missing()});
    ASSERT_TRUE(answer.ok()) << qPrintable(answer.message());
    // The answer is the server object itself.
    EXPECT_EQ(answer.value().object().local(), app_.get());
    EXPECT_TRUE(servedMeanwhile);
    EXPECT_EQ(acad_.commands(), QStringList{QStringLiteral("kv-punkt 04120 ")});
}

// The slider shows the distance within its range 0 to 30, whatever number the edit or the caller
// gives: one beyond the range stands at its end, one that is no number at 0.
TEST_F(SymbolLibraryTest, TheDistanceSliderFollowsTheEditWithinItsRange) {
    // "2,5" shows as 2, the whole part. 1e300 does not fit an int, and converting such a double is
    // undefined in C++, so the value must be limited to 0 to 30 before the conversion. NaN
    // compares false with both ends and needs a check of its own.
    const struct {
        Variant opened;
        const char* typed;  // nullptr: as opened
        int position;
    } cases[] = {
        {Variant(3), "12", 12},        {Variant(3), "2,5", 2},        {Variant(3), "99", 30},
        {Variant(3), "1e300", 30},     {Variant(3), "-5", 0},         {Variant(3), "abc", 0},
        {Variant(1e300), nullptr, 30}, {Variant(-1e300), nullptr, 0}, {Variant(std::nan("")), nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : c.opened.toDisplayText().toStdString());
        auto d = open("04", c.opened);
        if (c.typed) d->setDistanceText(QString::fromUtf8(c.typed));
        EXPECT_EQ(d->findChild<QSlider*>(QStringLiteral("HSLVORGABE"))->value(), c.position);
    }
}

// --- The user symbol dialog ----------------------------------------------------------------

struct NewSymbolFixture {
    QLineEdit* code;
    QLineEdit* typus;
    QLineEdit* block;
    QPushButton* ok;
};
// Finds the controls by object name, so renaming one in the layout gives a null pointer here. The
// pointers belong to the dialog and are valid only as long as it lives.
NewSymbolFixture controls(wdlgNewSymbol& d) {
    return {d.findChild<QLineEdit*>(QStringLiteral("SLECODE")), d.findChild<QLineEdit*>(QStringLiteral("SLETYPUS")),
            d.findChild<QLineEdit*>(QStringLiteral("SLEBLOCKNAME")), d.findChild<QPushButton*>(QStringLiteral("PBOK"))};
}

TEST_F(SymbolLibraryTest, TheUserSymbolDialogChecksTheKeyAndTheBlockName) {
    wdlgNewSymbol d(*app_, QStringLiteral("04"));
    NewSymbolFixture c = controls(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Benutzerdefiniertes Symbol erstellen"));
    EXPECT_EQ(c.code->text(), QStringLiteral("04"));
    // The caret stands behind the two digits of the group, so the user can type the remaining
    // three at once.
    EXPECT_EQ(c.code->cursorPosition(), 2);
    EXPECT_FALSE(c.ok->isEnabled());
    EXPECT_EQ(d.hint(), QStringLiteral("Bitte geben Sie eine fünfstellige Schlüsselnummer ein!"));
    const QString taken =
        QStringLiteral("Diese Schlüsselnummer ist bereits vorhanden. Bitte geben Sie einen anderen Wert ein!");
    // accepted concerns the key alone, while ok also needs a description and a plain block name.
    // With the free key 04160, an empty description, an empty block name or one holding "\", ":"
    // or "/" disables the button but leaves the key accepted.
    const struct {
        const char* code;
        const char* typus;
        const char* block;
        bool ok;
        bool accepted;
    } cases[] = {
        {"0416", "Neu", "Baum1", false, false},   // too short
        {"04110", "Neu", "Baum1", false, false},  // there already
        {"04160", "Neu", "Baum1", true, true},       {"04160", "", "Baum1", false, true},
        {"04160", "Neu", "Sub\\Baum1", false, true}, {"04160", "Neu", "C:Baum1", false, true},
        {"04160", "Neu", "a/b", false, true},        {"04160", "Neu", "", false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.code) + "/" + k.typus + "/" + k.block);
        c.code->setText(QString::fromUtf8(k.code));
        c.typus->setText(QString::fromUtf8(k.typus));
        c.block->setText(QString::fromUtf8(k.block));
        EXPECT_EQ(c.ok->isEnabled(), k.ok);
        EXPECT_EQ(d.keyAccepted(), k.accepted);
        // The hint follows the key only: a missing description or a bad block name disables "OK"
        // without a text.
        EXPECT_EQ(d.hint(), k.accepted ? QString() : taken);
    }
    // The directory is the table's own path in upper case with DBK replaced by USR; the block name
    // keeps its case.
    EXPECT_EQ(d.userSymbolFile(QStringLiteral("Baum1")),
              platform::fs::windowsPath(dir_).toUpper().replace(QStringLiteral("DBK"), QStringLiteral("USR")) +
                  QStringLiteral("\\Baum1.dwg"));
}

// A control character pasted into an edit whose text goes to the CAD program is refused where
// it comes in, in a box; the edit holds what it held before, and nothing with it is stored.
TEST_F(SymbolLibraryTest, TheUserSymbolDialogRefusesAControlCharacterWhereItIsPasted) {
    wdlgNewSymbol d(*app_, QStringLiteral("04"));
    NewSymbolFixture c = controls(d);
    c.code->setText(QStringLiteral("04160"));
    c.typus->setText(QStringLiteral("Neu"));
    c.block->setText(QStringLiteral("Baum1"));
    ASSERT_TRUE(c.ok->isEnabled());
    const int before = static_cast<int>(app_->server()->RecCount());
    // Three edits with three texts each give nine refusals. The edits keep their valid contents
    // from one pass to the next, so "OK" must still be enabled after each.
    for (QLineEdit* edit : {c.code, c.typus, c.block})
        for (const char* pasted : {"Tab\tBlock", "Zeile\r\nzwei", "\x1b"}) {
            SCOPED_TRACE(edit->objectName().toStdString() + " " + pasted);
            const QString held = edit->text();
            // With everything selected, the insertion replaces the whole text. The refusal
            // therefore has to bring back what was deleted, not merely leave out what was pasted.
            edit->selectAll();
            gui::ModalScript script;
            edit->insert(QString::fromLatin1(pasted));  // a paste
            const auto boxes = script.requests(gui::ModalKind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Benutzerdefiniertes Symbol"));
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Steuerzeichen"))) << boxes[0].text.toStdString();
            EXPECT_EQ(edit->text(), held);
            EXPECT_TRUE(c.ok->isEnabled());
        }
    // Set by the program rather than pasted, it is refused too: the edit is emptied.
    {
        gui::ModalScript script;
        c.block->setText(QStringLiteral("Tab\tBlock"));
        EXPECT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
        EXPECT_EQ(c.block->text(), QString());
        EXPECT_FALSE(c.ok->isEnabled());
    }
    EXPECT_EQ(static_cast<int>(app_->server()->RecCount()), before);
    EXPECT_TRUE(acad_.commands().isEmpty());
}

// The key is the code as the catalogue stores every code, without blanks around it: blanks alone
// are no key, a blank before four digits leaves a four-digit key, and a held code with a blank
// before it is still held.
TEST_F(SymbolLibraryTest, TheUserSymbolKeyIsCheckedAndSoughtAsTheCatalogueStoresCodes) {
    wdlgNewSymbol d(*app_, QStringLiteral("04"));
    NewSymbolFixture c = controls(d);
    c.typus->setText(QStringLiteral("Neu"));
    c.block->setText(QStringLiteral("Baum1"));
    const QString taken =
        QStringLiteral("Diese Schlüsselnummer ist bereits vorhanden. Bitte geben Sie einen anderen Wert ein!");
    // " 0416" has five characters but only four digits, so a check of the raw length would accept
    // it. The last row must stay an accepted key, because its text is still in the edit when PBOK
    // runs after the loop.
    const struct {
        const char* code;
        bool accepted;
        QString hint;
    } cases[] = {
        {"     ", false, QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben!")},
        {" 0416", false, taken},
        {"0416 ", false, taken},
        {" 04110", false, taken},
        {"04110  ", false, taken},
        {" 04160 ", true, QString()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string("[") + k.code + "]");
        c.code->setText(QString::fromUtf8(k.code));
        EXPECT_EQ(d.keyAccepted(), k.accepted);
        EXPECT_EQ(c.ok->isEnabled(), k.accepted);
        EXPECT_EQ(d.hint(), k.hint);
    }
    // Stored and sent without its blanks.
    gui::ModalScript script;
    d.PBOK();
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(acad_.commands(), QStringList{QStringLiteral("(F:KV_UserSymbol \"04160\" \"Baum1\") ")});
    dbObjVerw* t = app_->server();
    ASSERT_TRUE(t->SeekCode(QStringLiteral("04160")));
    // Looks at the first five characters instead of trimming, since a trim would hide a stored
    // leading blank.
    EXPECT_EQ(t->FieldGet("CODE_NR").textValue().left(5), QStringLiteral("04160"));
}

TEST_F(SymbolLibraryTest, OkAppendsThePointDesignationAndAsksTheCadProgramForItsDrawing) {
    const QString usr = QFileInfo(dir_).path() + QStringLiteral("/USR");
    // The quotation marks in the name serve the check of the command further down, and the
    // existing file makes the dialog ask before it replaces it.
    ASSERT_TRUE(testing_env::writeFile(usr + QStringLiteral("/Baum \"1\".dwg"), "alt"));
    const int before = static_cast<int>(app_->server()->RecCount());
    {
        // The user keeps the file: nothing is written, the dialog stays.
        gui::ModalScript script;
        script.pushButton(gui::IDNO);
        wdlgNewSymbol d(*app_, QStringLiteral("04"));
        NewSymbolFixture c = controls(d);
        c.code->setText(QStringLiteral("04160"));
        c.typus->setText(QStringLiteral("Eigener Baum"));
        c.block->setText(QStringLiteral("Baum \"1\""));
        d.PBOK();
        ASSERT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
        EXPECT_TRUE(script.requests(gui::ModalKind::MessageBox)[0].text.startsWith(QStringLiteral("Die Datei ")));
        EXPECT_EQ(script.requests(gui::ModalKind::MessageBox)[0].caption, QStringLiteral("Benutzerdefiniertes Symbol"));
        EXPECT_EQ(static_cast<int>(app_->server()->RecCount()), before);
        EXPECT_TRUE(acad_.commands().isEmpty());
        EXPECT_EQ(d.Result(), 0);
    }
    gui::ModalScript script;
    script.pushButton(gui::IDYES);
    wdlgNewSymbol d(*app_, QStringLiteral("04"));
    NewSymbolFixture c = controls(d);
    c.code->setText(QStringLiteral("04160"));
    c.typus->setText(QStringLiteral("Eigener Baum"));
    c.block->setText(QStringLiteral("Baum \"1\""));
    d.PBOK();
    EXPECT_EQ(d.Result(), 1);
    EXPECT_FALSE(QFile::exists(usr + QStringLiteral("/Baum \"1\".dwg")));
    // The quotation marks are escaped for the command text only. The table holds the name as it
    // was typed, which the check of SYMB below shows.
    EXPECT_EQ(acad_.commands(), QStringList{QStringLiteral("(F:KV_UserSymbol \"04160\" \"Baum \\\"1\\\"\") ")});
    dbObjVerw* t = app_->server();
    ASSERT_TRUE(t->SeekCode(QStringLiteral("04160")));
    EXPECT_EQ(t->FieldGetTrim("TYPUS"), QStringLiteral("Eigener Baum"));
    EXPECT_EQ(t->FieldGetTrim("SYMB"), QStringLiteral("Baum \"1\""));
    // FLAECHE 3 marks a point designation, so the library lists the new symbol under its group
    // when it is next opened.
    EXPECT_EQ(t->FieldGet("FLAECHE").numberValue(), 3);
}

TEST_F(SymbolLibraryTest, NewFromTheLibraryOpensTheUserSymbolDialogAndComesBack) {
    auto d = open("04");
    d->show();
    gui::ModalScript script;
    bool sawIt = false;
    // The function runs while the new dialog is up, inside the click() below, which returns only
    // after that dialog has closed.
    script.pushDialog([&](QDialog* dialog) {
        sawIt = qobject_cast<wdlgNewSymbol*>(dialog) != nullptr;
        // Handles the events still pending from showing the dialog, because gaining the focus
        // could select the text or move the caret, and the checks below would miss it.
        QCoreApplication::processEvents();
        auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("SLECODE"));
        EXPECT_EQ(code->text(), QStringLiteral("04"));
        EXPECT_FALSE(code->hasSelectedText());  // shown with the caret behind the group
        EXPECT_EQ(code->cursorPosition(), 2);
        // The library hides while its child dialog is up and must be visible again after the
        // click.
        EXPECT_FALSE(d->isVisible());
        gui::saveScreenshot(dialog, QStringLiteral("wdlgNewSymbol"));
    });
    d->findChild<QPushButton*>(QStringLiteral("PBNEU"))->click();
    EXPECT_TRUE(sawIt);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(acad_.commands().isEmpty());
}

// --- Calls served from the boxes; failures that must not pass for success --------------------------

TEST_F(SymbolLibraryTest, AnOpenServerServedFromTheMissingGroupsBoxLeavesTheLibraryOnTheNewTable) {
    // Marovelion changes the object profile while the box is open: the table the scan ran
    // over is replaced, and nothing of it may be touched afterwards.
    gui::ModalScript script;
    bool reopened = false;
    // The function runs as the box is answered, which is still inside the constructor of the
    // library. OPENSERVER thus replaces the table in the middle of the scan's aftermath.
    script.push(gui::ModalAnswer::button(
        gui::IDOK, [&] { reopened = app_->dispatch(QStringLiteral("OPENSERVER"), CallKind::Method, {}).ok(); }));
    auto d = open("09");
    ASSERT_EQ(script.requests(gui::ModalKind::MessageBox).size(), 1u);
    EXPECT_TRUE(reopened);
    ASSERT_NE(app_->server(), nullptr);
    // The pointer is fetched from app_ again because the old table is gone. The new one must not
    // be left in Turbo, and the seek below shows that it still answers.
    EXPECT_FALSE(app_->server()->Turbo());
    EXPECT_TRUE(d->symbols().isEmpty());
    EXPECT_TRUE(app_->server()->SeekCode(QStringLiteral("04110")));
}

TEST_F(SymbolLibraryTest, ADamagedDrawingGoesToTheErrorHandlerAndItsCellIsEmptied) {
    const QString a = platform::fs::nativePath(dirA_).value();
    // The file keeps its name and is still listed, so the entry exists, but only its first 48
    // bytes are left and no preview can be read from it.
    ASSERT_TRUE(testing_env::writeFile(a + "/Strauch.DWG", acadsim::drawingFileBytes("Strauch").left(0x30)));
    gui::ModalScript script;
    auto d = open("04");
    const auto boxes = script.requests(gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Systemmeldung"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!"));
    // The cell of the damaged drawing was emptied; the others show theirs.
    EXPECT_EQ(d->cellFile(6), QString());
    EXPECT_EQ(d->cellFile(5), dirB_ + QStringLiteral("\\BAUM.DWG"));
}

TEST_F(SymbolLibraryTest, ARecordThatCannotBeStoredIsReportedAndNothingIsSentOrDeleted) {
    const QString usr = QFileInfo(dir_).path() + QStringLiteral("/USR");
    const QString table = platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000");
    // 60 characters exceed the 40 of TYPUS. In the second case the data is fine, but another
    // connection holds the lock. The wording of that reason is not fixed here, so it stays empty.
    const struct {
        const char* what;
        QString typus;
        bool lockTable;  // another user holds the table: the record cannot be written
        const char* reason;
    } cases[] = {
        {"too long", QString(60, u'x'), false, "ist zu lang für die Beschreibung (höchstens 40 Zeichen)."},
        {"table locked", QStringLiteral("Eigener Baum"), true, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(testing_env::writeFile(usr + QStringLiteral("/Baum1.dwg"), "alt"));
        MyServer other(table);
        ASSERT_TRUE(other.Used());
        if (k.lockTable) ASSERT_TRUE(other.FLock());
        const int before = static_cast<int>(app_->server()->RecCount());
        gui::ModalScript script;
        script.pushButton(gui::IDYES);  // replace the user's file
        wdlgNewSymbol d(*app_, QStringLiteral("04"));
        NewSymbolFixture c = controls(d);
        c.code->setText(QStringLiteral("04160"));
        c.typus->setText(k.typus);
        c.block->setText(QStringLiteral("Baum1"));
        d.PBOK();
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        // The first box asks whether to replace the file and is answered with yes; the second
        // reports why the record could not be stored.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].caption, QStringLiteral("Benutzerdefiniertes Symbol"));
        const QString lead = QStringLiteral("Ich konnte das Symbol nicht speichern:\r\n");
        EXPECT_TRUE(boxes[1].text.startsWith(lead)) << qPrintable(boxes[1].text);
        // An empty expected reason matches any ending, so this is what demands that the locked
        // case names a reason at all.
        EXPECT_GT(boxes[1].text.size(), lead.size());
        EXPECT_TRUE(boxes[1].text.endsWith(QString::fromUtf8(k.reason))) << qPrintable(boxes[1].text);
        EXPECT_EQ(d.Result(), 0);  // still open
        // The user agreed to the replacement, yet the file must survive: it may be deleted only
        // after the record has been stored.
        EXPECT_TRUE(QFile::exists(usr + QStringLiteral("/Baum1.dwg")));
        EXPECT_TRUE(acad_.commands().isEmpty());
        EXPECT_FALSE(app_->server()->Changed());  // no appended record left in the shared buffer
        // The lock is given up before the server's own table is counted and searched again.
        other.Unlock();
        EXPECT_EQ(static_cast<int>(app_->server()->RecCount()), before);
        EXPECT_FALSE(app_->server()->SeekCode(QStringLiteral("04160")));
    }
}

// Another workstation gives the key to a designation after the dialog checked it and before
// "&OK": the key is checked again under the table's lock with the append, so that the catalogue
// holds one row of it; the refusal is told, the dialog stays open and nothing goes to the CAD
// program.
TEST_F(SymbolLibraryTest, AKeyTakenAtAnotherWorkstationAfterItsCheckIsRefusedAtOk) {
    const QString table = platform::fs::windowsPath(dir_) + QStringLiteral("\\KVNT0000");
    // The second form carries trailing blanks, so the check at "OK" must compare the key without
    // them to find it held.
    for (const char* taken : {"04160", "04160  "}) {
        SCOPED_TRACE(taken);
        wdlgNewSymbol d(*app_, QStringLiteral("04"));
        NewSymbolFixture c = controls(d);
        c.code->setText(QStringLiteral("04160"));
        c.typus->setText(QStringLiteral("Eigener Baum"));
        c.block->setText(QStringLiteral("Baum1"));
        ASSERT_TRUE(c.ok->isEnabled());
        {
            // This connection writes after the dialog has accepted the key, and its block ends
            // before PBOK, so that the refusal comes from the row it stored and not from a lock it
            // still holds.
            MyServer other(table);
            ASSERT_TRUE(other.Used());
            ASSERT_TRUE(other.Append());
            ASSERT_TRUE(other.FieldPut("CODE_NR", platform::xbase::Value(QString::fromLatin1(taken))));
            ASSERT_TRUE(other.FieldPut("TYPUS", platform::xbase::Value(QStringLiteral("Anderer Arbeitsplatz"))));
            ASSERT_TRUE(other.SaveRecord());
        }
        gui::ModalScript script;
        d.PBOK();
        const auto boxes = script.requests(gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Benutzerdefiniertes Symbol"));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("bereits vorhanden"))) << qPrintable(boxes[0].text);
        EXPECT_EQ(d.Result(), 0);  // still open
        EXPECT_FALSE(c.ok->isEnabled());
        EXPECT_EQ(d.hint(), boxes[0].text);
        EXPECT_TRUE(acad_.commands().isEmpty());
        EXPECT_FALSE(app_->server()->Changed());
        int rows = 0;
        // Counts over a connection of its own, and therefore sees what is in the table and not
        // what the server's buffer holds.
        MyServer reader(table);
        for (reader.GoTop(); !reader.EoF(); reader.Skip(1))
            if (reader.FieldGetTrim("CODE_NR").trimmed() == u"04160") ++rows;
        EXPECT_EQ(rows, 1);
        // The row of the other workstation goes again for the next case.
        ASSERT_TRUE(reader.GoTop());
        while (!reader.EoF() && reader.FieldGetTrim("CODE_NR").trimmed() != u"04160") reader.Skip(1);
        // The record is locked before it is deleted and committed before the lock is released, so
        // that other connections see the change. The next pass relies on it: its dialog must find
        // 04160 free again, or "OK" would not be enabled.
        ASSERT_TRUE(reader.RLock());
        ASSERT_TRUE(reader.Delete());
        ASSERT_TRUE(reader.Commit());
        reader.Unlock();
    }
}

TEST_F(SymbolLibraryTest, AProfileChangeServedFromTheOverwriteBoxStoresTheSymbolInTheNewTable) {
    const QString usr = QFileInfo(dir_).path() + QStringLiteral("/USR");
    ASSERT_TRUE(testing_env::writeFile(usr + QStringLiteral("/Baum1.dwg"), "alt"));
    gui::ModalScript script;
    // The profile changes between the user's answer and the storing. A table pointer fetched
    // before the box would be stale by then, so the dialog must ask the server for its table again
    // after the box closes.
    script.push(gui::ModalAnswer::button(
        gui::IDYES, [&] { EXPECT_TRUE(app_->dispatch(QStringLiteral("OPENSERVER"), CallKind::Method, {}).ok()); }));
    wdlgNewSymbol d(*app_, QStringLiteral("04"));
    NewSymbolFixture c = controls(d);
    c.code->setText(QStringLiteral("04160"));
    c.typus->setText(QStringLiteral("Eigener Baum"));
    c.block->setText(QStringLiteral("Baum1"));
    d.PBOK();
    EXPECT_EQ(d.Result(), 1);
    EXPECT_FALSE(QFile::exists(usr + QStringLiteral("/Baum1.dwg")));
    ASSERT_TRUE(app_->server()->SeekCode(QStringLiteral("04160")));
    EXPECT_EQ(app_->server()->FieldGetTrim("TYPUS"), QStringLiteral("Eigener Baum"));
}

}  // namespace
