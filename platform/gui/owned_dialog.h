// A modal dialog of a window, made for one showing.
//
// A dialog's loop serves other calls, and its owner may go meanwhile (a client closes the window)
// and take the dialog with it, as a widget takes its children. A dialog made on the caller's stack
// would then be destroyed a second time when the caller returns. OwnedDialog makes the dialog on
// the heap, tells after the showing whether it is still there (gone: its owner went with it, and
// the caller touches nothing of that owner either), and deletes it at its own end when it is.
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

    Dialog* operator->() const { return dialog_.data(); }
    Dialog* get() const { return dialog_.data(); }
    // False once the dialog has gone with its owner.
    bool alive() const { return !dialog_.isNull(); }

private:
    QPointer<Dialog> dialog_;
};

}  // namespace platform::gui
