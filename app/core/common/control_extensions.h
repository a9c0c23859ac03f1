// Extensions of the list view and the standard file dialog used by the balances and the
// export commands.
#pragma once

#include "platform/gui/file_dialog.h"
#include "platform/gui/list_view.h"

namespace marovelion {

// Switches on extended list-view style bits (grid lines 0x1, movable headers 0x10, full-row
// selection 0x20); bits already set stay set.
platform::gui::ListView& ADDEXSTYLE(platform::gui::ListView& view, int styleBits);

// The 1-based position of the file-type filter selected when the dialog closed.
int INDEX(const platform::gui::StandardFileDialog& dialog);

}  // namespace marovelion
