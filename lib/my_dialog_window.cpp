#include "lib/my_dialog_window.h"

#include "platform/gui/window_util.h"

#include <QGuiApplication>
#include <QScreen>

int GetScreenX() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int GetScreenY() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

void CenterWindowOn(QWidget* window, QWidget* owner, bool ownerBelowToolBar) {
    const QSize own = window->isWindow() ? window->frameGeometry().size() : window->size();
    int W = 0, H = 0;
    auto measure = [&] {
        const QSize s = owner->isWindow() ? owner->frameGeometry().size() : owner->size();
        W = s.width();
        H = s.height() - (ownerBelowToolBar ? platform::gui::ownerToolBarHeight(owner) : 0);
    };
    QPoint base;
    if (owner) {
        measure();
        // A minimised window keeps its geometry in Qt; on the window system it is the size of
        // its icon, too small for anything, so it is restored first like a shrunken owner.
        if (owner->isMinimized() || W < own.width() || H < own.height()) {
            platform::gui::applyShowState(owner, platform::gui::SW_SHOWNORMAL);
            measure();
        }
        if (ownerBelowToolBar) base.setY(platform::gui::ownerToolBarHeight(owner));
    } else {
        W = GetScreenX();
        H = GetScreenY();
    }
    const QPoint offset((W - own.width()) / 2, (H - own.height()) / 2);
    platform::gui::setOriginOnOwner(window, owner, base + offset);
}

MyDialogWindow::MyDialogWindow(QWidget* owner, const QString& resourceName, bool modal, const QFont& font)
    : DialogWindow(owner, modal, resourceName, font) {
    anchors_.clear();
    anchors_.setReference(size());
}

MyDialogWindow& MyDialogWindow::Center() {
    CenterWindowOn(this, Owner(), false);
    // A dialog centred while it is made has no frame yet; its whole size is known once it
    // is shown, so it is centred again then.
    centreWhenShown_ = !isVisible();
    return *this;
}

void MyDialogWindow::showEvent(QShowEvent* event) {
    DialogWindow::showEvent(event);
    if (centreWhenShown_) {
        centreWhenShown_ = false;
        CenterWindowOn(this, Owner(), false);
    }
}

void MyDialogWindow::setLayoutSize(int widthUnits, int heightUnits) {
    DialogWindow::setLayoutSize(widthUnits, heightUnits);
    anchors_.setReference(size());
}

void MyDialogWindow::setCanvasSize(QSize pixels) {
    resize(pixels);
    anchors_.setReference(size());
}

void MyDialogWindow::RegisterDynControl(QWidget* control, const QString& axis) { anchors_.add(control, axis); }

void MyDialogWindow::Resize(QSize newCanvas, bool minimised) { anchors_.resize(newCanvas, minimised, this); }

int MyDialogWindow::PBAbbruch() {
    EndDialog(2);
    return 2;
}

void MyDialogWindow::Closing() { anchors_.destroyControls(); }
