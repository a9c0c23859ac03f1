// Results of routines that can fail.
//
// A routine that can fail returns a Status or a Result<T>; the caller must look at it
// ([[nodiscard]]). A failure carries a German text meant for the user (a message box, a
// log line); nothing is thrown across a library, a Qt slot or an automation call.
//
// A Result is built from a value or from a failure, never from a Status that may have
// succeeded: Status::failure() and Result::failure() give a Failure, and a Status or Result
// that is to be passed on gives one only when it failed (`if (auto f = s.failure()) return *f;`).
//
// A failure has a kind beside its text, so that a caller that acts on what went wrong (say
// nothing on a cancel, wait when another workstation holds the file) asks the kind and never
// compares the text, which is the user's and may be reworded. The kind passes on with the
// failure through a Result and back.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace platform {

class Failure;

// What went wrong, for the caller that acts on it; the text says it to the user.
enum class ErrorKind {
    None,           // success
    Failed,         // a failure no caller tells apart from others
    Cancelled,      // the user (or the caller's progress) stopped the step
    NotFound,       // the file, record or name asked for is not there
    HeldElsewhere,  // another workstation or work area holds it; a later try may succeed
    Damaged,        // what was read is not what it should be (a cut head, a bad key)
    Refused,        // the input or the step is not allowed (does not fit, exists already)
    Io,             // the system refused a read or write (disk full, no right)
};

class [[nodiscard]] Status {
public:
    Status() = default;  // success
    static Status success() { return {}; }
    static Failure failure(QString message);
    static Failure failure(ErrorKind kind, QString message);

    bool ok() const { return kind_ == ErrorKind::None; }
    explicit operator bool() const { return ok(); }
    ErrorKind kind() const { return kind_; }
    bool is(ErrorKind kind) const { return kind_ == kind; }
    // The user-facing text of a failure; empty on success.
    const QString& message() const { return message_; }
    // This status as a failure to pass on; nothing when it succeeded.
    std::optional<Failure> failure() const;

protected:
    ErrorKind kind_ = ErrorKind::None;
    QString message_;
};

// A Status that failed. Only the failure() functions make one, so that whatever is built from
// it (a Result) is a failure with its kind and text.
class [[nodiscard]] Failure : public Status {
private:
    friend class Status;
    Failure(ErrorKind kind, QString message) {
        kind_ = kind == ErrorKind::None ? ErrorKind::Failed : kind;
        message_ = std::move(message);
    }
};

inline Failure Status::failure(QString message) { return Failure(ErrorKind::Failed, std::move(message)); }
inline Failure Status::failure(ErrorKind kind, QString message) { return Failure(kind, std::move(message)); }
inline std::optional<Failure> Status::failure() const {
    return ok() ? std::nullopt : std::optional<Failure>(Failure(kind_, message_));
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}                                    // NOLINT: implicit by design
    Result(Failure failure) : kind_(failure.kind()), message_(failure.message()) {}  // NOLINT: implicit by design
    static Failure failure(QString message) { return Status::failure(std::move(message)); }
    static Failure failure(ErrorKind kind, QString message) { return Status::failure(kind, std::move(message)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    ErrorKind kind() const { return ok() ? ErrorKind::None : kind_; }
    bool is(ErrorKind kind) const { return this->kind() == kind; }
    const QString& message() const { return message_; }
    Status status() const { return ok() ? Status() : Status::failure(kind_, message_); }
    // This result's failure to pass on; nothing when it holds a value.
    std::optional<Failure> failure() const { return ok() ? std::nullopt : status().failure(); }

private:
    std::optional<T> value_;
    ErrorKind kind_ = ErrorKind::None;
    QString message_;
};

}  // namespace platform
