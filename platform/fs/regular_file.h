// Opening a file of a user's folders for reading: a regular file only, opened without waiting
// (a FIFO or device under a file's name would hold an ordinary open for ever), and read whole
// only up to a limit.
//
// Paths are native (the caller has resolved the Windows path through path_map.h). The answers
// name what went wrong; the caller words the message for its kind of file.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace platform::fs {

enum class RegularFileError { None, CannotOpen, NotRegular, TooLarge };

// Opens `nativePath` for reading into `file` (not open before) when it is a regular file.
RegularFileError openRegularFile(QFile& file, const QString& nativePath);

// Reads a regular file whole into `bytes`; TooLarge (nothing read) when it holds more than
// `maxBytes`.
RegularFileError readRegularFile(const QString& nativePath, qint64 maxBytes, QByteArray* bytes);

}  // namespace platform::fs
