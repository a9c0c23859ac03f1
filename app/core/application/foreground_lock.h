// The desktop's foreground-lock time-out (HKEY_CURRENT_USER "Control Panel\Desktop"
// "ForegroundLockTimeout", a DWORD): the program sets it to 0 for as long as it runs, so that
// the CAD program and the boxes of automation requests may come to the front, and writes the
// value it found back when it ends.
//
// takeForegroundLock() reads the value and writes 0; it answers the value read, or nothing when
// 0 could not be written: the setting then stays as it was and there is nothing to give back.
// That failure is noted for the start's notices (startup_notices.h), which show it before the
// shell does. restoreForegroundLock() writes the value back; when that fails the program is
// ending and has no window left, so a box without an owner tells it, and the end goes on.
#pragma once

#include <QtGlobal>

#include <optional>

namespace marovelion {

std::optional<qint32> takeForegroundLock();
void restoreForegroundLock(qint32 saved);

}  // namespace marovelion
