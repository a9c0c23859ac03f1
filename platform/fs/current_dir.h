// The process's current drive and the current directory of every drive.
//
// As on Windows, each drive letter remembers its own current directory (its root until set)
// and one drive is the current one. Relative paths given to nativePath() are taken from
// here. At start the current drive and its directory come from the process's working
// directory, seen through the drive map. All directories here are in Windows form
// ("Z:\TMP\X", no trailing backslash except for a root "Z:\").
#pragma once

#include "platform/base/result.h"

#include <QChar>
#include <QString>

namespace platform::fs {

// The current drive letter (upper case).
QChar currentDrive();

// The current directory of the current drive.
QString currentDirectory();

// The current directory of a drive (its root if it was never set). The letter need not be
// mapped.
QString currentDirectory(QChar drive);

// Makes a drive current, at the directory it remembers. Fails (German text) if the letter is
// not mapped or its remembered directory does not exist.
platform::Status setCurrentDrive(QChar drive);

// Makes a directory current: a path with a drive makes that drive current too; a relative
// path is taken from the current directory. The directory must exist. The process's working
// directory (QDir::current) follows, so that Qt and child processes see the same place.
platform::Status setCurrentDirectory(const QString& windowsPath);

}  // namespace platform::fs
