/*
 * Tests the balance window from the outside: result tables are written to a temporary directory,
 * the window is opened on them, and its tabs, lists, clipboard text, message boxes and CAD
 * commands are compared with fixed expectations. The first fixture records the CAD commands
 * instead of sending them; the second adds the application object, to follow the flag that tells
 * whether a balance window exists. Windows that delete themselves are held through QPointer, and
 * pending deletions are delivered by hand before a test asks whether they are gone. Settings and
 * tables have to be written before the window under test is built.
 */
#include "app/balances/wdta_fl_bil.h"
#include "app/balances/balance_cad.h"
#include "app/balances/balance_settings.h"
#include "app/balances/balance_test_support.h"
#include "app/balances/balances.h"
#include "app/balances/wdta_fl_bil_def.h"
#include "app/balances/wdta_fl_bil_table.h"

#include "app/core/application/application.h"
#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/class_registry.h"
#include "lib/my_list_view.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/tab_control.h"
#include "platform/registry/registry.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/nested_loop.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/fs/current_dir.h"

#include <gtest/gtest.h>

using namespace marovelion;
using marovelion::testing::ResultRow;
using marovelion::testing::writeResultTable;

namespace {

// Joins the captions in tab order, so one comparison checks which tabs exist and how they are
// arranged.
QString tabTexts(const wdtaFlBil& w) {
    QStringList t;
    for (int i = 0; i < w.TABFLBIL()->count(); ++i) t << w.TABFLBIL()->tabText(i);
    return t.join(u'|');
}

// Gives each test its own table directory and an empty record of CAD commands.
class BalanceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create());
        dir_ = marovelion::testing::makeAttributeDirectory();
        // The sink captures the fixture, so TearDown has to take it out again; otherwise a later
        // command would reach a destroyed object.
        setCadCommandSinkForTest([this](const QString& c) { sent_ << c; });
    }
    void TearDown() override { setCadCommandSinkForTest({}); }
    // The window is handed this FL_ path even where the test wrote just an LI_ or ME_ table; it
    // finds those by the same drawing name. The path is plain concatenation, so dir_ has to end
    // with a separator.
    QString fl(const QString& drawing = QStringLiteral("Plan")) const {
        return dir_ + QStringLiteral("FL_") + drawing + QStringLiteral(".DBF");
    }
    // WriteString returns 0 on success. A window built earlier in the test is not told of the new
    // value.
    void setQuickZoom(const QString& value) {
        Class_HKCU reg;
        ASSERT_EQ(reg.WriteString(balanceSettingsKey(), QStringLiteral("QuickZoom"), value), 0);
    }
    QString quickZoom() {
        Class_HKCU reg;
        return reg.GetString(balanceSettingsKey(), QStringLiteral("QuickZoom"));
    }
    // Calls the handler directly, without mouse events or a visible window. A negative row stands
    // for a click between rows, which the list reports as a null item.
    static void click(wdtaFlBilTable* page, int row) {
        page->LISTVIEWMOUSEBUTTONDOWN(row < 0 ? nullptr : page->LVBILANZ()->Item(row));
    }
    static QPushButton* button(QWidget* w, const char* name) {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    QStringList sent_;
};

// The values are code, description, size, object id, running number and first value. Two rows
// share the code 01000, so a code alone does not identify an object; the row at index 2 is the
// single one of 02000.
const std::vector<ResultRow> kAreas{{"01000", "Wohnbaufläche", 1234.5, "A1", 1, 3},
                                    {"01000", "Wohnbaufläche", 765.5, "A2", 2, 3},
                                    {"02000", "Grünfläche", 50, "A3", 3, -1}};

