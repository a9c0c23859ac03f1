/*
 * Repeats a call under ACADERROR until it completes, its time is up or the caller's own test finds
 * further attempts hopeless.
 */
#include "app/core/cad/acad_retry.h"

#include "app/core/cad/acad_error.h"

namespace marovelion {

bool acadRetry(AcadClock& clock, double start, const std::function<void()>& attempt,
               const std::function<bool()>& hopeless) {
    ScopedErrorHandler handler(ACADERROR);
    for (;;) {
        if (!guarded(attempt)) return true;
        if (!acadRetryAgain(clock.now() - start)) return false;
        if (hopeless && hopeless()) return false;
    }
}

}  // namespace marovelion
