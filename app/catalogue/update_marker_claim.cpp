#include "app/catalogue/update_marker_claim.h"

#include "app/core/common/program_log.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_wait.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace marovelion {

namespace {

// An update of many profiles takes a while; a holder that takes longer than this is left to it.
constexpr std::chrono::minutes kWaitBound{10};

bool sameFile(int fd, const QByteArray& name) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

UpdateMarkerClaim::UpdateMarkerClaim(const QString& windowsPath) : windowsPath_(windowsPath) {
    const platform::Result<QString> native = platform::fs::nativePath(windowsPath);
    if (!native.ok()) {
        LOGGING(QStringLiteral("Update der Objektdatenbanken ohne Sperre: ") + native.message());
        return;
    }
    native_ = *native;
    tryTake();
}

UpdateMarkerClaim::~UpdateMarkerClaim() {
    if (fd_ >= 0) ::close(fd_);
}

void UpdateMarkerClaim::tryTake() {
    const QByteArray name = QFile::encodeName(native_);
    // The holder deletes the marker under its lock: a file locked after that is no claim, so
    // the name is opened again until the file locked is the one it names.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                state_ = State::Gone;
            } else {
                LOGGING(QStringLiteral("Update der Objektdatenbanken ohne Sperre: %1: %2")
                            .arg(windowsPath_, QString::fromLocal8Bit(std::strerror(errno))));
                state_ = State::Unclaimed;
            }
            return;
        }
        const platform::Result<bool> locked =
            platform::xbase::tryLockRange(fd, 0, 1, platform::xbase::LockMode::Exclusive);
        if (!locked.ok() || !*locked) {
            ::close(fd);
            if (!locked.ok()) LOGGING(QStringLiteral("Update der Objektdatenbanken ohne Sperre: ") + locked.message());
            state_ = locked.ok() ? State::HeldByOther : State::Unclaimed;
            return;
        }
        if (sameFile(fd, name)) {
            fd_ = fd;
            state_ = State::Held;
            return;
        }
        ::close(fd);
    }
    state_ = State::Gone;
}

void UpdateMarkerClaim::waitForOther(const std::function<void()>& between) {
    if (state_ != State::HeldByOther) return;
    const platform::xbase::LockWaitClock& real = platform::xbase::LockWaitClock::real();
    const platform::xbase::LockWaitClock clock{real.now, [&](std::chrono::microseconds pause) {
                                                   if (between) between();
                                                   real.pause(pause);
                                               }};
    // Whatever the last attempt found is the state; only a claim still held elsewhere waits on.
    (void)platform::xbase::waitForLock(
        [this]() -> platform::Result<bool> {
            tryTake();
            return state_ != State::HeldByOther;
        },
        kWaitBound, QString(), {}, clock);
}

bool UpdateMarkerClaim::removeMarker() {
    if (state_ == State::Gone) return true;
    if (state_ == State::HeldByOther || native_.isEmpty()) return false;
    return ::unlink(QFile::encodeName(native_).constData()) == 0 || errno == ENOENT;
}

}  // namespace marovelion
