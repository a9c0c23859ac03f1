#include "app/balances/wexplobjtop.h"
#include "app/balances/balance_cad.h"
#include "app/balances/balance_test_support.h"

#include "platform/gui/screenshots.h"
#include "platform/gui/tree_view.h"
#include "platform/testing/nested_loop.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace marovelion;
using marovelion::testing::writeResultTable;

namespace {

// The window class (balances.h also names the function that makes one WEXPLOBJTOP).
using Window = class marovelion::WEXPLOBJTOP;

class ObjectList : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = marovelion::testing::makeAttributeDirectory();
        setCadCommandSinkForTest([this](const QString& c) { sent_ << c; });
    }
    void TearDown() override { setCadCommandSinkForTest({}); }

    // "text" for every item, children indented by their depth.
    static QStringList outline(QTreeWidgetItem* item, int depth = 0) {
        QStringList lines{QString(depth * 2, u' ') + item->text(0)};
        for (int i = 0; i < item->childCount(); ++i) lines << outline(item->child(i), depth + 1);
        return lines;
    }
    static QStringList outline(const Window& w) {
        QStringList lines;
        for (int i = 0; i < w.Tree()->topLevelItemCount(); ++i) lines << outline(w.Tree()->topLevelItem(i));
        return lines;
    }

    QString dir_;
    QStringList sent_;
};

TEST_F(ObjectList, ShowsTheObjectsOfEachTableThatHasRows) {
    writeResultTable(dir_, "FL", "Plan", 2,
                     {{"01000", " Wohnen ", 1234.5, "A1"}, {"", "ohne Code", 5, "A9"}, {"02000", "Grün", 20, "A2"}});
    writeResultTable(dir_, "LI", "Plan", 1, {});
    writeResultTable(dir_, "ME", "Plan", 0, {{"07000", "Baum", 3, "M1"}, {"07000", "Baum", 1, ""}});
    Window w(nullptr, dir_, QStringLiteral("Plan"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvalin-Objekte"));
    EXPECT_EQ(w.size(), QSize(300, 500));
    EXPECT_EQ(outline(w), (QStringList{"Korvalin-Objekte", "  Flächen", "    01000 Wohnen (1234.50m²)",
                                       "    02000 Grün (20.00m²)", "  Punkte", "    07000 Baum", "    07000 Baum"}));
    QTreeWidgetItem* root = w.Tree()->GetItem(QStringLiteral("KVNTROOT"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(w.Tree()->GetItem(QStringLiteral("FLAECHEN"))->font(0).bold());
    EXPECT_FALSE(w.Tree()->GetItem(QStringLiteral("01000A1"))->font(0).bold());
    EXPECT_EQ(platform::gui::TreeView::ItemValue(w.Tree()->GetItem(QStringLiteral("01000A1"))).toString(),
              QStringLiteral("A1"));
    EXPECT_EQ(w.Tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The window keeps no table open: every table can be made anew.
    for (const char* type : {"FL", "LI", "ME"})
        EXPECT_TRUE(
            createResultTable(QStringLiteral("Plan"), QStringLiteral("2"), QString::fromLatin1(type), dir_).ok())
            << type;
}

TEST_F(ObjectList, LengthsCarryTheirUnitAndNoTablesLeaveTheRootAlone) {
    writeResultTable(dir_, "LI", "Weg", 1, {{"05000", "Hecke", 2500, "L1"}});
    Window lines(nullptr, dir_, QStringLiteral("Weg"));
    EXPECT_EQ(outline(lines), (QStringList{"Korvalin-Objekte", "  Linien", "    05000 Hecke (2500.0m)"}));
    Window none(nullptr, dir_, QStringLiteral("Nichts"));
    EXPECT_EQ(outline(none), QStringList{"Korvalin-Objekte"});
}

TEST_F(ObjectList, SelectingAnObjectShowsItInTheCadProgram) {
    writeResultTable(dir_, "FL", "Plan", 0, {{"01000", "Wohnen", 1, "A\\1\""}});
    writeResultTable(dir_, "ME", "Plan", 0, {{"07000", "Baum", 3, "M1"}, {"07100", "Strauch", 1, ""}});
    Window w(nullptr, dir_, QStringLiteral("Plan"));
    struct Case {
        const char* item;
        QStringList sent;
    } cases[] = {{"PUNKTE", {}},
                 {"KVNTROOT", {}},
                 {"07000M1", {QStringLiteral("(C:OBJZEIG \"M1\") ")}},
                 {"07100", {}},
                 {"01000A\\1\"", {QStringLiteral("(C:OBJZEIG \"A\\\\1\\\"\") ")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        sent_.clear();
        ASSERT_TRUE(w.Tree()->SelectItem(QString::fromUtf8(c.item)));
        EXPECT_EQ(sent_, c.sent);
        EXPECT_EQ(w.SelectedItem(), w.Tree()->GetItem(QString::fromUtf8(c.item)));
    }
}

// The CAD program's answer to the zoom is waited for with the client calls served meanwhile;
// one of them may end the object list (the next SHOWOBJLIST of its project window), and the
// wait's loop deletes it: the tree's click that picked the object goes on with its event
// afterwards, and nothing of the window is used then.
TEST_F(ObjectList, AListEndedWhileTheCadProgramZoomsIsUsedNoMore) {
    writeResultTable(dir_, "FL", "Plan", 0, {{"01000", "Wohnen", 1, "A1"}});
    QPointer<Window> w(new Window(nullptr, dir_, QStringLiteral("Plan")));
    w->SHOW();
    setCadCommandSinkForTest([&](const QString& c) {
        sent_ << c;
        if (!w) return;
        w->close();
        // As the wait's loop would: the window's deletion comes while the zoom is waited for.
        testing_env::runNestedLoopRound();
    });
    // Pressed with the mouse, as a user does: the tree's own handling goes on after the pick.
    QTreeWidget* tree = w->Tree();
    tree->expandAll();
    QTreeWidgetItem* object = w->Tree()->GetItem(QStringLiteral("01000A1"));
    ASSERT_TRUE(object);
    tree->scrollToItem(object);
    const QRect at = tree->visualItemRect(object);
    ASSERT_TRUE(at.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(sent_, QStringList{QStringLiteral("(C:OBJZEIG \"A1\") ")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(ObjectList, ShowsOnTopAndComesBackWhereItWasHidden) {
    writeResultTable(dir_, "FL", "Plan", 2, {{"01000", "Wohnen", 1234.5, "A1"}, {"02000", "Grün", 20, "A2"}});
    Window w(nullptr, dir_, QStringLiteral("Plan"));
    EXPECT_FALSE(w.isVisible()) << "the constructor does not show it";
    w.SHOW();
    EXPECT_TRUE(w.VISIBLE());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    QApplication::processEvents();
    if (!platform::gui::screenshotDir().isEmpty())
        EXPECT_FALSE(platform::gui::saveScreenshot(&w, QStringLiteral("WEXPLOBJTOP")).isEmpty());
    w.move(200, 150);
    w.HIDE();
    EXPECT_FALSE(w.isVisible());
    w.SHOW();
    EXPECT_EQ(w.pos(), QPoint(200, 150));
    // The project window shows and hides it as any widget: the same.
    w.move(120, 80);
    w.hide();
    w.move(0, 0);
    w.show();
    EXPECT_EQ(w.pos(), QPoint(120, 80));
    w.AUSBLENDEN();
    EXPECT_FALSE(w.VISIBLE());
}

}  // namespace
