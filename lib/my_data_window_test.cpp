/*
 * Checks the behaviour of data windows and their list views on real widgets: the modal state,
 * centring, anchors, column sorting, and the writing of bound edits to a table. Sorting tests go
 * through ListFixture, which fills a list and hands a column name to the window's click handler,
 * then reads back the order of the rows. Tests of bound edits create a table in the scratch
 * directory, open it through a server and a data source, and give that source to a window whose
 * controls carry the field names. Message boxes and beeps are read from a ModalScript, which has
 * to exist before the action that raises them. Child widgets are created with new and belong to
 * their parent, so the shell or window on the stack frees them.
 */
#include "lib/my_data_window.h"
#include "lib/dyn_control.h"
#include "lib/my_dialog_window.h"
#include "lib/my_list_view.h"
#include "lib/my_server_data_source.h"

#include "platform/gui/modal_seam.h"
#include "platform/gui/window_util.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace platform::gui;

// The level is made of a second data window and a plain widget, because siblings of either kind
// must be disabled. The modal window itself has to stay enabled, or nothing could be operated any
// more.
TEST(MyDataWindow, SetModalDisablesTheOtherWindowsOfItsLevelUntilClosed) {
    QWidget shell;
    auto* a = new MyDataWindow(&shell);
    auto* b = new MyDataWindow(&shell);
    auto* c = new QWidget(&shell);
    EXPECT_FALSE(b->IsModal());
    b->SetModal(true);
    EXPECT_TRUE(b->IsModal());
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(b->isEnabled());
    b->close();
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(c->isEnabled());
}

// Closing is not the only way a window ends: a parent may delete it. Here close() is never called,
// so only destruction can enable the others again.
TEST(MyDataWindow, AModalWindowDestroyedWithoutClosingEnablesItsLevelAgain) {
    // Inside the shell, inside a sub-window of an MDI area, and at the top level.
    for (int where : {0, 1, 2}) {
        SCOPED_TRACE(where);
        QWidget shell;
        auto* area = new QMdiArea(&shell);
        QWidget* other = nullptr;
        QWidget* doomed = nullptr;
        MyDataWindow* modal = nullptr;
        // The window of the top-level case has no parent to free it, so this pointer owns it.
        std::unique_ptr<QWidget> top;
        if (where == 0) {
            other = new QWidget(&shell);
            doomed = modal = new MyDataWindow(&shell);
        } else if (where == 1) {
            // Inside an MDI area the siblings are the QMdiSubWindow frames that addSubWindow
            // returns, not the widgets within them. The enabled state is therefore read from the
            // frame.
            other = area->addSubWindow(new QWidget);
            modal = new MyDataWindow(nullptr);
            // The frame owns the data window, so deleting the frame destroys the modal window as
            // its child, as happens when a whole sub-window is discarded.
            doomed = area->addSubWindow(modal);
        } else {
            top = std::make_unique<QWidget>();
            other = top.get();
            doomed = modal = new MyDataWindow(nullptr);
        }
        modal->SetModal(true);
        // Without this check the last expectation would also pass if SetModal had disabled
        // nothing.
        ASSERT_FALSE(other->isEnabled());
        delete doomed;
        EXPECT_TRUE(other->isEnabled());
    }
}

// IsModal() answers true after SetModal(false) too, so it tells that SetModal was called and not
// that other windows are disabled now. The sibling is disabled by hand here, so the window has no
// record of having disabled it; closing must enable the level as a whole and not just the windows
// it disabled itself.
TEST(MyDataWindow, SetModalFalseStillCountsAsModalAndClosingEnablesAgain) {
    QWidget shell;
    auto* a = new MyDataWindow(&shell);
    auto* b = new MyDataWindow(&shell);
    b->SetModal(false);
    EXPECT_TRUE(b->IsModal());
    a->setEnabled(false);
    b->close();
    EXPECT_TRUE(a->isEnabled());
}

