// Switching all controls of a window on or off, and telling whether all are off: the pages of
// the catalogue use the first two when they decide how far they apply to the current
// designation, the catalogue window the third to colour each page's tab.
//
// The controls of a window are its direct child controls: for a data window (or a page) those
// on its form surface, else the window's own children. Every control counts (labels, group
// boxes, buttons, edits, embedded controls); a control's own enabled state is meant, as the
// operating system keeps it per control, not the one it inherits from a disabled parent.
// Hidden controls stay hidden.
#pragma once

#include <QWidget>

namespace marovelion {

// Enables every control that is disabled; answers the window.
QWidget& ENABLECONTROLS(QWidget& window);
// Disables every control that is enabled; answers the window.
QWidget& DISABLECONTROLS(QWidget& window);
// TRUE when no control is enabled, also for a window without controls; stops at the first
// enabled one.
bool ALLCONTROLSDISABLED(const QWidget& window);

}  // namespace marovelion
