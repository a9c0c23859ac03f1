/*
 * Supplies time and waits in seconds, either from the system's steady clock or from a script whose
 * time moves without blocking.
 */
#include "app/core/cad/acad_clock.h"

#include <QThread>

#include <chrono>

namespace marovelion {

double SteadyClock::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep(double seconds) {
    // Zero and negative waits return at once; 0.25 seconds becomes 250000 microseconds.
    if (seconds > 0) QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

double ScriptedClock::now() {
    ++reads_;
    if (!readings_.isEmpty())
        current_ = readings_.takeFirst();
    else
        current_ += step_;
    return current_;
}

void ScriptedClock::sleep(double seconds) {
    sleeps_ << seconds;
    current_ += seconds;
}

}  // namespace marovelion
