// Faults the test side can inject into the simulated CAD program.
//
// Busy: every automation call is rejected, as the CAD program rejects calls while a command
// runs, until a deadline on the simulator's monotonic clock. Refuse: SendCommand texts that
// contain a pattern fail with an error of the CAD program (a number of times, or always).
// Crash: the program ends at once, without answering, when a member of that name is called.
#pragma once

#include <QString>

namespace acadsim {

class SimFaults {
public:
    // Busy from `now` for `seconds` (0 ends a busy spell; a negative value means for ever).
    void setBusy(double seconds, double now);
    bool busy(double now) const;

    // Refuse commands containing `pattern` (case-insensitive); `times` < 0: every time.
    void refuseCommands(const QString& pattern, int times = -1);
    // True when this command is to be refused; counts the refusal.
    bool takeRefusal(const QString& command);

    // Answer every call of that member with an error of the CAD program (the program stays up);
    // "put:SupportPath" (a kind "get", "put" or "method" before a colon) fails that kind only.
    void failOn(const QString& member) { failMember_ = member; }
    bool failsOn(const QString& member, const QString& kind = {}) const;

    void crashOn(const QString& member) { crashMember_ = member; }
    bool crashesOn(const QString& member) const;

    void clear();

private:
    bool busyForever_ = false;
    double busyUntil_ = -1;
    QString refusePattern_;
    int refuseTimes_ = 0;
    QString crashMember_;
    QString failMember_;
};

}  // namespace acadsim
