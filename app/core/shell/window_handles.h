// Window handles: the numbers by which the system's code and automation clients name windows.
//
// A window gets its handle the first time one is asked for; the handle stays the window's
// until it is destroyed and is never given to another window. 0 names no window.
#pragma once

#include <QtGlobal>

class QWidget;

namespace marovelion {

quint64 WindowHandle(QWidget* window);
// The live window of a handle, or none.
QWidget* WindowFromHandle(quint64 handle);
// Sends the close message to the window of the handle and returns once it is handled
// (WM_CLOSE through SendMessage); false when there is no such window.
bool SendCloseMessage(quint64 handle);
// Gives the keyboard focus to the window (SetFocus); false when there is no such window.
bool FocusWindow(quint64 handle);

}  // namespace marovelion
