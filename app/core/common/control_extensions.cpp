/*
 * Thin wrappers: new style bits are joined to the present ones by OR, and the filter index is
 * passed through.
 */
#include "app/core/common/control_extensions.h"

namespace marovelion {

platform::gui::ListView& ADDEXSTYLE(platform::gui::ListView& view, int styleBits) {
    view.SetExtendedStyle(view.ExtendedStyle() | styleBits);
    return view;
}

int INDEX(const platform::gui::StandardFileDialog& dialog) { return dialog.FilterIndex(); }

}  // namespace marovelion