// A table that exists but has no rows must be treated like one that does not exist: no tab, no
// page, and the selection falls to the first tab that is there.
TEST_F(BalanceWindow, ShowsATabForEachTableWithRows) {
    struct Case {
        const char* what;
        bool fl, flRows, li, liRows, me, meRows;
        const char* tabs;
        const char* selected;
    } cases[] = {
        {"all three", true, true, true, true, true, true,
         "Schematische Darstellung Flächen|Tabelle Flächen|Tabelle Linien|Tabelle Mengen", "TREE"},
        {"only ME_", false, false, false, false, true, true, "Tabelle Mengen", "MENGE"},
        {"FL_ empty, LI_ rows", true, false, true, true, false, false, "Tabelle Linien", "LINIE"},
        {"LI_ empty, ME_ rows", false, false, true, false, true, true, "Tabelle Mengen", "MENGE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new drawing name per case, P1 to P4, keeps the tables of one case out of sight of the
        // next.
        const QString drawing = QStringLiteral("P%1").arg(++n);
        const std::vector<ResultRow> one{{"01000", "X", 10, "I1"}};
        // Three states are possible per table: not written at all, written without rows, and
        // written with one row.
        if (c.fl) writeResultTable(dir_, "FL", drawing, 2, c.flRows ? one : std::vector<ResultRow>{});
        if (c.li) writeResultTable(dir_, "LI", drawing, 2, c.liRows ? one : std::vector<ResultRow>{});
        if (c.me) writeResultTable(dir_, "ME", drawing, 0, c.meRows ? one : std::vector<ResultRow>{});
        wdtaFlBil w(nullptr, fl(drawing), true);
        EXPECT_FALSE(w.Closed());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Bilanz"));
        EXPECT_EQ(tabTexts(w), QString::fromUtf8(c.tabs));
        EXPECT_EQ(w.TABFLBIL()->CurrentTabName(), QString::fromLatin1(c.selected));
        EXPECT_EQ(w.LineTable() != nullptr, c.liRows);
        EXPECT_EQ(w.QuantityTable() != nullptr, c.meRows);
        // The quantity page has no second measure.
        for (wdtaFlBilTable* p : w.Pages()) {
            // Caption counts columns from 1 while the string list counts from 0, so captions[2] is
            // the third column, the measure.
            QStringList captions;
            for (int i = 1; i <= p->LVBILANZ()->ColumnCount(); ++i) captions << p->LVBILANZ()->Caption(i);
            const QString third = p->Kind() == BalanceKind::Areas     ? QStringLiteral("Fläche (m²)")
                                  : p->Kind() == BalanceKind::Lengths ? QStringLiteral("Länge (m)")
                                                                      : QStringLiteral("Anzahl");
            EXPECT_EQ(captions[2], third);
            // Compares two truth values: the hectare or kilometre column must be present for areas
            // and lengths and absent for quantities.
            EXPECT_EQ(
                captions.contains(QStringLiteral("Fläche (ha)")) || captions.contains(QStringLiteral("Länge (km)")),
                p->Kind() != BalanceKind::Quantities);
            // isHidden is asked because the window is not shown here: isVisible would be false for
            // any control of it, hidden on purpose or not.
            EXPECT_TRUE(button(p, "PBEXCEL")->isHidden());
            // Grid lines, header drag and drop, full-row selection.
            EXPECT_EQ(p->LVBILANZ()->ExtendedStyle() & 49, 49);
        }
    }
}

// F1 in the balance window, in one of its pages and in the definition window opens the
// program's page on balances, which the help has.
TEST_F(BalanceWindow, F1OpensThePageOnBalances) {
    RegisterBalances();
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    wdtaFlBil w(nullptr, fl(), false);
    ASSERT_FALSE(w.Closed());
    wdtaFlBilDef definitions(nullptr);
    ASSERT_FALSE(w.Pages().empty());
    // The focus widget is where the search for a help topic starts, so the list deep inside a page
    // has to lead to the same topic as the window around it.
    for (const QWidget* focus :
         {static_cast<const QWidget*>(&w), static_cast<const QWidget*>(w.Pages().front()->LVBILANZ()),
          static_cast<const QWidget*>(&definitions)}) {
        const HelpTopic topic = HelpTopicFor(focus);
        EXPECT_TRUE(topic.file.isEmpty()) << "the program's help";
        EXPECT_EQ(topic.page, QStringLiteral("bilanzen.htm"));
    }
    // The topic name alone would not show a missing page, so the file itself is looked for in the
    // source tree.
    EXPECT_TRUE(QFileInfo::exists(testing_env::sourceDir() + QStringLiteral("/data/help/marov5_mv/bilanzen.htm")));
}

TEST_F(BalanceWindow, WithoutRowsItSaysSoAndCloses) {
    writeResultTable(dir_, "FL", "Leer", 2, {});
    // The first path leads to a table without rows, the second to no table at all. Both must end
    // in the same single warning and a null window.
    for (const QString& path : {fl(QStringLiteral("Leer")), fl(QStringLiteral("Fehlt"))}) {
        SCOPED_TRACE(path.toStdString());
        // The script answers the modal box and keeps a record of it; a real box would wait for a
        // user.
        platform::gui::ModalScript script;
        QWidget* w = WDTAFLBIL(nullptr, path, true);
        EXPECT_EQ(w, nullptr);
        // An assertion that stops the test, because the next checks index the first request.
        ASSERT_EQ(script.requests().size(), 1u);
        EXPECT_EQ(script.requests()[0].caption, QStringLiteral("Korvalin - Bilanzierung"));
        EXPECT_EQ(script.requests()[0].text,
                  QStringLiteral("Keine Bilanzdaten vorhanden!\r\nIch kann keine Bilanz anzeigen."));
        EXPECT_EQ(script.requests()[0].style & platform::gui::kIconMask, unsigned(platform::gui::MB_ICONWARNING));
    }
    // The empty table was let go: a new one can take its place.
    EXPECT_TRUE(createResultTable(QStringLiteral("Leer"), QStringLiteral("2"), QStringLiteral("FL"), dir_).ok());
}

TEST_F(BalanceWindow, TheTablesAreLetGoWhenTheWindowCloses) {
    // Both kinds of ownership are covered: the area table belongs to the window, the length table
    // to its page.
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    writeResultTable(dir_, "LI", "Plan", 1, kAreas);
    QWidget* w = WDTAFLBIL(nullptr, fl(), true);
    ASSERT_TRUE(w);
    // A table in use cannot be created anew. This refusal shows that the later success really
    // comes from closing the window.
    EXPECT_FALSE(createResultTable(QStringLiteral("Plan"), QStringLiteral("1"), QStringLiteral("LI"), dir_).ok());
    QPointer<QWidget> alive(w);
    button(w, "PBABBRUCH")->click();
    QApplication::processEvents();
    // processEvents leaves deferred deletions pending when no event loop is running, so they are
    // sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "closing deletes the window";
    EXPECT_TRUE(createResultTable(QStringLiteral("Plan"), QStringLiteral("1"), QStringLiteral("FL"), dir_).ok());
    EXPECT_TRUE(createResultTable(QStringLiteral("Plan"), QStringLiteral("1"), QStringLiteral("LI"), dir_).ok());
}

// Each inner block destroys its window before the next is built, so the next one can know the
// setting from the registry alone.
TEST_F(BalanceWindow, QuickZoomFollowsTheRegistry) {
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    {
        wdtaFlBil w(nullptr, fl(), true);
        EXPECT_TRUE(w.QUICKZOOM()) << "a missing value means on";
        auto* box = w.findChild<QCheckBox*>(QStringLiteral("CHKZOOM"));
        // The window is not shown, so isHidden tells whether the box was hidden explicitly: not in
        // the window on top, but in the one from the drawing page at the end.
        EXPECT_FALSE(box->isHidden());
        EXPECT_EQ(box->text(), QStringLiteral("Auto&Zoom"));
        EXPECT_EQ(box->toolTip(), QStringLiteral("in AutoCAD zoomen"));
        box->click();
        EXPECT_EQ(quickZoom(), QStringLiteral("0"));
    }
    {
        wdtaFlBil w(nullptr, fl(), true);
        EXPECT_FALSE(w.QUICKZOOM());
        w.findChild<QCheckBox*>(QStringLiteral("CHKZOOM"))->click();
        EXPECT_EQ(quickZoom(), QStringLiteral("1"));
    }
    // A value that is neither "0" nor "1" must still count as on.
    setQuickZoom(QStringLiteral("ja"));
    wdtaFlBil w(nullptr, fl(), false);
    EXPECT_TRUE(w.QUICKZOOM()) << "any value but \"0\" means on";
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("CHKZOOM"))->isHidden());
}

