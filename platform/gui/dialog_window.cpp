#include "platform/gui/dialog_window.h"

#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"

#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>

namespace platform::gui {

void applyShowState(QWidget* window, int state) {
    if (!window) return;
    switch (state) {
    case SW_HIDE: window->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: window->showMinimized(); break;
    case SW_SHOWMAXIMIZED: window->showMaximized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: window->showNormal(); break;
    default: window->show(); break;
    }
}

void setOriginOnOwner(QWidget* window, QWidget* owner, QPoint offset) {
    if (!window->isWindow()) {
        window->move(offset);
        return;
    }
    QPoint base;
    if (owner)
        base = owner->isWindow() ? owner->frameGeometry().topLeft() : owner->mapToGlobal(QPoint());
    else if (QScreen* s = QGuiApplication::primaryScreen())
        base = s->geometry().topLeft();
    window->move(base + offset);
}

int controlId(const QWidget* control) { return control ? control->property("kvControlId").toInt() : 0; }
void setControlId(QWidget* control, int id) { control->setProperty("kvControlId", id); }

DialogWindow::DialogWindow(QWidget* owner, bool modal, const QString& resourceName, const QFont& font)
    : QDialog(owner), owner_(owner), modal_(modal), units_(DialogUnits::of(font)) {
    setFont(font);
    setObjectName(resourceName);
    setModal(modal);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::setLayoutSize(int widthUnits, int heightUnits) {
    resize(units_.x(widthUnits), units_.y(heightUnits));
}

int DialogWindow::Show() {
    if (!modal_) {
        show();
        return 0;
    }
    closed_ = false;
    // The owner may go while the dialog runs (closed from inside its loop), taking the dialog
    // along: it was then cancelled.
    const QPointer<DialogWindow> self(this);
    ModalSeam::instance().runDialog(this);
    return self ? result_ : 0;
}

void DialogWindow::EndDialog(int result) { done(result); }

void DialogWindow::reject() { CancelCommand(); }

void DialogWindow::done(int result) {
    result_ = result;
    QDialog::done(result);
    if (!closed_) {
        closed_ = true;
        Closing();
    }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The resize that Qt delivers when a window is first shown only reports the size the
    // layout gave it (it has no old size); it is no change of size.
    if (event->oldSize().isValid()) CanvasResized(event->size(), isMinimized());
}

void DialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    screenshotWhenShown(this);
}

}  // namespace platform::gui
