// A modal dialog run on the heap as its owner's child.
//
// ShowOwnedDialog(new D(owner, ...)) runs the dialog (Show()) and hands it back, ended, for its
// values to be read at once. The dialog's loop may serve a call that closes the owner (an
// automation client, the program's end), which frees the dialog with it: the answer is then
// null, and the caller looks up again what it held of the owner before it goes on. A dialog on
// the stack would be freed by its owner and again when the stack unwinds.
#pragma once

#include <QPointer>

#include <memory>

namespace platform::gui {

template <class D>
std::unique_ptr<D> ShowOwnedDialog(D* dialog) {
    const QPointer<D> alive(dialog);
    dialog->Show();
    return std::unique_ptr<D>(alive.data());
}

}  // namespace platform::gui
