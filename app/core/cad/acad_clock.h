// The clock of the CAD link: seconds on a monotonic clock, and blocking waits.
//
// The retry rule counts elapsed time on it and the start waits on it before AutoCAD is
// started again. The program uses SteadyClock (a change of the wall clock or of the day
// neither restarts nor prolongs a wait); tests put a ScriptedClock in place, so that a
// 60-second rule runs in milliseconds.
#pragma once

#include <QList>

namespace marovelion {

class AcadClock {
public:
    virtual ~AcadClock() = default;
    // Seconds since an arbitrary start, with fractions; never goes backwards.
    virtual double now() = 0;
    // Blocks the calling thread (no event processing) for `seconds`.
    virtual void sleep(double seconds) = 0;
};

class SteadyClock : public AcadClock {
public:
    double now() override;
    void sleep(double seconds) override;
};

// Answers now() from a list of readings, one per call; with no readings left it answers the
// current time, which sleep(), advance() and the step move on (a step > 0 advances the time
// by that much at every reading after the list, so that a rule that waits always ends).
// sleep() does not block: it adds to the current time and is recorded.
class ScriptedClock : public AcadClock {
public:
    ScriptedClock() = default;
    explicit ScriptedClock(QList<double> readings) : readings_(std::move(readings)) {}
    double now() override;
    void sleep(double seconds) override;
    void advance(double seconds) { current_ += seconds; }
    void setStep(double seconds) { step_ = seconds; }
    void setReadings(QList<double> readings) { readings_ = std::move(readings); }
    int reads() const { return reads_; }
    const QList<double>& sleeps() const { return sleeps_; }

private:
    QList<double> readings_;
    double current_ = 0;
    double step_ = 0;
    int reads_ = 0;
    QList<double> sleeps_;
};

}  // namespace marovelion
