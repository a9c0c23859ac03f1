#include "platform/gui/data_window.h"
#include "platform/gui/dialog_units.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/fake_data_server.h"
#include "platform/gui/list_view.h"
#include "platform/gui/menu.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/tree_view.h"
#include "platform/gui/window_util.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>

#include <algorithm>

using namespace platform::gui;

TEST(DialogUnits, ConvertWithTheBaseUnitsOfTheFont) {
    DialogUnits u{6, 13};
    EXPECT_EQ(u.rect(10, 44, 163, 12), QRect(15, 72, 245, 20));
    const DialogUnits real = DialogUnits::of(dialogFont());
    EXPECT_GE(real.baseX, 4);
    EXPECT_GE(real.baseY, 10);
}

TEST(CanvasOrigin, CountsFromTheLowerLeftCorner) {
    QWidget owner;
    owner.resize(200, 100);
    QWidget control(&owner);
    control.setGeometry(10, 20, 30, 15);
    EXPECT_EQ(canvasOrigin(&control), QPoint(10, 100 - 20 - 15));
    setCanvasOrigin(&control, QPoint(5, 0));
    EXPECT_EQ(control.pos(), QPoint(5, 85));
}

TEST(DialogWindow, EndsWithItsResultAndClosesOnce) {
    struct Probe : DialogWindow {
        using DialogWindow::DialogWindow;
        int closings = 0;
        void Closing() override { ++closings; }
    };
    ModalScript script;
    Probe dialog(nullptr, true);
    script.pushDialog([](QDialog* d) { static_cast<DialogWindow*>(d)->EndDialog(6); });
    EXPECT_EQ(dialog.Show(), 6);
    EXPECT_EQ(dialog.Result(), 6);
    EXPECT_EQ(dialog.closings, 1);
    // Unscripted: the seam cancels, which ends with IDCANCEL.
    Probe other(nullptr, true);
    EXPECT_EQ(other.Show(), IDCANCEL);
}

TEST(Menu, ItemsStatesAndDispatchByName) {
    Menu menu;
    menu.AddPopup("", "&Datei");
    menu.AddItem("&Datei", 100, "DateiNeu", "&Neu", "Legt an");
    menu.AddItem("&Datei", 101, "DateiEnde", "&Beenden");
    ASSERT_EQ(menu.Items().size(), 2u);
    EXPECT_EQ(menu.Items()[1].id, 101);
    EXPECT_EQ(menu.Items()[1].name, "DATEIENDE");
    QWidget w;
    QString chosen;
    menu.BuildMenuBar(&w, [&](int, const QString& name) { chosen = name; });
    menu.Action(100)->trigger();
    EXPECT_EQ(chosen, "DATEINEU");
    EXPECT_EQ(menu.StatusText(100), "Legt an");
    menu.DisableItem(100);
    EXPECT_EQ(menu.GetState(100), int(MF_GRAYED));
    EXPECT_FALSE(menu.Action(100)->isEnabled());
    menu.CheckItem(101);
    EXPECT_EQ(menu.GetState(101), int(MF_CHECKED));
    EXPECT_EQ(menu.GetState(999), -1);
}

TEST(ListView, SortsStablyWithTheComparatorAndAutoSizes) {
    ListView lv(nullptr);
    lv.AddColumn("NAME", "Name");
    for (int v : {2, 1, 2, 3}) {
        auto* item = lv.AddItem(new ListViewItem);
        item->SetValue(&lv, "name", v);
        item->setData(0, Qt::UserRole + 9, lv.ItemCount());
    }
    lv.EnableSort([&](const ListViewItem* a, const ListViewItem* b) {
        return a->GetValue(&lv, "NAME").toInt() - b->GetValue(&lv, "NAME").toInt();
    });
    lv.SortItems();
    std::vector<int> order;
    for (int i = 0; i < lv.ItemCount(); ++i) order.push_back(lv.Item(i)->data(0, Qt::UserRole + 9).toInt());
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 4}));
    lv.SetCaption(1, "Ein sehr langer Spaltentitel");
    lv.AutoSizeColumn(1);
    EXPECT_GT(lv.columnWidth(0), 80);
}

// A column made narrower than its caption (five characters for "Schlüssel") is widened to it;
// one that is wider keeps its width.
TEST(ListView, AColumnIsNeverNarrowerThanItsCaption) {
    ListView lv(nullptr);
    lv.AddColumn("CODE_NR", "Schlüssel", 20);
    lv.AddColumn("LFD_NUM", "Lfd. Nummer", 20);
    lv.AddColumn("BEZEICHNUNG", "Bezeichnung", 300);
    lv.AddColumn("Dummy", "", 7);
    const QFontMetrics fm(lv.header()->font());
    EXPECT_GE(lv.columnWidth(0), fm.horizontalAdvance(QStringLiteral("Schlüssel")));
    EXPECT_GE(lv.columnWidth(1), fm.horizontalAdvance(QStringLiteral("Lfd. Nummer")));
    EXPECT_EQ(lv.columnWidth(2), 300);
    // Without a caption as given, within the header's least width of a column.
    EXPECT_EQ(lv.columnWidth(3), std::max(7, lv.header()->minimumSectionSize()));
}