namespace {

// A two-column list in a data window, ready to be sorted. The members depend on each other in the
// order they are declared: the window needs the shell, and the list needs the window's surface, so
// they must not be rearranged.
struct ListFixture {
    QWidget shell;
    MyDataWindow* window = new MyDataWindow(&shell);
    MyListView* lv = new MyListView(window->Surface());
    explicit ListFixture(const std::vector<QVariant>& values) {
        lv->AddColumn("WERT", "Wert");
        lv->AddColumn("NAME", "Name");
        int n = 0;
        for (const QVariant& v : values) {
            auto* item = lv->AddItem(new ListViewItem);
            // An invalid QVariant leaves the row without any value in WERT, which is a different
            // thing from an empty text or a zero.
            if (v.isValid()) item->SetValue(lv, "WERT", v);
            // Rows are named r1, r2, r3 in the order they are added, so the names read after a
            // sort show where each row went.
            item->SetValue(lv, "NAME", QStringLiteral("r%1").arg(++n));
        }
        // The captions must be saved once the columns exist. Sorting then puts its marker on the
        // saved text, and without this call the markers would pile up from click to click.
        lv->SaveCaption();
    }
    QStringList names() const {
        QStringList out;
        // Item texts count columns from 0, so 1 is NAME here, whereas Caption() and ColumnName()
        // count from 1 and give WERT for 1.
        for (int i = 0; i < lv->ItemCount(); ++i) out << lv->Item(i)->text(1);
        return out;
    }
    // Calls the handler directly with the column's name, so no header has to be shown or hit with
    // the mouse. The column counts from 1.
    void click(int column) { window->ListViewColumnClick(lv, lv->ColumnName(column)); }
};

}  // namespace

// The first click and the second both put the greatest value first, although style and marker
// differ; only from the second click on does the order alternate with them. With 2, 3, 1 in r1 to
// r3, the first ascending order (r3, r1, r2) comes at the third click. Later tests rely on this:
// one click gives greatest first, and two more give ascending.
TEST(MyDataWindow, ColumnClicksSortAndMarkAsTheDirectionBitSays) {
    ListFixture f({QVariant(2), QVariant(3), QVariant(1)});
    struct Step {
        QStringList order;
        int style;
        QString caption;
    } steps[] = {
        {{"r2", "r1", "r3"}, LVS_SORTASCENDING, "Wert >"},
        {{"r2", "r1", "r3"}, LVS_SORTDESCENDING, "Wert <"},
        {{"r3", "r1", "r2"}, LVS_SORTASCENDING, "Wert >"},
        {{"r2", "r1", "r3"}, LVS_SORTDESCENDING, "Wert <"},
    };
    int n = 0;
    for (const Step& s : steps) {
        f.click(1);
        ++n;
        EXPECT_EQ(f.names(), s.order) << "click " << n;
        EXPECT_EQ(f.lv->Style(), s.style) << "click " << n;
        EXPECT_EQ(f.lv->Caption(1), s.caption) << "click " << n;
        EXPECT_EQ(f.lv->Caption(2), "Name");
        EXPECT_EQ(f.window->symLVClicked(), "WERT");
    }
    // The direction bit is one per list view: another column continues the alternation.
    f.click(2);
    // This is the fifth click on the list, so the marker is " >" again even though the column is
    // clicked for the first time. The column sorted before gets its saved caption back.
    EXPECT_EQ(f.lv->Caption(2), "Name >");
    EXPECT_EQ(f.lv->Caption(1), "Wert");
}

// Both lists are read greatest first, after one click. Compared as texts, 9.5 would come before
// 100 and 10, since "9" is greater than "1"; as numbers it comes last, although whole and
// fractional values are mixed in the column.
TEST(MyDataWindow, ValuesCompareByTheirKind) {
    ListFixture dates({QDate(2020, 1, 2), QDate(2019, 12, 31), QDate(2020, 1, 1)});
    dates.click(1);
    EXPECT_EQ(dates.names(), (QStringList{"r1", "r3", "r2"}));
    ListFixture numbers({QVariant(10), QVariant(9.5), QVariant(100)});
    numbers.click(1);  // numerically, not as texts
    EXPECT_EQ(numbers.names(), (QStringList{"r3", "r1", "r2"}));
}

