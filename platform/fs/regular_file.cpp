#include "platform/fs/regular_file.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

RegularFileError openRegularFile(QFile& file, const QString& nativePath) {
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return RegularFileError::CannotOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return RegularFileError::NotRegular;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularFileError::CannotOpen;
    }
    return RegularFileError::None;
}

RegularFileError readRegularFile(const QString& nativePath, qint64 maxBytes, QByteArray* bytes) {
    QFile file;
    if (const RegularFileError opened = openRegularFile(file, nativePath); opened != RegularFileError::None)
        return opened;
    // One byte more than allowed tells a file that grew past the limit after its size was taken.
    if (file.size() > maxBytes) return RegularFileError::TooLarge;
    QByteArray read = file.read(maxBytes + 1);
    if (read.size() > maxBytes) return RegularFileError::TooLarge;
    if (file.error() != QFileDevice::NoError) return RegularFileError::CannotOpen;
    *bytes = std::move(read);
    return RegularFileError::None;
}

}  // namespace platform::fs
