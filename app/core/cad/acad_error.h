// Run-time error records, the current error handler and recovery points.
//
// Every run-time error of the CAD link (a failed automation call, an error AutoCAD reports)
// reaches the one current error handler as an ErrorRecord. A routine may install another
// handler for a while (ScopedErrorHandler puts the previous one back on every path). A
// handler either returns (the failing call then answers no value and the work goes on) or
// abandons the failing operation with abandonOperation(): control leaves the failing call
// and continues at the innermost open recovery point (guarded()), which receives the record.
//
// Abandoning is a C++ exception that never leaves guarded(): with no recovery point open,
// abandonOperation() returns instead, so nothing crosses a Qt slot or a library boundary. A
// recovery point counts only within the event loop it was opened in: from a slot that a
// nested loop (a modal box) or a serving of events (platform/com/event_serving.h, as a call
// waiting for its answer does) runs, abandoning returns as well.
// Single-threaded (the GUI thread).
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace marovelion {

struct ErrorRecord {
    QString SubSystem;  // component that raised the error
    int GenCode = 0;    // generic code; 21 is an open error
    QString Description;
    QString FileName;  // file errors
};

using ErrorHandler = std::function<void(const ErrorRecord&)>;

// The handler in force; an empty one when none was installed (errors are then abandoned).
ErrorHandler currentErrorHandler();
// Installs a handler and answers the one that was in force.
ErrorHandler installErrorHandler(ErrorHandler handler);

class ScopedErrorHandler {
public:
    explicit ScopedErrorHandler(ErrorHandler handler) : previous_(installErrorHandler(std::move(handler))) {}
    ~ScopedErrorHandler() { installErrorHandler(std::move(previous_)); }
    ScopedErrorHandler(const ScopedErrorHandler&) = delete;
    ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;
    const ErrorHandler& previous() const { return previous_; }

private:
    ErrorHandler previous_;
};

// Hands an error to the current handler. Returns when the handler returned (or abandoned
// with no recovery point open): true when the error was abandoned.
bool raiseError(const ErrorRecord& record);

// Abandons the failing operation (see the file comment).
void abandonOperation(const ErrorRecord& record);

// Whether a recovery point is open that the current event loop may unwind to.
bool inRecoveryPoint();

namespace internal {
struct Abandoned {
    ErrorRecord record;
};
class RecoveryDepth {
public:
    RecoveryDepth();
    ~RecoveryDepth();
};
}  // namespace internal

// Runs `work` inside a recovery point. Answers the record of the error that abandoned it, or
// nothing when it completed.
template <class F>
std::optional<ErrorRecord> guarded(F&& work) {
    internal::RecoveryDepth depth;
    try {
        work();
    } catch (const internal::Abandoned& a) {
        return a.record;
    }
    return std::nullopt;
}

// The AutoCAD error handler of the retry rule: abandons at once, shows and records nothing.
void ACADERROR(const ErrorRecord& record);

}  // namespace marovelion