// By character codes Ö and Ä would come after z, and the lower-case "apfel" after "Birne". The
// expected ascending order is apfel, Äste, Birne, Öl, zu: an umlaut sorts with its base letter,
// and case does not separate the words.
TEST(MyDataWindow, TextsSortAsAGermanReaderExpects) {
    ListFixture f({QString("zu"), QString("Öl"), QString("apfel"), QVariant(), QString("Birne"), QString("Äste")});
    f.click(1);  // greatest first
    EXPECT_EQ(f.names(), (QStringList{"r1", "r2", "r5", "r6", "r3", "r4"}));
    f.click(1);
    f.click(1);  // ascending now; the row without a value stays last
    EXPECT_EQ(f.names(), (QStringList{"r3", "r6", "r5", "r2", "r1", "r4"}));
}

// Reversing the whole list for the other direction would bring the rows without a value to the
// top, so they must be kept out of the reversal. Among themselves they stay in the order they were
// added, r1 before r3, in both directions.
TEST(MyDataWindow, RowsWithoutAValueGoLastInBothDirections) {
    ListFixture f({QVariant(), QVariant(2), QVariant(), QVariant(5), QVariant(1)});
    f.click(1);
    EXPECT_EQ(f.names(), (QStringList{"r4", "r2", "r5", "r1", "r3"}));
    f.click(1);
    f.click(1);  // ascending now
    EXPECT_EQ(f.names(), (QStringList{"r5", "r2", "r4", "r1", "r3"}));
}

// SaveCaption() is left out on purpose. Each click then adds its marker to the caption as it
// stands: "A" becomes "A >", then "A > <".
TEST(MyListView, UnsavedCaptionsCollectMarkers) {
    QWidget shell;
    auto* window = new MyDataWindow(&shell);
    auto* lv = new MyListView(window->Surface());
    lv->AddColumn("A", "A");
    window->ListViewColumnClick(lv, "A");
    window->ListViewColumnClick(lv, "A");
    EXPECT_EQ(lv->Caption(1), "A > <");
}

// The list sits on a plain widget, so there is no data window to ask for the clicked column.
// SortItems() must then report this in a message box and leave the rows alone; sorting greatest
// first would have put 3 in the first row.
TEST(MyListView, SortingOutsideADataWindowWarnsAndKeepsTheOrder) {
    ModalScript script;
    QWidget plain;
    MyListView lv(&plain);
    lv.AddColumn("A", "A");
    for (int v : {1, 3, 2}) {
        auto* item = lv.AddItem(new ListViewItem);
        item->SetValue(&lv, "A", v);
    }
    lv.SortItems();
    EXPECT_EQ(lv.Item(0)->GetValue(&lv, "A").toInt(), 1);
    const auto boxes = script.requests(ModalKind::MessageBox);
    // Stops the test here when no box was raised, because the next lines read the first entry.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, "Listen-Sortierung");
    EXPECT_EQ(boxes[0].text, "Sortierung nicht möglich, 'symLVClicked' fehlt!");
}

// Both columns start narrow, and each has just one long text: the first in its header, the second
// in a row. Each of the two measures must therefore widen a column by itself. The checks are lower
// bounds, since the exact widths depend on the font.
TEST(MyListView, AutoSizeFitsHeaderAndContents) {
    MyListView empty(nullptr);
    empty.AutoSize();  // no columns: nothing to do
    EXPECT_EQ(empty.ColumnCount(), 0);
    MyListView lv(nullptr);
    lv.AddColumn("A", "Eine recht lange Überschrift", 10);
    lv.AddColumn("B", "B", 10);
    lv.AddItem(new ListViewItem)->SetValue(&lv, "B", "ein recht langer Inhalt der Zeile");
    lv.AutoSize();
    EXPECT_GT(lv.columnWidth(0), 60);
    EXPECT_GT(lv.columnWidth(1), 60);
}

