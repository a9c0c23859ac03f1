/*
 * Puts a yes/no question to the user through the ModalSeam singleton and hands its answer back
 * unchanged; an owner deleted before Show arrives there as null.
 */
#include "app/core/shell/my_warning.h"

#include "platform/gui/modal_seam.h"

namespace marovelion {

MYWARNING::MYWARNING(QWidget* owner, QString caption, QString text)
    : owner_(owner), caption_(std::move(caption)), text_(std::move(text)) {}

int MYWARNING::Show() const {
    return platform::gui::ModalSeam::instance().messageBox(owner_, caption_, text_,
                                                           platform::gui::MB_YESNO | platform::gui::MB_ICONEXCLAMATION);
}

}  // namespace marovelion
