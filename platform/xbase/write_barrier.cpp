/*
 * Replaces four C library calls in the process so that a thread's first positioned write can be
 * held until other processes have arrived. arm() gathers the parties in a side folder, stores the
 * settings and switches the hooks on; each replaced call then runs its hook before passing on to
 * the real function. Processes see one another only through files in a shared folder, and a write
 * that meets the barrier switches it off again.
 */
#include "platform/xbase/write_barrier.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <ctime>

#include <string>

namespace write_barrier {
namespace {

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using PwritevFn = ssize_t (*)(int, const iovec*, int, off_t);
using NanosleepFn = int (*)(const timespec*, timespec*);
using ClockNanosleepFn = int (*)(clockid_t, int, const timespec*, timespec*);

template <typename F>
F real(const char* name) {
    // RTLD_NEXT skips the definitions below and finds the next one in search order; calling by
    // name would recurse into them.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

NanosleepFn realNanosleep() {
    static const NanosleepFn f = real<NanosleepFn>("nanosleep");
    return f;
}

std::atomic<bool> armed{false};
std::atomic<bool> marked{false};
std::atomic<bool> metAll{false};
// Set while a hook does its own work, so that a replaced call made from there passes straight
// through.
std::atomic<bool> inside{false};
pthread_t armedThread;
std::string folder;
std::string self;
int parties = 0;
int bound = 0;

bool onArmedThread() { return armed.load() && pthread_equal(pthread_self(), armedThread) && !inside.load(); }

void mark() {
    // The exchange lets only the first pause or write after arming create the file.
    if (marked.exchange(true)) return;
    const std::string path = folder + '/' + self;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// Dot names are skipped, which drops "." and "..". The "-bereit" folder lies beside this one, so
// its files are not counted.
int marks() {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

// At the first write: marked, then waiting for the others.
void atWrite() {
    if (!onArmedThread()) return;
    inside = true;
    // Must be read before mark() sets the flag. A thread that already marked at a pause skips the
    // wait, and met() then stays false.
    const bool first = !marked.load();
    mark();
    if (first) {
        // One million nanoseconds is 1 ms, so `bound` rounds last at least that many milliseconds.
        const timespec pause{0, 1000000};
        int waited = 0;
        while (marks() < parties && waited < bound) {
            realNanosleep()(&pause, nullptr);
            ++waited;
        }
        // Counted once more, so that a party arriving during the last pause still counts.
        metAll = marks() >= parties;
        if (!metAll) std::fprintf(stderr, "write_barrier: nicht alle %d gekommen\n", parties);
    }
    armed = false;  // one meeting a run
    inside = false;
}

// Leaves the barrier armed; the next write finds the mark set, does not wait and disarms.
void atPause() {
    if (!onArmedThread()) return;
    inside = true;
    mark();
    inside = false;
}

}  // namespace

bool arm(const QString& dir, const QString& name, int count, int boundMs) {
    const QString ready = dir + QStringLiteral("-bereit");
    QDir().mkpath(ready);
    QFile came(ready + u'/' + name);
    if (!came.open(QIODevice::WriteOnly)) return false;
    came.close();
    QDeadlineTimer deadline(boundMs);
    // The own file is already there, so a count of 1 passes at once.
    while (QDir(ready).entryList(QDir::Files).size() < count)
        if (deadline.hasExpired())
            return false;
        else
            QThread::msleep(2);
    // This folder is not created here; it must exist, or no mark can be made in it.
    folder = dir.toStdString();
    self = name.toStdString();
    parties = count;
    bound = boundMs;
    marked = false;
    metAll = false;
    armedThread = pthread_self();
    // Set last, because the hooks read the plain variables above once they see this flag.
    armed = true;
    return true;
}

// Leaves the outcome alone, so met() still answers until the next arm().
void disarm() { armed = false; }

bool met() { return metAll.load(); }

}  // namespace write_barrier

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static const write_barrier::PwriteFn f = write_barrier::real<write_barrier::PwriteFn>("pwrite");
    // Runs before the real call, so nothing of this write has reached the file while the thread
    // waits.
    write_barrier::atWrite();
    return f(fd, buf, n, offset);
}

extern "C" ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset) {
    static const write_barrier::PwritevFn f = write_barrier::real<write_barrier::PwritevFn>("pwritev");
    write_barrier::atWrite();
    return f(fd, iov, count, offset);
}

extern "C" int nanosleep(const timespec* request, timespec* remaining) {
    write_barrier::atPause();
    return write_barrier::realNanosleep()(request, remaining);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remaining) {
    static const write_barrier::ClockNanosleepFn f =
        write_barrier::real<write_barrier::ClockNanosleepFn>("clock_nanosleep");
    write_barrier::atPause();
    return f(clock, flags, request, remaining);
}