// Focus and selection are set after Show() to imitate an edit that selects its text on receiving
// the focus. The caret must still end up at the start once the events have run, so Show() cannot
// simply place it at once: a later selection would undo that.
TEST(MyDataWindow, ShowLeavesTheFirstEditUnselectedWithTheCaretAtTheStart) {
    MyDataWindow w(nullptr);
    auto* edit = new QLineEdit(w.Surface());
    edit->setText("Vorgabe");
    new QLineEdit(w.Surface());
    w.Show();
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 0);
}

// The tool bar's height is taken off the owner's height before halving and added again as the
// offset. With a bar of 30, y is 30 + (400 - 30 - 100) / 2 = 165; without one it is (400 - 100) /
// 2 = 150. The bar leaves x at (600 - 200) / 2 = 200.
TEST(MyDataWindow, CentresBelowTheOwnersToolBar) {
    const struct {
        int toolBar;  // 0: the owner has none
        QPoint expected;
    } cases[] = {{30, QPoint(200, 30 + (370 - 100) / 2)}, {0, QPoint(200, 150)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolBar);
        QWidget owner;
        owner.setGeometry(0, 0, 600, 400);
        if (c.toolBar > 0) {
            auto* bar = new QToolBar(&owner);
            bar->setFixedHeight(c.toolBar);
            // The expected point rests on this height, so a bar measured differently stops the
            // case here rather than showing up as a wrong position.
            ASSERT_EQ(platform::gui::ownerToolBarHeight(&owner), c.toolBar);
        }
        MyDataWindow w(&owner);
        w.resize(200, 100);
        w.Center();
        EXPECT_EQ(w.pos(), c.expected);
    }
}

TEST(MyDataWindow, AcceptsAnchorsAndDestroysThemWhenClosed) {
    QWidget shell;
    auto* w = new MyDataWindow(&shell);
    auto* edit = new QLineEdit(w->Surface());
    QPointer<QLineEdit> guard(edit);
    DynAlignMent(edit, "Y_AND_WIDTH");
    // One call with a combined axis registers two entries, in the order in which the axes are
    // named.
    ASSERT_EQ(w->Anchors().entries().size(), 2u);
    EXPECT_EQ(w->Anchors().entries()[0].axis, "Y");
    EXPECT_EQ(w->Anchors().entries()[1].axis, "WIDTH");
    w->close();
    // No event loop runs in this test, so deletions posted with deleteLater() have to be delivered
    // by hand before the guard is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// A window that asks its anchored controls to follow its size moves and sizes them by the change
// of its size, maximised in the shell's client area as well; one that does not leaves them put.
TEST(MyDataWindow, AnchoredControlsFollowTheSizeOnlyWhenAsked) {
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        auto* w = new MyDataWindow(nullptr);
        // Sets the reference size the anchors measure from, so it has to come before the window is
        // put into the area and resized.
        w->setLayoutSize(200, 160);
        const QSize start = w->size();
        // The controls below reach to x 290 and y 190, so the canvas must be larger than that for
        // them to lie inside it at the start.
        ASSERT_GT(start.width(), 300);
        ASSERT_GT(start.height(), 200);
        auto* list = new QLineEdit(w->Surface());
        list->setGeometry(10, 10, 200, 150);
        auto* button = new QLineEdit(w->Surface());
        button->setGeometry(220, 170, 70, 20);
        DynAlignMent(list, "WIDTH_AND_HEIGHT");
        DynAlignMent(button, "X_AND_Y");
        w->SetAnchorsFollowSize(follow);
        EXPECT_EQ(w->AnchorsFollowSize(), follow);
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->show();
        QApplication::processEvents();
        sub->showMaximized();
        QApplication::processEvents();
        const QSize grown = w->size() - start;
        // Makes sure that maximising really enlarged the window; otherwise both cases could pass
        // without anything having moved.
        ASSERT_GT(grown.width(), 300);
        ASSERT_GT(grown.height(), 300);
        // The first resize measures against the width less 5 pixels, as a dialog's does.
        const QRect list0(10, 10, 200, 150), button0(220, 170, 70, 20);
        if (follow) {
            // If the window grew by 400 by 350, the list would go from 200 by 150 to 595 by 500
            // with its corner in place, while the button would move from (220, 170) to (615, 520)
            // and keep its size.
            EXPECT_EQ(list->geometry(), list0.adjusted(0, 0, grown.width() - 5, grown.height()));
            EXPECT_EQ(button->geometry(), button0.translated(grown.width() - 5, grown.height()));
        } else {
            EXPECT_EQ(list->geometry(), list0);
            EXPECT_EQ(button->geometry(), button0);
        }
    }
}

