/*
 * Runs MyDialogWindow with real widgets: how anchored controls follow a resize, what minimising
 * leaves alone, how Esc and close end a dialog, where centring puts it and which controls closing
 * destroys. AnchorDialog gives the layout tests one fixed starting geometry, so their expected
 * numbers are that start plus the change in size. Answers to a modal dialog are queued on a
 * ModalScript before Show() is called, and sendResize() stands in for resize reports of the window
 * system.
 */
#include "lib/my_dialog_window.h"

#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

using namespace platform::gui;

namespace {

// A dialog of 300 x 200 pixels with one control per anchor mode.
class AnchorDialog : public MyDialogWindow {
public:
    AnchorDialog() : MyDialogWindow(nullptr, "AnchorDialog", false) {
        setCanvasSize(QSize(300, 200));
        x = make("X");
        w = make("WIDTH");
        y = make("Y");
        h = make("HEIGHT");
        xy = make("X_AND_Y");
        none = make("SOMETHING_ELSE");
    }
    QWidget* make(const QString& mode) {
        auto* c = new QPushButton(mode, this);
        // Each control starts at (10, 20) with 50 x 30 pixels; the expected positions and sizes
        // below are computed from these numbers and the 300 x 200 canvas.
        c->setGeometry(10, 20, 50, 30);
        DynAlignMent(c, mode);
        return c;
    }
    QWidget *x, *w, *y, *h, *xy, *none;
};

void sendResize(QWidget& w, QSize size) {
    // Only the event is delivered. The widget keeps its real size, which also serves as the
    // event's old size.
    QResizeEvent e(size, w.size());
    QApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(MyDialogWindow, AnchorsFollowTheEdgesWithTheFivePixelCorrectionOnce) {
    AnchorDialog d;
    d.show();
    ASSERT_EQ(d.size(), QSize(300, 200));
    EXPECT_EQ(d.Anchors().entries().size(), 6u);  // X_AND_Y twice, unknown mode not at all
    d.resize(340, 200);
    // 40 pixels wider, less the correction of 5: X moves from 10 to 45 and WIDTH grows from 50 to
    // 85.
    EXPECT_EQ(d.x->pos(), QPoint(45, 20));
    EXPECT_EQ(d.w->size(), QSize(85, 30));
    EXPECT_EQ(d.xy->pos(), QPoint(45, 20));
    EXPECT_EQ(d.y->pos(), QPoint(10, 20));
    d.resize(360, 230);
    // The second step adds the full 20 pixels, 45 to 65 and 85 to 105. Height has no correction:
    // 30 more pixels move Y from 20 to 50 and stretch HEIGHT from 30 to 60.
    EXPECT_EQ(d.x->pos(), QPoint(65, 20));
    EXPECT_EQ(d.w->size(), QSize(105, 30));
    EXPECT_EQ(d.y->pos(), QPoint(10, 50));
    EXPECT_EQ(d.h->size(), QSize(50, 60));
    EXPECT_EQ(d.xy->pos(), QPoint(65, 50));
    EXPECT_EQ(d.none->pos(), QPoint(10, 20));
    EXPECT_EQ(d.none->size(), QSize(50, 30));
}

TEST(MyDialogWindow, AFirstResizeToTheCreationSizeMovesXControlsFiveLeft) {
    AnchorDialog d;
    d.Resize(QSize(300, 200), false);
    // With no change in size only the correction is left: 10 - 5 = 5 for the position, 50 - 5 = 45
    // for the width.
    EXPECT_EQ(d.x->pos(), QPoint(5, 20));
    EXPECT_EQ(d.w->size(), QSize(45, 30));
    EXPECT_EQ(d.y->pos(), QPoint(10, 20));
    EXPECT_EQ(d.h->size(), QSize(50, 30));
}

TEST(MyDialogWindow, MinimisingAndRestoringLeavesTheControlsInPlace) {
    AnchorDialog d;
    d.show();
    d.resize(340, 200);
    ASSERT_EQ(d.x->pos(), QPoint(45, 20));
    d.showMinimized();
    sendResize(d, QSize(0, 0));  // what the window system reports for an icon
    EXPECT_EQ(d.x->pos(), QPoint(45, 20));
    EXPECT_EQ(d.w->size(), QSize(85, 30));
    d.showNormal();
    sendResize(d, QSize(340, 200));
    EXPECT_EQ(d.x->pos(), QPoint(45, 20));
    EXPECT_EQ(d.w->size(), QSize(85, 30));
    // The step counts from 340, the width before minimising: 45 + 20 = 65. Neither the 0 x 0
    // report nor a second correction may enter the sum.
    d.resize(360, 200);
    EXPECT_EQ(d.x->pos(), QPoint(65, 20));
}

TEST(MyDialogWindow, EscReachesPBAbbruchOnceOrEndsWithTwo) {
    struct WithCancel : MyDialogWindow {
        WithCancel() : MyDialogWindow(nullptr, "WithCancel") {}
        int calls = 0;
        int PBAbbruch() override {
            ++calls;
            // The value given to EndDialog() is what Show() answers; the 2 returned below must not
            // replace it.
            EndDialog(5);
            return 2;
        }
    };
    ModalScript script;
    WithCancel a;
    // Queued before Show(), because Show() comes back only when the dialog has ended.
    script.pushDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(a.Show(), 5);
    EXPECT_EQ(a.calls, 1);

    MyDialogWindow b(nullptr, "Plain");
    script.pushDialog([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(b.Show(), 2);

    // The window's close command takes the same way.
    WithCancel c;
    script.pushDialog([](QDialog* d) { d->close(); });
    EXPECT_EQ(c.Show(), 5);
    EXPECT_EQ(c.calls, 1);
}

TEST(MyDialogWindow, CentresOnItsOwnerOrOnTheScreen) {
    QWidget owner;
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    MyDialogWindow d(&owner, "Centred", false);
    d.setCanvasSize(QSize(200, 100));
    d.show();
    d.Center();
    // (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150. Comparing the frames' corners takes the
    // owner's place on the screen out of the result.
    EXPECT_EQ(d.frameGeometry().topLeft() - owner.frameGeometry().topLeft(), QPoint(200, 150));

    MyDialogWindow lone(nullptr, "Lone", false);
    // Odd sizes, so that the halving below also has to round the way Center() does.
    lone.setCanvasSize(QSize(201, 101));
    lone.show();
    lone.Center();
    const QSize whole = lone.frameGeometry().size();  // the whole window, frame included
    EXPECT_EQ(lone.frameGeometry().topLeft(),
              QPoint((GetScreenX() - whole.width()) / 2, (GetScreenY() - whole.height()) / 2));
}

TEST(MyDialogWindow, CentringOnAMinimisedOwnerRestoresItFirst) {
    QWidget owner;
    owner.setGeometry(0, 0, 500, 300);
    owner.show();
    owner.showMinimized();
    ASSERT_TRUE(owner.isMinimized());
    MyDialogWindow d(&owner, "Centred", false);
    d.setCanvasSize(QSize(100, 100));
    d.show();
    d.Center();
    EXPECT_FALSE(owner.isMinimized());
    // Both frames are measured after Center(), since the owner's geometry counts only once it is
    // restored.
    const QSize whole = d.frameGeometry().size();
    EXPECT_EQ(d.frameGeometry().topLeft() - owner.frameGeometry().topLeft(),
              QPoint((owner.frameGeometry().width() - whole.width()) / 2,
                     (owner.frameGeometry().height() - whole.height()) / 2));
}

TEST(MyDialogWindow, ClosingDestroysEachAnchoredControlOnce) {
    auto* d = new AnchorDialog;
    // Guards are taken before closing: the dialog's plain pointer to a destroyed control would
    // dangle, while a QPointer turns null. This control is registered twice, once per axis, yet
    // may be destroyed only once.
    QPointer<QWidget> xy = d->xy;
    QPointer<QWidget> none = d->none;
    d->show();
    d->EndDialog(1);
    // No event loop runs here, so deletions put off with deleteLater() have to be carried out by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(xy.isNull());
    EXPECT_FALSE(none.isNull());  // not anchored: stays with the dialog
    EXPECT_TRUE(d->Anchors().entries().empty());
    delete d;
}

TEST(DynAlignMent, IsIgnoredWhenTheOwnerKeepsNoAnchors) {
    QWidget plain;
    QWidget c(&plain);
    c.setGeometry(10, 20, 50, 30);
    DynAlignMent(&c, "X");  // nothing to register with: no effect, no fault
    EXPECT_EQ(c.pos(), QPoint(10, 20));
    // A window of its own that a dialog keeping anchors owns: the control is its window's,
    // and the dialog's resize leaves it where it is.
    MyDialogWindow dialog(nullptr, "Owner", false);
    dialog.setCanvasSize(QSize(300, 200));
    // Declared after the dialog and so destroyed before it; a child on the stack must go before
    // its parent, which would otherwise delete it.
    QWidget window(&dialog, Qt::Window);
    window.resize(200, 100);
    QWidget inWindow(&window);
    inWindow.setGeometry(10, 20, 50, 30);
    DynAlignMent(&inWindow, "X");
    EXPECT_TRUE(dialog.Anchors().entries().empty());
    dialog.show();
    dialog.resize(340, 230);
    EXPECT_EQ(inWindow.pos(), QPoint(10, 20));
    EXPECT_EQ(DynAxesOfMode("x_and_height"), (QStringList{"X", "HEIGHT"}));
    EXPECT_TRUE(DynAxesOfMode("DIAGONAL").isEmpty());
}
