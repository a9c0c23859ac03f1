// Keeps a control alive until the signal it is emitting is done.
//
// A handler of a control's signal (a combo box's activated or currentIndexChanged, a list's
// selection or double click) that shows a box or a dialog serves every event of the program in
// the box's loop: an automation client's CLOSE of the window, the program's end. The window's
// deletion deletes its controls, the control among them, while the control is still inside its
// own signal: once the handler returns, Qt's code of the control (the rest of its key or mouse
// handling, the signals it emits after this one) runs on freed memory.
//
// KeptSender is made on the handler's stack, first thing, with the control that emits. While it
// lives, the control's parent going takes the control out of the window instead of deleting it
// (the control becomes a hidden window of its own); when the outermost KeptSender of that control
// ends, the control taken out goes by deleteLater, that is once Qt's code after the signal ran.
// taken() tells the handler that the control's window went: it then touches nothing of the window.
// A control whose parent stays is left as it was. Only the control's direct parent is watched:
// a window's deletion deletes its children's children through their parents, each of which says
// so (destroyed) before it deletes its own.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace platform::gui {

class KeptSender {
public:
    explicit KeptSender(QWidget* sender);
    ~KeptSender();
    KeptSender(const KeptSender&) = delete;
    KeptSender& operator=(const KeptSender&) = delete;

    // True once the control's parent went during the signal and the control was taken out.
    bool taken() const { return taken_; }

private:
    QPointer<QWidget> sender_;
    const QWidget* key_;
    QMetaObject::Connection watch_;
    bool taken_ = false;
};

}  // namespace platform::gui
