/*
 * Polls for a lock on the calling thread: try, compare the elapsed time, pause, try again, with
 * both time and sleep taken from the clock passed in.
 */
#include "platform/xbase/lock_wait.h"

#include <QThread>

namespace platform::xbase {

const LockWaitClock& LockWaitClock::real() {
    static const LockWaitClock clock{[] { return std::chrono::steady_clock::now(); },
                                     [](std::chrono::microseconds pause) {
                                         // The cast to unsigned would turn a negative pause into a
                                         // huge sleep.
                                         if (pause.count() > 0)
                                             QThread::usleep(static_cast<unsigned long>(pause.count()));
                                     }};
    return clock;
}

platform::Status waitForLock(const std::function<platform::Result<bool>()>& attempt, std::chrono::milliseconds bound,
                             const std::function<QString()>& reason, const LockBackOff& backOff,
                             const LockWaitClock& clock) {
    const auto start = clock.now();
    for (int tried = 0;; ++tried) {
        const platform::Result<bool> got = attempt();
        if (auto f = got.failure()) return *f;
        if (*got) return {};
        // Tested after the attempt, so a bound of 0 still gets one try. Pauses are not shortened
        // to fit the bound.
        if (clock.now() - start >= bound)
            return platform::Status::failure(platform::ErrorKind::HeldElsewhere, reason());
        // With the default back-off, tries 0 to 19 pause 1 ms each, later ones 20 ms.
        clock.pause(tried < backOff.quickAttempts ? backOff.quickPause : backOff.pause);
    }
}

platform::Status waitForLock(const std::function<platform::Result<bool>()>& attempt, std::chrono::milliseconds bound,
                             const QString& reason, const LockBackOff& backOff, const LockWaitClock& clock) {
    return waitForLock(
        attempt, bound, [&reason] { return reason; }, backOff, clock);
}

}  // namespace platform::xbase
