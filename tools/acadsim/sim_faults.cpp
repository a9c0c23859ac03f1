#include "tools/acadsim/sim_faults.h"

namespace acadsim {

void SimFaults::setBusy(double seconds, double now) {
    busyForever_ = seconds < 0;
    busyUntil_ = seconds > 0 ? now + seconds : -1;
}

bool SimFaults::busy(double now) const { return busyForever_ || now < busyUntil_; }

void SimFaults::refuseCommands(const QString& pattern, int times) {
    refusePattern_ = pattern;
    refuseTimes_ = times;
}

bool SimFaults::takeRefusal(const QString& command) {
    if (refusePattern_.isEmpty() || refuseTimes_ == 0) return false;
    if (!command.contains(refusePattern_, Qt::CaseInsensitive)) return false;
    if (refuseTimes_ > 0) --refuseTimes_;
    return true;
}

bool SimFaults::crashesOn(const QString& member) const {
    return !crashMember_.isEmpty() && member.compare(crashMember_, Qt::CaseInsensitive) == 0;
}

bool SimFaults::failsOn(const QString& member, const QString& kind) const {
    if (failMember_.isEmpty()) return false;
    const qsizetype colon = failMember_.indexOf(QLatin1Char(':'));
    if (colon < 0) return member.compare(failMember_, Qt::CaseInsensitive) == 0;
    return kind.compare(failMember_.left(colon), Qt::CaseInsensitive) == 0 &&
           member.compare(failMember_.mid(colon + 1), Qt::CaseInsensitive) == 0;
}

void SimFaults::clear() { *this = SimFaults(); }

}  // namespace acadsim
