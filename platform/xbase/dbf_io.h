// Positioned reads and writes on a file descriptor, for the table and memo files (internal).
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform::xbase::io {

// Opens `path` for reading and, unless `readOnly`, writing; O_CLOEXEC. A file that is not a
// regular file (a pipe, a device) is refused without waiting, here and in createFile().
Result<int> openFile(const QString& path, bool readOnly);
// `fd`, opened with O_NONBLOCK, when it is a regular file (O_NONBLOCK then cleared); otherwise
// closed and refused, the text naming `path`.
Result<int> regularOnly(int fd, const QString& path);
// Creates or truncates `path`.
Result<int> createFile(const QString& path);
// Creates `path`; fails when a file of that name is there.
Result<int> createNewFile(const QString& path);
void closeFile(int fd);

// Up to `length` bytes at `offset`; fewer at the end of the file.
Result<QByteArray> readAt(int fd, std::int64_t offset, std::int64_t length, const QString& path);
// All of `bytes` at `offset`.
Status writeAt(int fd, std::int64_t offset, const char* bytes, std::int64_t length, const QString& path);
inline Status writeAt(int fd, std::int64_t offset, const QByteArray& bytes, const QString& path) {
    return writeAt(fd, offset, bytes.constData(), bytes.size(), path);
}
Result<std::int64_t> fileSize(int fd, const QString& path);
Status truncateFile(int fd, std::int64_t length, const QString& path);
// fdatasync; the failure names the file.
Status syncData(int fd, const QString& path);
// "<what> \"<path>\": <the system's text for err>", the form of every I/O failure here.
QString errorText(const QString& what, const QString& path, int err);

}  // namespace platform::xbase::io