// The size is fixed by setting both the minimum and the maximum to the current size, so the window
// must have its final size before the call. Switching it off takes the minimum back to zero.
TEST(MyDataWindow, SetNonResizeFixesTheSize) {
    MyDataWindow w(nullptr);
    w.resize(300, 200);
    w.SetNonResize();
    EXPECT_EQ(w.minimumSize(), QSize(300, 200));
    EXPECT_EQ(w.maximumSize(), QSize(300, 200));
    w.SetNonResize(false);
    EXPECT_EQ(w.minimumSize(), QSize(0, 0));
}

// The owner stands at (50, 60), yet that does not enter the expected point: the position counts
// from the owner's corner. Without an owner, the window is centred on the primary screen.
TEST(MyExplorer, CentresOnTheOwnersWholeSizeOrTheScreen) {
    QWidget owner;
    owner.setGeometry(50, 60, 800, 600);
    owner.show();
    MyExplorer inside(&owner);
    inside.resize(300, 200);
    inside.Center();
    const QSize whole = owner.frameGeometry().size();
    EXPECT_EQ(inside.pos(), QPoint((whole.width() - 300) / 2, (whole.height() - 200) / 2));

    MyExplorer alone(nullptr);
    alone.resize(300, 200);
    // Shown before it is centred, because the size of the frame is known only then and the
    // centring counts the frame.
    alone.show();
    alone.Center();
    const QSize own = alone.frameGeometry().size();
    EXPECT_EQ(alone.frameGeometry().topLeft(),
              QPoint((GetScreenX() - own.width()) / 2, (GetScreenY() - own.height()) / 2));
}

#include <QMainWindow>
#include <QMenuBar>

// The shell as the program makes it: a main window with a menu bar and its client area.
TEST(MyDataWindow, SetModalInsideTheShellDisablesTheOtherWindowsOfTheClientArea) {
    QMainWindow shell;
    auto* area = new QMdiArea(&shell);
    shell.setCentralWidget(area);
    shell.menuBar()->addMenu(QStringLiteral("&Datei"));
    auto* a = new MyDataWindow(nullptr);
    auto* b = new MyDataWindow(nullptr);
    QMdiSubWindow* frameA = area->addSubWindow(a);
    QMdiSubWindow* frameB = area->addSubWindow(b);
    frameA->show();
    frameB->show();
    b->SetModal(true);
    // SetModal is called on the inner window but acts on the frames: the sibling's frame is
    // disabled, while the window's own frame must stay enabled, since a disabled parent would
    // disable the window too.
    EXPECT_FALSE(frameA->isEnabled());
    EXPECT_TRUE(frameB->isEnabled());
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(shell.menuBar()->isEnabled());  // only the client area's windows
    b->close();
    EXPECT_TRUE(frameA->isEnabled());
}

