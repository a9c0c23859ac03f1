#include "app/core/cad/acad_error.h"

namespace marovelion {

namespace {
ErrorHandler& handlerSlot() {
    static ErrorHandler handler;
    return handler;
}
int& depthSlot() {
    static int depth = 0;
    return depth;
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

bool inRecoveryPoint() { return depthSlot() > 0; }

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
RecoveryDepth::RecoveryDepth() { ++depthSlot(); }
RecoveryDepth::~RecoveryDepth() { --depthSlot(); }
}  // namespace internal

}  // namespace marovelion
