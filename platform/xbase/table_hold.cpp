#include "platform/xbase/table_hold.h"

#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/table_impl.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xbase {

TableHold& TableHold::operator=(TableHold&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void TableHold::release() {
    if (fd_ >= 0) io::closeFile(fd_);  // the lock goes with the last descriptor of its open
    fd_ = -1;
}

bool TableHold::holds(const QString& dbfPath) const {
    if (fd_ < 0) return false;
    Result<QString> native = fs::nativePath(dbfPath);
    struct stat mine {
    }, named{};
    return native.ok() && ::fstat(fd_, &mine) == 0 && ::stat(QFile::encodeName(*native).constData(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

Result<TableHold> TableHold::take(const QString& dbfPath) {
    Result<QString> native = fs::nativePath(dbfPath);
    if (auto failed = native.failure()) return *failed;
    if (!internal::fileExists(*native)) return TableHold();
    // The exclusive lock needs a descriptor open for writing, as an exclusive open's does.
    Result<int> fd = io::openFile(*native, false);
    if (auto failed = fd.failure()) return *failed;
    Result<bool> alone = tryLockRange(*fd, lock_scheme::kOpenModeByte, 1, LockMode::Exclusive);
    if (!alone.ok() || !*alone) {
        io::closeFile(*fd);
        if (auto failed = alone.failure()) return *failed;
        // A work area of this process is no other user (see Table::open).
        return Result<TableHold>::failure(
            ErrorKind::HeldElsewhere,
            QStringLiteral("Die Tabelle \"%1\" ist von %2 geöffnet.")
                .arg(dbfPath, fs::isHeldOpen(*native) ? QStringLiteral("einem anderen Tabellenobjekt dieses Programms")
                                                      : QStringLiteral("einem anderen Benutzer")));
    }
    return TableHold(*fd);
}

Result<TableHold> TableHold::handOver(Table& table) {
    const Table::Impl& t = *table.d_;
    if (t.closed || t.fd < 0 || t.shared)
        return Result<TableHold>::failure(
            QStringLiteral("Die Tabelle \"%1\" ist nicht exklusiv geöffnet.").arg(t.path));
    // A second descriptor of the same open shares its locks, and keeps them after the work
    // area closes its own.
    const int fd = ::fcntl(t.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return Result<TableHold>::failure(QStringLiteral("Die Tabelle \"%1\" kann nicht gehalten werden.").arg(t.path));
    return TableHold(fd);
}

}  // namespace platform::xbase