// The data windows' edits over a table of the system: every bound edit takes its field's
// width, and a form with an entry the table refuses writes none of its values.
// Typed at the keyboard, a bound edit takes no more than its field's width, and a key it does
// not take beeps; a key that replaces a selection or moves the caret is taken without a sound.
TEST(MyDataWindow, AKeyTypedIntoAFullBoundEditBeeps) {
    const QString path = testing_env::scratchDir() + QStringLiteral("/KURZ.DBF");
    ASSERT_TRUE(platform::xbase::Table::create(path, {{"KZ", 'C', 4, 0}}).ok());
    MyServer server(path);
    ASSERT_TRUE(server.Append() && server.SaveRecord());
    // Server, source and window are declared in this order so that they are destroyed in reverse:
    // the window goes first, while the source and server it is bound to still exist.
    MyServerDataSource source(server);
    MyDataWindow window(nullptr);
    auto* kz = window.place(new QLineEdit(window.Surface()), 100, QStringLiteral("KZ"), 0, 0, 80, 12);
    window.Use(&source);
    window.show();
    platform::gui::ModalScript script;
    QTest::keyClicks(kz, QStringLiteral("abcd"));
    EXPECT_EQ(kz->text(), QStringLiteral("abcd"));
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::Beep).empty());
    // The field holds four characters and is full, so each of these two keys is dropped and beeps
    // once. The count must still be 2 after the caret key and the replacement below.
    QTest::keyClicks(kz, QStringLiteral("ef"));
    EXPECT_EQ(kz->text(), QStringLiteral("abcd"));
    EXPECT_EQ(script.requests(platform::gui::ModalKind::Beep).size(), 2u);
    QTest::keyClick(kz, Qt::Key_Left);
    kz->selectAll();
    QTest::keyClicks(kz, QStringLiteral("x"));
    EXPECT_EQ(kz->text(), QStringLiteral("x"));
    EXPECT_EQ(script.requests(platform::gui::ModalKind::Beep).size(), 2u);
    EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
}

