#include "app/core/cad/acad_error.h"

#include <QThread>

#include <vector>

namespace marovelion {

namespace {
ErrorHandler& handlerSlot() {
    static ErrorHandler handler;
    return handler;
}
// The event-loop level each open recovery point was opened at, innermost last. A modal box
// inside a guarded block runs a nested event loop: an error raised from a slot there must not
// unwind through that loop to the recovery point outside it.
std::vector<int>& recoveryLevels() {
    static std::vector<int> levels;
    return levels;
}
int eventLoopLevel() {
    QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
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
    const std::vector<int>& levels = recoveryLevels();
    return !levels.empty() && levels.back() == eventLoopLevel();
}

void abandonOperation(const ErrorRecord& record) {
    if (inRecoveryPoint())
        throw internal::Abandoned{record};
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