// A click the user's settings cannot keep is told; the box stays as clicked for this window.
TEST_F(BalanceWindow, AQuickZoomTheSettingsCannotKeepIsTold) {
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    setQuickZoom(QStringLiteral("1"));
    wdtaFlBil w(nullptr, fl(), true);
    namespace reg = platform::registry;
    // A directory standing where the registry file's lock file belongs keeps the lock from being
    // taken, and so the write from succeeding. An existing lock file is removed first, since
    // mkpath cannot make a directory in its place.
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    platform::gui::ModalScript script;
    w.findChild<QCheckBox*>(QStringLiteral("CHKZOOM"))->click();
    // The obstacle goes before the results are looked at, so that the registry can be used
    // normally again by the rest of the test.
    ASSERT_TRUE(QDir().rmdir(lock));
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Bilanz"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral(
        "Die Einstellung \u201EAutoZoom\u201C konnte nicht gespeichert werden.\r\n\r\nDie Registrierungsdatei")))
        << boxes[0].text.toStdString();
    // The window and the registry now differ: the click counts for this window, while the stored
    // value is still the old one.
    EXPECT_FALSE(w.QUICKZOOM());
    EXPECT_EQ(quickZoom(), QStringLiteral("1"));
}

TEST_F(BalanceWindow, APickedObjectIsShownByClickOrButton) {
    // The object ids are chosen for their form: one contains a quotation mark, which must arrive
    // escaped with a backslash in the CAD command, and one has blanks around it, which must be
    // stripped.
    writeResultTable(dir_, "FL", "Plan", 1, {{"01000", "Wohnen", 10, "AB\"1"}, {"02000", "Grün", 20, " A2 "}});
    struct Case {
        const char* what;
        bool onTop;
        const char* quickZoom;
        bool sentOnClick;
        bool buttonEnabled;
    } cases[] = {{"on top, QuickZoom on", true, "1", true, false},
                 {"on top, QuickZoom off", true, "0", false, true},
                 {"from the drawing page, QuickZoom stored on", false, "1", false, false},
                 {"from the drawing page, QuickZoom off", false, "0", false, true}};
    // The click sends a command only when the window is on top and QuickZoom is on, while the
    // button depends on QuickZoom alone. In the third case, therefore, the pick neither sends
    // anything nor enables the button.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent_.clear();
        setQuickZoom(QString::fromLatin1(c.quickZoom));
        // Built anew for each case because the stored QuickZoom is read for the window being
        // opened.
        wdtaFlBil w(nullptr, fl(), c.onTop);
        wdtaFlBilTable* page = w.Pages().at(0);
        // Before the first pick there is no object to show, whatever QuickZoom says.
        EXPECT_FALSE(button(page, "PBZEIGEN")->isEnabled());
        click(page, -1);
        EXPECT_FALSE(button(page, "PBZEIGEN")->isEnabled()) << "a click between rows picks nothing";
        click(page, 0);
        EXPECT_EQ(page->ChosenObject(), QStringLiteral("AB\"1"));
        EXPECT_EQ(sent_, c.sentOnClick ? QStringList{QStringLiteral("(C:OBJZEIG \"AB\\\"1\") ")} : QStringList{});
        EXPECT_EQ(button(page, "PBZEIGEN")->isEnabled(), c.buttonEnabled);
        sent_.clear();
        click(page, 1);
        // Calls the method itself, so it works even where the button is disabled.
        page->PBZEIGEN();
        // Looks at the last command because the click before it may have sent one as well: with
        // the window on top and QuickZoom on there are two, otherwise one.
        EXPECT_EQ(sent_.value(sent_.size() - 1), QStringLiteral("(C:OBJZEIG \"A2\") "));
    }
}

