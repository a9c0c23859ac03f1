#include "app/core/cad/acad_error.h"

#include "platform/com/event_serving.h"

#include <QThread>

#include <vector>

namespace marovelion {

namespace {
ErrorHandler& handlerSlot() {
    static ErrorHandler handler;
    return handler;
}
// Where each open recovery point was opened, innermost last: the event-loop level and the
// servings of events (the answer wait's processEvents) open then. A modal box inside a guarded
// block runs a nested event loop, a call waiting for its answer serves events without one: an
// error raised from a slot run by either must not unwind through Qt's event dispatch to the
// recovery point outside it.
struct EventLevel {
    int loops = 0;
    int servings = 0;
    bool operator==(const EventLevel&) const = default;
};
std::vector<EventLevel>& recoveryLevels() {
    static std::vector<EventLevel> levels;
    return levels;
}
EventLevel eventLoopLevel() {
    QThread* thread = QThread::currentThread();
    return {thread ? thread->loopLevel() : 0, platform::com::eventServingDepth()};
}
bool& abandonedOutside() {
    static bool flag = false;
    return flag;
}
}  // namespace

ErrorHandler currentErrorHandler() { return handlerSlot(); }

ErrorHandler installErrorHandler(ErrorHandler handler) {
    ErrorHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

bool inRecoveryPoint() {
    const auto& levels = recoveryLevels();
    return !levels.empty() && levels.back() == eventLoopLevel();
}

void abandonOperation(const ErrorRecord& record) {
    if (inRecoveryPoint()) throw internal::Abandoned{record};
    abandonedOutside() = true;
}

bool raiseError(const ErrorRecord& record) {
    // A copy: the handler may install another one while it runs.
    ErrorHandler handler = handlerSlot();
    if (!handler) {
        abandonOperation(record);
        return true;
    }
    abandonedOutside() = false;
    handler(record);
    const bool abandoned = abandonedOutside();
    abandonedOutside() = false;
    return abandoned;
}

void ACADERROR(const ErrorRecord& record) { abandonOperation(record); }

namespace internal {
RecoveryDepth::RecoveryDepth() { recoveryLevels().push_back(eventLoopLevel()); }
RecoveryDepth::~RecoveryDepth() { recoveryLevels().pop_back(); }
}  // namespace internal

}  // namespace marovelion
