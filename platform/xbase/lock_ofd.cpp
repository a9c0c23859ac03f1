#include "platform/xbase/lock_ofd.h"

#include "platform/base/system_detail.h"
#include "platform/xbase/lock_wait.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform::xbase {
namespace {

struct flock makeLock(short type, std::int64_t start, std::int64_t length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required to be 0 for OFD locks
    return fl;
}

QString lockError(int err) { return QStringLiteral("Sperre konnte nicht gesetzt werden") + platform::errnoDetail(err); }

}  // namespace

Result<bool> tryLockRange(int fd, std::int64_t start, std::int64_t length, LockMode mode) {
    struct flock fl = makeLock(mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK, start, length);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        return Result<bool>::failure(lockError(errno));
    }
}

Result<bool> lockRangeWait(int fd, std::int64_t start, std::int64_t length, LockMode mode, int timeoutMs) {
    const Status got = waitForLock([&] { return tryLockRange(fd, start, length, mode); },
                                   std::chrono::milliseconds(timeoutMs), QString(), kEngineLockBackOff);
    if (got.ok()) return true;
    if (got.is(ErrorKind::HeldElsewhere)) return false;
    return *got.failure();
}

Status unlockRange(int fd, std::int64_t start, std::int64_t length) {
    struct flock fl = makeLock(F_UNLCK, start, length);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return Status::success();
        if (errno == EINTR) continue;
        return Status::failure(lockError(errno));
    }
}

Result<bool> rangeLockedByOther(int fd, std::int64_t start, std::int64_t length, LockMode mode) {
    struct flock fl = makeLock(mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return Result<bool>::failure(lockError(errno));
    return fl.l_type != F_UNLCK;
}

}  // namespace platform::xbase
