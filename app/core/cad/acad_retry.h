// The AutoCAD retry rule.
//
// A call into AutoCAD that fails is attempted again at once, without a pause, for as long as
// no more than 60 seconds have passed since the call's start time (exactly 60.0 seconds
// still leads to another attempt); then the call is given up silently. ACADERROR is the
// handler in force while the work runs and the previous handler is back afterwards, on every
// path. The failure records are discarded.
#pragma once

#include "app/core/cad/acad_clock.h"

#include <functional>

namespace marovelion {

inline constexpr double kAcadRetrySeconds = 60.0;

// Whether a failure at `elapsed` seconds after the start is attempted again.
inline bool acadRetryAgain(double elapsed) { return elapsed <= kAcadRetrySeconds; }

// Attempts `attempt` under the rule; `start` is the call's start time on `clock`. `hopeless`,
// when given, is asked after each failure: true gives up at once (nothing is there that could
// ever answer, so waiting out the 60 seconds would only hold the program). Answers true when
// an attempt completed.
bool acadRetry(AcadClock& clock, double start, const std::function<void()>& attempt,
               const std::function<bool()>& hopeless = {});

}  // namespace marovelion
