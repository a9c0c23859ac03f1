// The two clocks xbase_bench reads: wall time since a point, and the processor time the
// process has used (what of an operation's time was work rather than waiting for the disk).
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace xbench {

inline double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor seconds (user and system) the process has used so far.
inline double cpuSecondsNow() {
    rusage ru{};
    if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace xbench
