#include "app/core/common/control_extensions.h"

platform::gui::ListView& ADDEXSTYLE(platform::gui::ListView& view, int styleBits) {
    view.SetExtendedStyle(view.ExtendedStyle() | styleBits);
    return view;
}

int INDEX(const platform::gui::StandardFileDialog& dialog) { return dialog.FilterIndex(); }
