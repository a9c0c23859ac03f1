// The drive map: Windows paths <-> paths of this machine.
//
// The system computes with Windows paths (drive letters, backslashes, upper-cased names) and
// only this layer turns them into real paths. Like Wine, drive Z: is the root "/"; further
// letters are mapped to directories by
//   1. the environment variable KORVALIN_DRIVES, a list "C=/srv/korvalin/c;D=/mnt/daten"
//      (entries separated by ';', letter '=' directory), else
//   2. the file $XDG_CONFIG_HOME/korvalin/drives.ini (~/.config when XDG_CONFIG_HOME is not
//      set), section [Drives], one "C=/srv/korvalin/c" line per letter.
// Z: is always "/" unless one of these maps it elsewhere. The map is read on first use and
// again after reloadDriveMap().
//
// Resolution (nativePath):
// - '/' and '\' are both separators; "." and ".." are folded; repeated separators collapse.
// - "C:\x" is absolute on drive C:; "C:x" is relative to C:'s current directory; "\x" (or a
//   POSIX "/x") is rooted on the current drive (Z: by default, so POSIX absolute paths work);
//   "x" is relative to the current drive's current directory (see current_dir.h).
// - Each component is looked up without regard to letter case: an existing entry that
//   matches exactly wins, else the one that differs only in case (if several do, the first
//   in byte order). A component that does not exist keeps the case the caller gave, and so do
//   all that follow it, so new files are created with the caller's spelling.
// - A drive letter that is not mapped, or a UNC path, is a failure with a German text.
#pragma once

#include "platform/base/result.h"

#include <QChar>
#include <QMap>
#include <QString>

namespace platform::fs {

// The real path of a Windows path (see above). The result is absolute and clean (no trailing
// separator except for "/").
platform::Result<QString> nativePath(const QString& windowsPath);

// The Windows form of a real path: the mapped drive with the longest matching root, else Z:.
// Separators become '\'; the letter case of the path is kept. A relative path is taken
// relative to the process's working directory. "/" gives "Z:\".
QString windowsPath(const QString& posixPath);

// The full Windows form of a path, without touching the disk: drive letter, '\' separators,
// "." and ".." folded, relative paths completed from the current directories (as
// GetFullPathName does). Letter case is kept. Fails for an empty or a UNC path only; the
// drive need not be mapped.
platform::Result<QString> fullWindowsPath(const QString& windowsPath);

// The current drive map: upper-case letter -> absolute directory (always holds 'Z').
QMap<QChar, QString> driveMap();

// The root directory of a drive letter, or a failure if the letter is not mapped.
platform::Result<QString> driveRoot(QChar letter);

// Forgets the cached map; the next call reads KORVALIN_DRIVES / drives.ini again.
void reloadDriveMap();

}  // namespace platform::fs
