// File and directory operations by Windows path, with the Windows rules the system relies
// on: an existing target is not replaced unless asked, a file this process holds open
// (open_files.h) or a read-only file is neither deleted nor renamed, a directory must be
// empty to be removed. Every failure carries a German text naming the path as given.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>

namespace platform::fs {

// Whether a file or directory exists (false also for an unmapped drive).
bool exists(const QString& windowsPath);
bool isDirectory(const QString& windowsPath);
bool isFile(const QString& windowsPath);

// The names of the entries of a directory, without "." and "..", in the order of their
// upper-cased names.
platform::Result<QStringList> listDirectory(const QString& windowsDirectory);

// Creates one directory; its parent must exist and the name must be free.
platform::Status makeDirectory(const QString& windowsPath);
// Creates a directory and every missing parent; an existing directory is success.
platform::Status makePath(const QString& windowsPath);
// Removes an empty directory.
platform::Status removeDirectory(const QString& windowsPath);

// Renames or moves a file or directory. The target must not exist; a change of letter case
// only ("plan.dwg" -> "PLAN.DWG") is allowed. Refused for a file held open.
platform::Status renameFile(const QString& fromWindowsPath, const QString& toWindowsPath);

// Deletes a file (not a directory). Refused for a read-only file or one held open.
platform::Status deleteFile(const QString& windowsPath);

// Copies a file with its permissions and last-write time. An existing target is replaced
// only when failIfExists is false, and never when it is read-only or held open.
platform::Status copyFile(const QString& fromWindowsPath, const QString& toWindowsPath, bool failIfExists = true);

// The temporaries of copies to a target under way or cut off, in this or another process: a
// copy writes beside its target under the target's name, ".kvcopy~" and a mark of its own, and
// renames it into place. Native paths in, native paths out (letter case ignored).
QStringList copyTemporaries(const QString& nativeTarget);

}  // namespace platform::fs
