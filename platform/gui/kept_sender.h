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
// A control whose parent stays is left as it was. The control is taken out when its direct
// parent says it goes (destroyed), or when a deferred deletion (the close of a window that
// deletes itself on close) reaches one of its ancestors: that event deletes the ancestor's
// children before any of them hears of it. The control's own deferred deletion (a window's close
// that lets its anchored controls go) waits until the outermost KeptSender ends.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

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
    class DeletionWatch;
    void takeOut();

    QPointer<QWidget> sender_;
    const QWidget* key_;
    QMetaObject::Connection watch_;
    std::unique_ptr<DeletionWatch> deletions_;
    std::vector<QPointer<QObject>> ancestors_;
    bool taken_ = false;
};

}  // namespace platform::gui
