// Waiting for a lock that another process or work area holds for a moment.
//
// waitForLock asks `attempt` for the lock. While the attempt answers that another holds it, it
// asks again after a pause: short pauses at first (a holder that lets go at once costs little),
// longer ones after (a holder that keeps it long is not hammered), until `bound` has passed
// since the first attempt. An attempt is always made at least once, and once more after the
// bound has passed before it gives up.
//
// The answer must be looked at:
// - success: the last attempt had the lock, and the caller holds it now;
// - a failure of kind HeldElsewhere with `reason` (a German text for the user, asked for only
//   then): the lock was still held when the bound had passed;
// - an attempt's own failure, passed on at once without waiting further: an attempt that cannot
//   succeed by waiting (the table is not open, the disk refused) answers a failing Result.
//
// The attempt answers true (had), false (held elsewhere, or looked at again: try again) or a
// failure. A plain `bool` attempt, such as `[&] { return table.FLock(); }`, never stops early.
//
// The clock and the pause are a seam: a test passes its own clock, so that it makes time pass
// in its pauses and never waits in earnest.
#pragma once

#include "platform/base/result.h"

#include <chrono>
#include <functional>

namespace platform::xbase {

// How long the pauses between attempts are: `quickAttempts` pauses of `quickPause`, then
// `pause` for every further one.
struct LockBackOff {
    std::chrono::microseconds quickPause{1000};
    int quickAttempts = 20;
    std::chrono::microseconds pause{20000};
};

// The pacing of the engine's own short waits (a header, index, memo or slot lock held for one
// write): its holder lets go within a moment, so the pauses stay short.
inline const LockBackOff kEngineLockBackOff{std::chrono::microseconds(100), 20, std::chrono::microseconds(5000)};

struct LockWaitClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::microseconds)> pause;
    // The steady clock and a real sleep of the calling thread.
    static const LockWaitClock& real();
};

platform::Status waitForLock(const std::function<platform::Result<bool>()>& attempt, std::chrono::milliseconds bound,
                             const std::function<QString()>& reason, const LockBackOff& backOff = {},
                             const LockWaitClock& clock = LockWaitClock::real());

// The same with a reason that is known before the wait.
platform::Status waitForLock(const std::function<platform::Result<bool>()>& attempt, std::chrono::milliseconds bound,
                             const QString& reason, const LockBackOff& backOff = {},
                             const LockWaitClock& clock = LockWaitClock::real());

}  // namespace platform::xbase