// The CAD program's answer to the zoom is waited for with the client calls served meanwhile;
// one of them may end the balance window (a new balance, a new area table), its pages with it:
// the page clicked then touches nothing of itself afterwards.
TEST_F(BalanceWindow, APageWhoseWindowEndsWhileTheCadProgramZoomsTouchesNothingAfterIt) {
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    setQuickZoom(QStringLiteral("1"));
    // The window lives on the heap because closing it deletes it; a local object would be
    // destroyed twice.
    QPointer<wdtaFlBil> w(new wdtaFlBil(nullptr, fl(), true));
    QPointer<wdtaFlBilTable> page(w->Pages().at(0));
    // Replaces the fixture's sink with one that closes the window while the page is still waiting
    // inside showObjectInCad. The check of w keeps a further command from closing a window that is
    // gone.
    setCadCommandSinkForTest([&](const QString& c) {
        sent_ << c;
        if (w) w->close();
    });
    // The list needs its real geometry, since the press below is aimed at the position of a row.
    w->SHOW();
    // Pressed with the mouse, as a user does: the list's own handling goes on after the pick.
    MyListView* list = page->LVBILANZ();
    const QPoint at = list->visualItemRect(list->Item(0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(sent_.size(), 1);
    // Closing hides the window at once, while its deletion may still be pending, so either state
    // is accepted here.
    EXPECT_TRUE(w.isNull() || !w->isVisible()) << "the window was not closed";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(page.isNull());
}

// The next balance of the project window (SHOWFLBIL) closes the window and deletes it later,
// from inside the wait's loop: the deletion comes while the page's list is still in the press
// that picked the object, and nothing of the window or its list is used afterwards.
TEST_F(BalanceWindow, AWindowDeletedWhileTheCadProgramZoomsIsUsedNoMore) {
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    setQuickZoom(QStringLiteral("1"));
    QPointer<wdtaFlBil> w(new wdtaFlBil(nullptr, fl(), true));
    QPointer<wdtaFlBilTable> page(w->Pages().at(0));
    // Goes further than closing: the deletion of the window is carried out before the sink
    // returns. The page then has to outlive its window, because its list is still handling the
    // press.
    setCadCommandSinkForTest([&](const QString& c) {
        sent_ << c;
        if (!w) return;
        w->close();
        w->deleteLater();
        // As the wait's loop would: the window's deletion comes while the zoom is waited for.
        testing_env::runNestedLoopRound();
    });
    w->SHOW();
    MyListView* list = page->LVBILANZ();
    const QPoint at = list->visualItemRect(list->Item(0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    // The page has merely been queued for deletion, so its list still exists and can take the
    // release. The deferred deletions sent afterwards remove the page.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(sent_.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(page.isNull());
}

// The list is a copy made when the page was built, so it can show rows the table no longer has.
TEST_F(BalanceWindow, AClickOnARowWhoseCodeIsGoneKeepsThePick) {
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    // With QuickZoom off a click just picks, and no CAD command mixes into the test.
    setQuickZoom(QStringLiteral("0"));
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilTable* page = w.Pages().at(0);
    click(page, 0);
    ASSERT_EQ(page->ChosenObject(), QStringLiteral("A1"));
    // The table changed since the list was built: the row of 02000 is gone.
    std::unique_ptr<MyServer> writer = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Seek(platform::xbase::Value(QStringLiteral("02000"))));
    // The record is locked before it is written, as the table is open twice.
    ASSERT_TRUE(writer->RLock());
    ASSERT_TRUE(writer->FieldPut("CODE_NR", platform::xbase::Value(QStringLiteral("03000"))));
    ASSERT_TRUE(writer->SaveRecord());
    ASSERT_TRUE(writer->Commit());
    // The record number before the click is kept, since a failed seek moves the record pointer and
    // the page has to put it back.
    const std::uint32_t before = w.Server()->RecNo();
    click(page, 2);
    EXPECT_EQ(page->ChosenObject(), QStringLiteral("A1"));
    EXPECT_EQ(w.Server()->RecNo(), before);
}

// A row's code gone from the table, while a longer code that begins with it is still there: the
// click finds no row of its code, and the pick stays as it was.
TEST_F(BalanceWindow, AClickOnARowWhoseCodeIsGoneIsNotTakenForALongerCode) {
    // The two codes share a beginning: a seek that accepts prefixes would find "1.10" when asked
    // for "1.1".
    writeResultTable(dir_, "FL", "Plan", 0, {{"1.1", "Weg", 2, "W1"}, {"1.10", "Wegrand", 3, "W10"}});
    setQuickZoom(QStringLiteral("0"));
    wdtaFlBil w(nullptr, fl(), true);
    wdtaFlBilTable* page = w.Pages().at(0);
    // Makes sure that the row clicked later is the one whose code is about to change.
    ASSERT_EQ(page->LVBILANZ()->Item(0)->text(0), QStringLiteral("1.1"));
    std::unique_ptr<MyServer> writer = FLSERVER(dir_ + QStringLiteral("FL_Plan"));
    ASSERT_TRUE(writer);
    // The record is looked up by its object id, which is unique here, so that surely "1.1" and not
    // "1.10" is changed.
    ASSERT_TRUE(writer->SetOrder(QStringLiteral("OBJ_ID")));
    ASSERT_TRUE(writer->SeekExact(platform::xbase::Value(QStringLiteral("W1"))));
    ASSERT_TRUE(writer->RLock());
    ASSERT_TRUE(writer->FieldPut("CODE_NR", platform::xbase::Value(QStringLiteral("9.9"))));
    ASSERT_TRUE(writer->SaveRecord());
    ASSERT_TRUE(writer->Commit());
    click(page, 0);
    // Nothing had been picked before, so a click that finds no row leaves the pick empty and the
    // button disabled.
    EXPECT_EQ(page->ChosenObject(), QString());
    EXPECT_FALSE(button(page, "PBZEIGEN")->isEnabled());
}

// Opened from a window at the screen's bottom right corner, the balance window lies on the screen.
TEST_F(BalanceWindow, OpensOnTheScreenOverTheWindowThatOpensIt) {
    writeResultTable(dir_, "FL", "Plan", 2, kAreas);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The owner is 200 by 150 pixels and lies in the bottom right corner, so a larger window
    // centred over it would reach beyond the available area on two sides.
    owner.setGeometry(screen.right() - 200, screen.bottom() - 150, 200, 150);
    owner.show();
    QApplication::processEvents();
    // On the heap, as the close at the end of the test gives it up for deletion.
    auto* w = new wdtaFlBil(&owner, fl(), false);
    ASSERT_FALSE(w->Closed());
    w->SHOW();
    QApplication::processEvents();
    const QRect frame = w->frameGeometry();
    // The frame is compared, not the client area, so that title bar and borders have to be on the
    // screen too.
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                        << frame.height();
    // Centred over the owner it would reach past the corner: it stands in the corner.
    EXPECT_EQ(frame.bottomRight(), screen.bottomRight());
    w->close();
}

// A result table whose index is gone (a creation cut off between taking the old index away and
// putting the new table in its place leaves the old rows without it): the window walks it in
// the order CODE_NR all the same, so each code comes once in the sums.
TEST_F(BalanceWindow, ATableWithoutItsIndexIsShownInCodeOrder) {
    // The area table is opened by the window and the length table belongs to its page, so both are
    // tried without an index.
    for (const char* type : {"FL", "LI"}) {
        // The record order is 02000, 01000, 02000. Walked in that order, the code 02000 would form
        // two groups with the sums 10 and 20.
        writeResultTable(
            dir_, QString::fromLatin1(type), QStringLiteral("Plan"), 0,
            {{"02000", "Grün", 10, "G1", 1}, {"01000", "Wohnen", 5, "W1", 2}, {"02000", "Grün", 20, "G2", 3}});
        // The index is a file of its own beside the table; nativePath gives the name under which
        // the file system knows it.
        const QString cdx =
            platform::fs::nativePath(dir_ + QString::fromLatin1(type) + QStringLiteral("_Plan.CDX")).value();
        // If the removal failed, the index would still be there and the test would prove nothing,
        // so it stops here.
        ASSERT_TRUE(QFile::remove(cdx));
    }
    wdtaFlBil w(nullptr, fl(), true);
    ASSERT_EQ(w.Pages().size(), 2u);
    for (wdtaFlBilTable* page : w.Pages()) {
        SCOPED_TRACE(static_cast<int>(page->Kind()));
        EXPECT_EQ(page->LVBILANZ()->Item(0)->text(0), QStringLiteral("01000"));
        page->PBKOPIEREN(false);
        const QString text = QApplication::clipboard()->text();
        // The detail part lists 02000 twice, once per object, so the count is made in the text
        // from the heading of the sums on.
        const QString sums = text.mid(text.indexOf(QStringLiteral("Kumulierter")));
        EXPECT_EQ(sums.count(QStringLiteral("\r\n02000\t")), 1) << sums.toStdString();
        EXPECT_EQ(sums.count(QStringLiteral("\r\n01000\t")), 1) << sums.toStdString();
        // 10 and 20 add up to 30, written without a decimal point because the table was created
        // with 0 decimals.
        EXPECT_TRUE(sums.contains(QStringLiteral("\r\n02000\tGrün\t30\t"))) << sums.toStdString();
    }
}

TEST_F(BalanceWindow, ListRowsShowTheFieldsWithTheirDecimals) {
    // The area table has two decimals and the length table one, to show that the quotient columns
    // have two in either case.
    writeResultTable(dir_, "FL", "Plan", 2, {{"01000", "Wohnen", 1234.5, "A1", 7, 3, "EFH", 2}});
    writeResultTable(dir_, "LI", "Plan", 1, {{"05000", "Hecke", 2500, "L1"}});
    wdtaFlBil w(nullptr, fl(), true);
    ASSERT_EQ(w.Pages().size(), 2u);
    const MyListView* areas = w.Pages()[0]->LVBILANZ();
    const MyListView* lengths = w.Pages()[1]->LVBILANZ();
    QStringList row;
    for (int c = 0; c < areas->ColumnCount(); ++c) row << areas->Item(0)->text(c);
    // The size 1234.5 is shown as "1234.50" after its field's two decimals, and 1234.5 / 10000 =
    // 0.12345 as "0.12". Then follow object id, running number, three values, building type and
    // units; the empty text at the end belongs to the filler column.
    EXPECT_EQ(row, (QStringList{"01000", "Wohnen", "1234.50", "0.12", "A1", "7", "3", "0", "0", "EFH", "2.00", ""}));
    // 2500 m / 1000 = 2.5 km, shown with two decimals.
    EXPECT_EQ(lengths->Item(0)->text(3), QStringLiteral("2.50"));
    EXPECT_EQ(areas->Item(0)->textAlignment(2) & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(areas->SavedCaptions().size(), 12);
}

// The clipboard texts, byte for byte.
TEST_F(BalanceWindow, ClipboardTextsCarryEveryObjectAndTheSumsPerCode) {
    // The decimals are those the table is created with; they decide how sizes and sums are
    // written, but not the quotients.
    struct Case {
        const char* what;
        const char* type;
        int decimals;
        std::vector<ResultRow> rows;
        QString expected;
    };
    const QString tab = QStringLiteral("\t");
    // In the first case the sizes 1234.5 and 765.5 give the sum 2000.0 and 0.20 ha. Quantities
    // have no total, just code and name. The codes out of order must come sorted, with 1 + 3 =
    // 4.00 for 02000. Empty codes form one group under its first name, "A", with 15000 m² as 1.50
    // ha. Area and length sum lines end without a tab, the other data lines with one.
    const Case cases[] = {
        {"areas",
         "FL",
         1,
         {{"01000", "Wohnen", 1234.5, "A1", 1, 3}, {"01000", "Wohnen", 765.5, "A2", 2, 3}},
         QStringLiteral("Korvalin Marovelion 5-Flächenbilanz\r\n\r\n"
                        "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n"
                        "01000\tWohnen\t1234.5\t0.12\t1\t3\t0\t0\t\r\n"
                        "01000\tWohnen\t765.5\t0.08\t2\t3\t0\t0\t\r\n"
                        "\r\n\r\n\r\nKumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n"
                        "01000\tWohnen\t2000.0\t0.20\r\n")},
        {"lengths",
         "LI",
         0,
         {{"05000", "Hecke", 2500, "L1", 1}},
         QStringLiteral("Korvalin Marovelion 5-Längenbilanz\r\n\r\n"
                        "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n"
                        "05000\tHecke\t2500\t2.50\t1\t0\t0\t0\t\r\n"
                        "\r\n\r\n\r\nKumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\t\r\n"
                        "05000\tHecke\t2500\t2.50\r\n")},
        {"quantities",
         "ME",
         0,
         {{"07000", "Baum", 3, "M1", 1, 2, "Laub", 1.5}, {"07000", "Baum", 4, "M2", 2, 2}},
         QStringLiteral("Korvalin Marovelion 5-Mengenbilanz\r\n\r\n"
                        "Einzelnachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tANZAHL\tNUMMER\tWERT1\tWERT2\tWERT3\tGEBÄUDETYP\tWOHNEINHEITEN\t\r\n"
                        "07000\tBaum\t3\t1\t2\t0\t0\tLaub\t1.50\t\r\n"
                        "07000\tBaum\t4\t2\t2\t0\t0\t\t0.00\t\r\n"
                        "\r\n\r\n\r\nKumulierter Nachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\t\r\n"
                        "07000\tBaum\t\r\n")},
        {"codes in record order 02000, 01000, 02000",
         "FL",
         2,
         {{"02000", "Grün", 1, "G1"}, {"01000", "Wohnen", 2, "W1"}, {"02000", "Grün", 3, "G2"}},
         QStringLiteral("Korvalin Marovelion 5-Flächenbilanz\r\n\r\n"
                        "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n"
                        "01000\tWohnen\t2.00\t0.00\t0\t0\t0\t0\t\r\n"
                        "02000\tGrün\t1.00\t0.00\t0\t0\t0\t0\t\r\n"
                        "02000\tGrün\t3.00\t0.00\t0\t0\t0\t0\t\r\n"
                        "\r\n\r\n\r\nKumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n"
                        "01000\tWohnen\t2.00\t0.00\r\n"
                        "02000\tGrün\t4.00\t0.00\r\n")},
        {"every code empty",
         "FL",
         0,
         {{"", "A", 10000, "E1"}, {"", "B", 5000, "E2"}},
         QStringLiteral("Korvalin Marovelion 5-Flächenbilanz\r\n\r\n"
                        "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n"
                        "\tA\t10000\t1.00\t0\t0\t0\t0\t\r\n"
                        "\tB\t5000\t0.50\t0\t0\t0\t0\t\r\n"
                        "\r\n\r\n\r\nKumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n"
                        "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n"
                        "\tA\t15000\t1.50\r\n")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString drawing = QStringLiteral("K%1").arg(++n);
        writeResultTable(dir_, QString::fromLatin1(c.type), drawing, c.decimals, c.rows);
        wdtaFlBil w(nullptr, fl(drawing), true);
        ASSERT_EQ(w.Pages().size(), 1u);
        MyServer* table = w.Pages()[0]->Table();
        ASSERT_TRUE(table->GoTop());
        // The first row in the order CODE_NR, which need not be record 1: in the case with mixed
        // codes it is the record of 01000.
        const std::uint32_t first = table->RecNo();
        // The copy starts with the table on its last row, so a text that began at the current
        // record would lack the rows before it.
        ASSERT_TRUE(table->GoBottom());
        platform::gui::ModalScript script;
        w.Pages()[0]->PBKOPIEREN(true);
        EXPECT_EQ(QApplication::clipboard()->text(), c.expected);
        ASSERT_EQ(script.requests().size(), 1u);
        // One side is made a std::string so that the characters are compared; two const char
        // pointers would be compared by address.
        const QString kind = c.type == std::string("FL")   ? QStringLiteral("Flächenbilanz")
                             : c.type == std::string("LI") ? QStringLiteral("Längenbilanz")
                                                           : QStringLiteral("Mengenbilanz");
        EXPECT_EQ(script.requests()[0].caption, kind);
        EXPECT_EQ(script.requests()[0].text, QStringLiteral("Das Ergebnis für die ") + kind +
                                                 QStringLiteral(" wurde\r\nin die Windows-Zwischenablage kopiert!"));
        EXPECT_EQ(table->RecNo(), first) << "the table is left on its first row";
        // The earlier request is cleared so that the next check sees what the copy without
        // confirmation causes: no box.
        script.clearRequests();
        w.Pages()[0]->PBKOPIEREN(false);
        EXPECT_TRUE(script.requests().empty());
        EXPECT_EQ(QApplication::clipboard()->text(), c.expected) << "the same text again";
    }
}

TEST_F(BalanceWindow, ScreenshotsOfEveryPage) {
    // All three tables have rows, so all four tabs exist and can be selected in turn.
    writeResultTable(dir_, "FL", "Plan", 2, kAreas);
    writeResultTable(dir_, "LI", "Plan", 2, {{"05000", "Hecke", 2500, "L1", 1}, {"05100", "Zaun", 120.25, "L2", 2}});
    writeResultTable(dir_, "ME", "Plan", 0, {{"07000", "Baum", 3, "M1", 1, 2, "Laub", 1}});
    wdtaFlBil w(nullptr, fl(), true);
    w.show();  // as the project window shows it
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The window from the drawing page is a temporary and is destroyed at the end of this
    // statement; it must lack the flag that keeps the other one in front.
    EXPECT_FALSE(wdtaFlBil(nullptr, fl(), false).windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char* tab : {"TREE", "FORM", "LINIE", "MENGE"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(w.TABFLBIL()->SelectTab(QString::fromLatin1(tab)));
        QApplication::processEvents();
        // The page asked for is the one in front, and it shows its controls.
        EXPECT_EQ(w.TABFLBIL()->CurrentTabName(), QString::fromLatin1(tab));
        QWidget* page = w.TABFLBIL()->currentWidget();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        // A page can be in front and still be blank, so its visible child widgets are counted.
        int shown = 0;
        for (const QWidget* control : page->findChildren<QWidget*>()) shown += control->isVisible() ? 1 : 0;
        EXPECT_GT(shown, 0) << "an empty page";
        // Pictures are saved only when a directory for them is set; the checks above run in any
        // case.
        if (!platform::gui::screenshotDir().isEmpty())
            EXPECT_FALSE(
                platform::gui::saveScreenshot(&w, QStringLiteral("wdtaFlBil-") + QString::fromLatin1(tab)).isEmpty());
    }
    EXPECT_LAYOUT_FITS(&w);  // every page in turn
}

}  // namespace

namespace {

// The application object's LFLBILOPEN while a balance window exists, and the shell command of
// the balance definitions that refuses to open meanwhile.
class BalanceFlag : public BalanceWindow {
protected:
    // The base comes first because the application object is created on the data directory it
    // prepares.
    void SetUp() override {
        BalanceWindow::SetUp();
        const QString dbk = data_.dataDir();
        app_ = std::make_unique<MRV2000>(QStringList{"Marovelion"},
                                         platform::fs::windowsPath(dbk) + QStringLiteral("\\Marovelion"));
        RegisterBalances();
    }
    // In reverse order: the application object ends while its data directory still exists.
    void TearDown() override {
        app_.reset();
        BalanceWindow::TearDown();
    }
    // Reads the flag through dispatch, the way a client asks for a property, so the property's
    // name and type are tested along with its value.
    bool flag() {
        return app_->dispatch(QStringLiteral("LFLBILOPEN"), platform::com::CallKind::Get, {}).value().logical();
    }
    std::unique_ptr<MRV2000> app_;
};

TEST_F(BalanceFlag, IsSetWhileTheWindowExistsAndKeepsTheDefinitionsClosed) {
    // One table is enough for all cases, since each window has ended before the next is opened on
    // it.
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    MYSHELLWINDOW shell(app_.get());
    ASSERT_FALSE(flag());
    // The first two ways run through closing and a deferred deletion; the third destroys the
    // window directly, without a close. The flag has to be cleared by all three.
    struct Case {
        const char* how;
        std::function<void(QWidget*)> end;
    } cases[] = {{"Abbrechen", [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("PBABBRUCH"))->click(); }},
                 {"close box", [](QWidget* w) { w->close(); }},
                 {"destroyed by the project window", [](QWidget* w) { delete w; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QPointer<QWidget> w = WDTAFLBIL(nullptr, fl(), true);
        ASSERT_TRUE(w);
        EXPECT_TRUE(flag());
        EXPECT_TRUE(BalanceViewerOpen());
        {
            platform::gui::ModalScript script;
            // The definition windows are counted before and after, so that a refusal which showed
            // the message but opened the window all the same would be noticed.
            const int before = shell.findChildren<QWidget*>(QStringLiteral("WDTAFLBILDEF")).size();
            shell.MENUCOMMAND(QStringLiteral("EXTRASFLBIL"));
            ASSERT_EQ(script.requests().size(), 1u);
            EXPECT_EQ(script.requests()[0].caption, QStringLiteral("Flächenbilanz"));
            EXPECT_EQ(script.requests()[0].text,
                      QStringLiteral("Ich kann die Flächenbilanzverwaltung nicht laden,\r\nwenn eine "
                                     "Flächenbilanz angezeigt wird!\r\nBitte schließen Sie das "
                                     "Flächenbilanzfenster!"));
            EXPECT_EQ(shell.findChildren<QWidget*>(QStringLiteral("WDTAFLBILDEF")).size(), before);
        }
        c.end(w);
        // After the button or the close box the window is still waiting for its deletion; after a
        // plain delete this has nothing left to do for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        EXPECT_FALSE(flag());
    }
    // With no balance window left, the same command must work: no message and exactly one
    // definition window.
    platform::gui::ModalScript script;
    shell.MENUCOMMAND(QStringLiteral("EXTRASFLBIL"));
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
    EXPECT_EQ(shell.findChildren<QWidget*>(QStringLiteral("WDTAFLBILDEF")).size(), 1);
}

// The window on top and the one from the drawing page may be open at once: the flag stays set
// until the last of them ends, whichever ends first and however.
TEST_F(BalanceFlag, StaysSetWhileAnotherBalanceWindowIsOpen) {
    writeResultTable(dir_, "FL", "Plan", 1, kAreas);
    MYSHELLWINDOW shell(app_.get());
    struct Case {
        const char* how;
        std::function<void(QWidget*)> end;
    } cases[] = {{"Abbrechen", [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("PBABBRUCH"))->click(); }},
                 {"close box", [](QWidget* w) { w->close(); }},
                 {"destroyed", [](QWidget* w) { delete w; }}};
    // Three ways of ending times two orders of opening give six runs, each with two windows on the
    // same table.
    for (const Case& c : cases) {
        for (const bool firstOnTop : {true, false}) {
            SCOPED_TRACE(std::string(c.how) + (firstOnTop ? ", on top first" : ", drawing page first"));
            QPointer<QWidget> first = WDTAFLBIL(nullptr, fl(), firstOnTop);
            QPointer<QWidget> second = WDTAFLBIL(nullptr, fl(), !firstOnTop);
            ASSERT_TRUE(first && second);
            c.end(first);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(first.isNull());
            // A flag that was simply cleared by any window's end would fail here, as one of the
            // two still exists.
            EXPECT_TRUE(flag()) << "the other window is still open";
            {
                platform::gui::ModalScript script;
                const auto before = shell.findChildren<QWidget*>(QStringLiteral("WDTAFLBILDEF")).size();
                shell.MENUCOMMAND(QStringLiteral("EXTRASFLBIL"));
                // The shell command has to follow the remaining window as well: one refusal, and
                // no further definition window.
                EXPECT_EQ(script.requests(platform::gui::ModalKind::MessageBox).size(), 1u);
                EXPECT_EQ(shell.findChildren<QWidget*>(QStringLiteral("WDTAFLBILDEF")).size(), before);
            }
            // The second window ends the same way as the first, and now the flag must go.
            c.end(second);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(second.isNull());
            EXPECT_FALSE(flag());
        }
    }
}

}  // namespace