// A list with grid lines (the balance tables): a selected row shows the style's highlight and
// its text stays readable on it, whether the list has the focus or another control has it;
// the grid lines are drawn at the cells' edges.
TEST(ListView, ASelectedRowWithGridLinesShowsTheHighlightWithAndWithoutFocus) {
    QWidget window;
    window.resize(400, 200);
    auto* lv = new ListView(&window);
    lv->setGeometry(0, 0, 400, 150);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 160, 100, 24);
    lv->AddColumn("SCHLUESSEL", "Schlüssel", 150);
    lv->AddColumn("WERT", "Wert", 150);
    for (const char* key : {"WA 1", "WA 2", "MI 1"}) {
        auto* item = lv->AddItem(new ListViewItem);
        item->SetValue(1, QString::fromLatin1(key));
        item->SetValue(2, QStringLiteral("1234.56"));
    }
    lv->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    lv->setCurrentItem(lv->Item(1));
    ASSERT_TRUE(lv->Item(1)->isSelected());
    window.show();
    window.activateWindow();
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (QWidget* focus : {static_cast<QWidget*>(lv), static_cast<QWidget*>(other)}) {
        focus->setFocus();
        QCoreApplication::processEvents();
        const QImage image = lv->viewport()->grab().toImage();
        const QRect selected = lv->visualItemRect(lv->Item(1));
        const QRect plain = lv->visualItemRect(lv->Item(0));
        // Right of the short values: the row's background alone.
        const QColor background = image.pixelColor(280, selected.center().y());
        const QColor base = image.pixelColor(280, plain.center().y());
        EXPECT_GT(distance(background, base), 60) << "focus on " << focus->metaObject()->className() << ": "
                                                  << qPrintable(background.name()) << " on " << qPrintable(base.name());
        // The key's text stands out from the highlight.
        int textPixels = 0;
        for (int x = selected.left() + 1; x < 140; ++x)
            for (int y = selected.top() + 1; y < selected.bottom(); ++y)
                textPixels += distance(image.pixelColor(x, y), background) > 200;
        EXPECT_GT(textPixels, 10) << "focus on " << focus->metaObject()->className();
        // The grid line between the columns of a row that is not selected.
        EXPECT_EQ(image.pixelColor(149, plain.center().y()), QColor(0xd0, 0xd0, 0xd0));
    }
}

TEST(TreeView, FindsItemsByNameWithoutCaseAndInsertsSorted) {
    TreeView tv(nullptr);
    tv.AddItem("", "C:\\", "C:\\", 1);
    tv.AddItem("c:\\", "C:\\ZETA\\", "Zeta", 2, 5, 6, true);
    tv.AddItem("C:\\", "C:\\ALPHA\\", "alpha", 3, 5, 6, true);
    EXPECT_EQ(tv.AddItem("", "c:\\", "dup", 0), nullptr);
    QTreeWidgetItem* c = tv.GetItem("c:\\");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->child(0)->text(0), "alpha");
    int expanded = 0;
    tv.ItemExpanding = [&](QTreeWidgetItem*) { ++expanded; };
    EXPECT_TRUE(tv.Expand("C:\\"));
    EXPECT_EQ(expanded, 1);
    EXPECT_TRUE(tv.DeleteItem("c:\\alpha\\"));
    EXPECT_EQ(tv.GetItem("C:\\ALPHA\\"), nullptr);
}

TEST(DataWindow, BindsControlsByFieldNameAndCallsMembersByName) {
    FakeDataServer table({"NAME", "ORT"});
    table.addRecord({"Anna", "Köln"});
    table.addRecord({"Bert", "Bonn"});
    DataWindow w(nullptr);
    auto* name = new QLineEdit(w.Surface());
    name->setObjectName("name");
    w.Use(&table);
    EXPECT_EQ(name->text(), "Anna");
    ASSERT_TRUE(table.Skip(1));
    table.Notify(NOTIFYRECORDCHANGE);
    EXPECT_EQ(name->text(), "Bert");
    name->setText("Berta");
    EXPECT_TRUE(w.WriteControls());
    EXPECT_EQ(table.FieldGetByName("NAME").toString(), "Berta");
    w.ViewAs(DataView::Browse);
    EXPECT_EQ(w.Browser()->model()->rowCount(), 2);
    EXPECT_EQ(table.RecNo(), 2);  // the browse snapshot leaves the record pointer in place

    int calls = 0;
    DataWindow::AddMember("probe_member", [&](DataWindow&) { ++calls; });
    EXPECT_TRUE(w.InvokeMember("PROBE_MEMBER"));
    EXPECT_FALSE(w.InvokeMember("NO_SUCH"));
    EXPECT_EQ(calls, 1);
}

