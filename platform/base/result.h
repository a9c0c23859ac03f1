// Results of routines that can fail.
//
// A routine that can fail returns a Status or a Result<T>; the caller must look at it
// ([[nodiscard]]). A failure carries a German text meant for the user (a message box, a
// log line); nothing is thrown across a library, a Qt slot or an automation call.
//
// A Result is built from a value or from a failure, never from a Status that may have
// succeeded: Status::failure() and Result::failure() give a Failure, and a Status or Result
// that is to be passed on gives one only when it failed (`if (auto f = s.failure()) return *f;`).
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace platform {

class Failure;

class [[nodiscard]] Status {
public:
    Status() = default;  // success
    static Status success() { return {}; }
    static Failure failure(QString message);

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // The user-facing text of a failure; empty on success.
    const QString& message() const { return message_; }
    // This status as a failure to pass on; nothing when it succeeded.
    std::optional<Failure> failure() const;

protected:
    bool failed_ = false;
    QString message_;
};

// A Status that failed. Only the failure() functions make one, so that whatever is built from
// it (a Result) is a failure with its text.
class [[nodiscard]] Failure : public Status {
private:
    friend class Status;
    explicit Failure(QString message) { failed_ = true; message_ = std::move(message); }
};

inline Failure Status::failure(QString message) { return Failure(std::move(message)); }
inline std::optional<Failure> Status::failure() const {
    return failed_ ? std::optional<Failure>(Failure(message_)) : std::nullopt;
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Result(Failure failure) : message_(failure.message()) {}  // NOLINT: implicit by design
    static Failure failure(QString message) { return Status::failure(std::move(message)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    const QString& message() const { return message_; }
    Status status() const { return ok() ? Status() : Status::failure(message_); }
    // This result's failure to pass on; nothing when it holds a value.
    std::optional<Failure> failure() const { return ok() ? std::nullopt : status().failure(); }

private:
    std::optional<T> value_;
    QString message_;
};

}  // namespace platform
