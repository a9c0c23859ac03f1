// The suffix a save dialog gives a name typed without one: that of the file type chosen, when
// the type is a single mask "*.ext" (else none), following the user's choice of type. Qt's
// dialog adds it before it asks whether an existing file is to be replaced, so the question
// is about the file that will be written.
#pragma once

#include "platform/gui/modal_seam.h"

class QFileDialog;

namespace platform::gui {

// `filters` in the order of the dialog's name filters; `filterIndex` 1-based, as chosen first.
void followTypeSuffix(QFileDialog& dialog, const std::vector<FileFilter>& filters, int filterIndex);

}  // namespace platform::gui