// A fixed-width text shows without its padding and a date in the German form, so that what an
// edit shows is what a write back stores again.
TEST(DataWindow, AnEditShowsATextWithoutPaddingAndADateInGermanForm) {
    FakeDataServer table({"NAME", "DATUM"});
    table.addRecord({QStringLiteral("Anna      "), QDate(2026, 3, 4)});
    table.addRecord({QStringLiteral("Bert"), QDate()});
    DataWindow w(nullptr);
    auto* name = new QLineEdit(w.Surface());
    name->setObjectName("NAME");
    auto* date = new QLineEdit(w.Surface());
    date->setObjectName("DATUM");
    w.Use(&table);
    EXPECT_EQ(name->text(), "Anna");
    EXPECT_EQ(name->cursorPosition(), 0);
    EXPECT_EQ(date->text(), "04.03.2026");
    EXPECT_TRUE(w.WriteControls());
    EXPECT_EQ(table.FieldGetByName("DATUM").toString(), "04.03.2026");
    ASSERT_TRUE(table.Skip(1));
    table.Notify(NOTIFYRECORDCHANGE);
    EXPECT_EQ(date->text(), "");
    w.Use(nullptr);
}

TEST(WindowLevel, SiblingChildWindowsShareALevel) {
    QWidget parent;
    QWidget a(&parent), b(&parent);
    const auto level = windowsOfLevel(&a);
    EXPECT_EQ(level.size(), 2u);
    EXPECT_NE(std::find(level.begin(), level.end(), &b), level.end());
}

#include "platform/gui/value_controls.h"

#include <QRadioButton>
#include <QTest>

TEST(ValueControls, RadioGroupAnswersTheCheckedValue) {
    RadioButtonGroup group(nullptr, "Art");
    group.AddButton(new QRadioButton("Fläche", &group), "F");
    group.AddButton(new QRadioButton("Linie", &group), 2);
    EXPECT_FALSE(group.Value().isValid());
    EXPECT_TRUE(group.SetValue(2));
    EXPECT_EQ(group.Value(), QVariant(2));
    EXPECT_FALSE(group.SetValue("X"));
    QLineEdit edit;
    SetPicture(&edit, "@! XXXX");
    QTest::keyClicks(&edit, "abcdef");
    EXPECT_EQ(edit.text(), "ABCD");
}

namespace {
// A table that reports its moves to its clients, as the system's table objects do.
class ReportingDataServer : public platform::gui::FakeDataServer {
public:
    using FakeDataServer::FakeDataServer;
    bool GoTop() override {
        const bool r = FakeDataServer::GoTop();
        DataServer::Notify(NOTIFYGOTOP);
        return r;
    }
    bool Skip(int n) override {
        const bool r = FakeDataServer::Skip(n);
        DataServer::Notify(NOTIFYRECORDCHANGE);
        return r;
    }
    bool GoTo(int recno) override {
        const bool r = FakeDataServer::GoTo(recno);
        DataServer::Notify(NOTIFYRECORDCHANGE);
        return r;
    }
};
}  // namespace

TEST(DataWindow, TheBrowseViewReadsATableThatReportsItsMovesOnce) {
    ReportingDataServer table({"NAME"});
    for (const char* n : {"Celle", "Aachen", "Bonn"}) table.addRecord({QString::fromLatin1(n)});
    platform::gui::DataWindow window(nullptr);
    window.Use(&table);
    table.GoTo(2);
    window.ViewAs(platform::gui::DataView::Browse);
    ASSERT_EQ(window.Browser()->model()->rowCount(), 3);
    EXPECT_EQ(window.Browser()->model()->index(1, 0).data().toString(), "Aachen");
    EXPECT_EQ(table.RecNo(), 2) << "the browse view leaves the table where it was";
    window.Use(nullptr);
}

namespace {
// A table that refuses to move its pointer, as a buffered server does while it holds a change
// it could not write (its record deleted elsewhere).
class StuckDataServer : public FakeDataServer {
public:
    using FakeDataServer::FakeDataServer;
    bool GoTop() override { return false; }
    bool Skip(int) override { return false; }
};
}  // namespace

// The browse view reads as far as the table moves: a table that refuses to move shows what was
// read, and the view is shown, instead of the read going on without end.
TEST(DataWindow, TheBrowseViewOfATableThatRefusesToMoveEnds) {
    StuckDataServer table({"NAME"});
    for (const char* n : {"Celle", "Aachen"}) table.addRecord({QString::fromLatin1(n)});
    ASSERT_TRUE(table.FakeDataServer::GoTop());
    platform::gui::DataWindow window(nullptr);
    window.Use(&table);
    window.ViewAs(platform::gui::DataView::Browse);
    EXPECT_LE(window.Browser()->model()->rowCount(), 1);
    EXPECT_EQ(window.CurrentView(), platform::gui::DataView::Browse);
    window.Use(nullptr);
}
