#include "platform/xbase/dbf_io.h"

#include "platform/base/system_detail.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform::xbase::io {

QString errorText(const QString& what, const QString& path, int err) {
    return QStringLiteral("%1 \"%2\"").arg(what, path) + platform::errnoDetail(err);
}

// A table, memo or index file is a regular file: a pipe or device under its name (a path from
// a client, a user's folder) would hold the open, or every read, for ever, or make up what is
// read. Opened without waiting, looked at, then used as any file.
Result<int> regularOnly(int fd, const QString& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Result<int>::failure(
            QStringLiteral("Die Datei \"%1\" ist keine gewöhnliche Datei und wird nicht als Tabelle geöffnet.")
                .arg(path));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // a regular file never waits either way
    return fd;
}

Result<int> openFile(const QString& path, bool readOnly) {
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Result<int>::failure(errorText(QStringLiteral("Die Datei kann nicht geöffnet werden"), path, errno));
    return regularOnly(fd, path);
}

Result<int> createFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Result<int>::failure(errorText(QStringLiteral("Die Datei kann nicht angelegt werden"), path, errno));
    return regularOnly(fd, path);
}

Result<int> createNewFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Result<int>::failure(errorText(QStringLiteral("Die Datei kann nicht angelegt werden"), path, errno));
    return fd;
}

void closeFile(int fd) {
    if (fd >= 0) ::close(fd);
}

Result<QByteArray> readAt(int fd, std::int64_t offset, std::int64_t length, const QString& path) {
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result<QByteArray>::failure(errorText(QStringLiteral("Lesefehler in"), path, errno));
        }
        if (n == 0) break;
        done += n;
    }
    out.truncate(static_cast<qsizetype>(done));
    return out;
}

Status writeAt(int fd, std::int64_t offset, const char* bytes, std::int64_t length, const QString& path) {
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(errorText(QStringLiteral("Schreibfehler in"), path, errno));
        }
        done += n;
    }
    return Status::success();
}

Result<std::int64_t> fileSize(int fd, const QString& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Result<std::int64_t>::failure(errorText(QStringLiteral("Dateigröße unbekannt:"), path, errno));
    return static_cast<std::int64_t>(st.st_size);
}

Status truncateFile(int fd, std::int64_t length, const QString& path) {
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        return Status::failure(errorText(QStringLiteral("Die Datei kann nicht gekürzt werden:"), path, errno));
    return Status::success();
}

Status syncData(int fd, const QString& path) {
    int rc;
    do rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return Status::failure(errorText(QStringLiteral("Die Daten können nicht gesichert werden:"), path, errno));
    return Status::success();
}

}  // namespace platform::xbase::io
