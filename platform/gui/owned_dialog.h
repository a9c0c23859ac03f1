// A dialog shown from a window that may go while the dialog's loop runs.
//
// A dialog's loop serves every event of the program: an automation client's CLOSE of the window,
// the program's end, a refill that drops the window. A dialog made on the caller's stack as the
// window's child is then freed by the window's close, and freed a second time when the caller
// returns. OwnedDialog makes the dialog on the heap as what its arguments make it (the window's
// child), so that the window's close takes it along once, and follows it with a guarded pointer:
// after the dialog's Show() the caller asks whether the dialog is still there before it reads
// the dialog or touches its window (a dialog that went with its window answers false), and the
// dialog still there goes when the OwnedDialog does.
#pragma once

#include <QPointer>

#include <utility>

namespace platform::gui {

template <class Dialog>
class OwnedDialog {
public:
    template <class... Args>
    explicit OwnedDialog(Args&&... args) : dialog_(new Dialog(std::forward<Args>(args)...)) {}
    ~OwnedDialog() { delete dialog_.data(); }
    OwnedDialog(const OwnedDialog&) = delete;
    OwnedDialog& operator=(const OwnedDialog&) = delete;

    // False once the dialog went, with its window or by itself.
    explicit operator bool() const { return !dialog_.isNull(); }
    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    Dialog* get() const { return dialog_.data(); }

private:
    QPointer<Dialog> dialog_;
};

}  // namespace platform::gui
