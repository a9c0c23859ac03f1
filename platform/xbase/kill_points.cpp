#include "platform/xbase/kill_points.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace kill_points {
namespace {

std::atomic<long> armedAt{0};
std::atomic<long> calls{0};
std::atomic<bool> onlyPages{false};
std::atomic<bool> countNames{false};

void count() {
    const long at = armedAt.load(std::memory_order_relaxed);
    if (at && calls.fetch_add(1, std::memory_order_relaxed) + 1 >= at) ::raise(SIGKILL);
}

// A call other than a page of pwritev.
void reached() {
    if (!onlyPages.load(std::memory_order_relaxed)) count();
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using PwritevFn = ssize_t (*)(int, const iovec*, int, off_t);
using FdatasyncFn = int (*)(int);
using SyncFileRangeFn = int (*)(int, off64_t, off64_t, unsigned int);
using RenameFn = int (*)(const char*, const char*);
using UnlinkFn = int (*)(const char*);

PwriteFn realPwrite() {
    static const PwriteFn f = real<PwriteFn>("pwrite");
    return f;
}

}  // namespace

void arm(long n, bool pagesOnly, bool namesToo) {
    calls = 0;
    onlyPages = pagesOnly;
    countNames = namesToo;
    armedAt = n;
}

long counted() { return calls.load(); }

void report(bool succeeded) {
    const long passed = counted();
    arm(0);
    std::printf("Punkte %ld Ergebnis %d\n", passed, succeeded ? 1 : 0);
    std::fflush(stdout);
}

std::optional<Report> readReport(const QByteArray& output) {
    const qsizetype at = output.indexOf("Punkte ");
    if (at < 0) return std::nullopt;
    long points = 0;
    int succeeded = 0;
    if (std::sscanf(output.constData() + at, "Punkte %ld Ergebnis %d", &points, &succeeded) != 2) return std::nullopt;
    return Report{points, succeeded == 1};
}

}  // namespace kill_points

using namespace kill_points;

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    reached();
    return realPwrite()(fd, buf, n, offset);
}

extern "C" ssize_t pwritev(int fd, const iovec* iov, int pages, off_t offset) {
    static const PwritevFn realPwritev = real<PwritevFn>("pwritev");
    if (!armedAt.load(std::memory_order_relaxed)) return realPwritev(fd, iov, pages, offset);
    ssize_t done = 0;
    for (int i = 0; i < pages; ++i) {
        kill_points::count();
        const ssize_t n = realPwrite()(fd, iov[i].iov_base, iov[i].iov_len, offset + done);
        if (n < 0) return done ? done : n;
        done += n;
        if (size_t(n) < iov[i].iov_len) break;
    }
    return done;
}

extern "C" int fdatasync(int fd) {
    static const FdatasyncFn f = real<FdatasyncFn>("fdatasync");
    reached();
    return f(fd);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags) {
    static const SyncFileRangeFn f = real<SyncFileRangeFn>("sync_file_range");
    reached();
    return f(fd, offset, nbytes, flags);
}

extern "C" int rename(const char* from, const char* to) {
    static const RenameFn f = real<RenameFn>("rename");
    if (countNames.load(std::memory_order_relaxed)) reached();
    return f(from, to);
}

extern "C" int unlink(const char* path) {
    static const UnlinkFn f = real<UnlinkFn>("unlink");
    if (countNames.load(std::memory_order_relaxed)) reached();
    return f(path);
}