TEST(MyDataWindow, BoundEditsTakeTheFieldsWidthAndARefusedEntryWritesNothing) {
    const QString path = testing_env::scratchDir() + QStringLiteral("/ADRESSE.DBF");
    ASSERT_TRUE(platform::xbase::Table::create(
                    path, {{"NAME", 'C', 12, 0}, {"BETRAG", 'N', 9, 2}, {"AM", 'D', 8, 0}, {"NOTIZ", 'M', 10, 0}})
                    .ok());
    MyServer server(path);
    ASSERT_TRUE(server.Append() && server.FieldPut("NAME", platform::xbase::Value("Alt")) && server.SaveRecord());
    MyServerDataSource source(server);
    MyDataWindow window(nullptr);
    auto* name = window.place(new QLineEdit(window.Surface()), 100, QStringLiteral("NAME"), 0, 0, 80, 12);
    auto* betrag = window.place(new QLineEdit(window.Surface()), 101, QStringLiteral("BETRAG"), 0, 14, 80, 12);
    auto* am = window.place(new QLineEdit(window.Surface()), 102, QStringLiteral("AM"), 0, 28, 80, 12);
    auto* notiz = window.place(new QPlainTextEdit(window.Surface()), 103, QStringLiteral("NOTIZ"), 0, 42, 80, 30);
    window.Use(&source);
    EXPECT_EQ(name->maxLength(), 12);
    EXPECT_EQ(betrag->maxLength(), 9);
    // A date takes eight characters in the table but ten in the edit, as it is typed with dots,
    // for example 31.02.2026.
    EXPECT_EQ(am->maxLength(), 10);

    // One filling of the form with its expected outcome. The amount is not part of it, because the
    // same valid amount is entered in each case.
    struct Case {
        const char* family;
        QString name;
        QString am;
        QString notiz;
        const char* refusal;  // a part of the reason; null: stored
    };
    const Case cases[] = {
        {"too long", QStringLiteral("Dreizehn Zei!"), QString(), QString(), nullptr},  // the edit keeps twelve
        {"outside the code page", QString::fromUtf16(u"Łódź"), QString(), QString(),
         "Zeichen \"Ł\" kann im Feld NAME (Länge 12)"},
        {"outside the code page, memo", QStringLiteral("Neu"), QString(), QString::fromUtf16(u"→"), "Memofeld NOTIZ"},
        {"no date", QStringLiteral("Neu"), QStringLiteral("31.02.2026"), QString(), "Feld AM"},
        {"empty", QString(), QString(), QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        // Puts the record back to known values, so that what an earlier case stored cannot pass
        // for the result of this one.
        ASSERT_TRUE(server.GoTop() && server.FieldPut("NAME", platform::xbase::Value("Alt")) &&
                    server.FieldPut("BETRAG", platform::xbase::Value::number(0, 2)) && server.SaveRecord());
        window.RefreshControls();
        name->setText(c.name);
        // Valid in each case on purpose: when another field is refused, this amount must not reach
        // the table either, which shows that the entries are checked before the first one is
        // written.
        betrag->setText(QStringLiteral("12.50"));
        am->setText(c.am);
        notiz->setPlainText(c.notiz);
        const platform::Status written = window.WriteControls();
        // Committed after a refusal as well, so that a value written in part would reach the file.
        // The second server then reads the file itself and not the state held by the first.
        ASSERT_TRUE(server.Commit());
        MyServer stored(path);
        if (!c.refusal) {
            EXPECT_TRUE(written.ok()) << qPrintable(written.message());
            EXPECT_EQ(stored.FieldGetTrim("NAME"), c.name.left(12));
            EXPECT_EQ(stored.FieldGet("BETRAG").numberValue(), 12.5);
        } else {
            EXPECT_FALSE(written.ok());
            EXPECT_TRUE(written.message().contains(QString::fromUtf8(c.refusal))) << qPrintable(written.message());
            EXPECT_EQ(stored.FieldGetTrim("NAME"), QStringLiteral("Alt")) << "nothing of the form is written";
            EXPECT_EQ(stored.FieldGet("BETRAG").numberValue(), 0);
            // The typing stays in the form to be mended.
            EXPECT_EQ(name->text(), c.name);
        }
    }
}

// The caption a refusal names a field by: the label whose buddy the control is, else the label
// just left of it on its line; none where another control stands between or the label is
// above; the title of a group box that holds the control alone (with its button), none when the
// box holds another input too. A form without one names the field as the table does.
TEST(MyDataWindow, ARefusalNamesTheFieldByTheCaptionBesideItsControl) {
    const QString path = testing_env::scratchDir() + QStringLiteral("/ORTE.DBF");
    ASSERT_TRUE(platform::xbase::Table::create(path, {{"ORT", 'C', 12, 0},
                                                      {"PLZ", 'C', 5, 0},
                                                      {"KREIS", 'C', 12, 0},
                                                      {"LAND", 'C', 12, 0},
                                                      {"NOTIZ", 'C', 12, 0},
                                                      {"FLUR", 'C', 12, 0},
                                                      {"STUECK", 'C', 12, 0},
                                                      {"NUTZUNG", 'C', 12, 0}})
                    .ok());
    MyServer server(path);
    ASSERT_TRUE(server.Append() && server.SaveRecord());
    MyServerDataSource source(server);
    MyDataWindow window(nullptr);
    QWidget* s = window.Surface();
    // A buddy far from its control, and a label nearer to it that captions nothing.
    auto* ort = window.place(new QLineEdit(s), 101, QStringLiteral("ORT"), 60, 0, 80, 12);
    window.place(new QLabel(QStringLiteral("daneben"), s), 102, QStringLiteral("FTX"), 30, 1, 28, 10);
    // Being the buddy outweighs being near, so this caption wins over "daneben" although it stands
    // 40 units lower. The caption is cleaned for the message: the mnemonic mark and the closing
    // colon go, and the doubled ampersand becomes one, giving "Ort & Teil".
    window.place(new QLabel(QStringLiteral("&Ort && Teil:"), s), 100, QStringLiteral("FTORT"), 0, 40, 28, 10)
        ->setBuddy(ort);
    // The label starts at 16 and the edit at 14, so being on the same line cannot mean having
    // equal tops.
    window.place(new QLabel(QStringLiteral("Post&leitzahl:"), s), 103, QStringLiteral("FTPLZ"), 0, 16, 50, 10);
    auto* plz = window.place(new QLineEdit(s), 104, QStringLiteral("PLZ"), 52, 14, 40, 12);
    // Right of the postcode on its line: the postcode's edit stands between it and its label.
    auto* kreis = window.place(new QLineEdit(s), 105, QStringLiteral("KREIS"), 96, 14, 40, 12);
    window.place(new QLabel(QStringLiteral("Land"), s), 106, QStringLiteral("FTLAND"), 0, 60, 50, 10);
    auto* land = window.place(new QLineEdit(s), 107, QStringLiteral("LAND"), 0, 72, 80, 12);  // the label above
    auto* notiz = window.place(new QLineEdit(s), 108, QStringLiteral("NOTIZ"), 0, 90, 80, 12);
    // Alone in its box but for its button and a separator, and two inputs that share a box.
    window.place(new QGroupBox(QStringLiteral("&Flurstück"), s), 109, QStringLiteral("GRBFLUR"), 0, 110, 100, 30);
    auto* flur = window.place(new QLineEdit(s), 110, QStringLiteral("FLUR"), 6, 120, 60, 12);
    window.place(new QPushButton(QStringLiteral("..."), s), 111, QStringLiteral("PBFLUR"), 70, 120, 14, 12);
    window.place(new QLabel(QString(), s), 112, QStringLiteral("FTLINIE"), 6, 134, 80, 1);
    window.place(new QGroupBox(QStringLiteral("Lage"), s), 113, QStringLiteral("GRBLAGE"), 0, 150, 100, 50);
    auto* stueck = window.place(new QLineEdit(s), 114, QStringLiteral("STUECK"), 6, 160, 60, 12);
    auto* nutzung = window.place(new QLineEdit(s), 115, QStringLiteral("NUTZUNG"), 6, 180, 60, 12);
    window.Use(&source);
    const struct {
        QLineEdit* edit;
        const char* caption;  // empty: the field's name
    } cases[] = {{ort, "Ort & Teil"}, {plz, "Postleitzahl"}, {kreis, ""},  {land, ""},
                 {notiz, ""},         {flur, "Flurstück"},   {stueck, ""}, {nutzung, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        EXPECT_EQ(platform::gui::captionBeside(c.edit), QString::fromUtf8(c.caption));
        // Refills all the edits with a text that fits, so that the one changed next is the sole
        // reason for a refusal and the message must name that field.
        for (QLineEdit* e : {ort, plz, kreis, land, notiz, flur, stueck, nutzung}) e->setText(QStringLiteral("gut"));
        c.edit->setText(QString::fromUtf16(u"Łódź"));
        const platform::Status written = window.WriteControls();
        ASSERT_FALSE(written.ok());
        const QString named =
            *c.caption ? QStringLiteral("\"") + QString::fromUtf8(c.caption) + u'"' : c.edit->objectName();
        EXPECT_TRUE(written.message().contains(QStringLiteral("kann im Feld ") + named + QStringLiteral(" (Länge")))
            << qPrintable(written.message());
        // Checking a single entry must give the same wording as writing the whole form, so a user
        // reads one message for one mistake.
        const platform::Status fits = window.FieldFits(c.edit->objectName(), c.edit->text());
        EXPECT_EQ(fits.message(), written.message());
    }
}
