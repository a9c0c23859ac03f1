/*
 * Thin wrappers that forward a menu lookup and a folder question to the library and the modal seam
 * unchanged.
 */
#include "app/core/common/menu_path_functions.h"

#include "lib/menu_helpers.h"
#include "platform/gui/modal_seam.h"

namespace marovelion {

int MENUGETID(const platform::gui::Menu& menu, const QString& name) { return MenuGetID(menu, name); }

QString GETPFAD(const QString& caption, const QString& startFolder) {
    return platform::gui::ModalSeam::instance().folder(nullptr, caption, startFolder);
}

}  // namespace marovelion
