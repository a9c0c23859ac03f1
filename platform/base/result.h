// Results of routines that can fail.
//
// A routine that can fail returns a Status or a Result<T>; the caller must look at it
// ([[nodiscard]]). A failure carries a German text meant for the user (a message box, a
// log line); nothing is thrown across a library, a Qt slot or an automation call.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace platform {

class [[nodiscard]] Status {
public:
    Status() = default;  // success
    static Status success() { return {}; }
    static Status failure(QString message) { Status s; s.failed_ = true; s.message_ = std::move(message); return s; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // The user-facing text of a failure; empty on success.
    const QString& message() const { return message_; }

private:
    bool failed_ = false;
    QString message_;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Result(Status failure) : message_(failure.message()) {}  // NOLINT: must be a failure
    static Result failure(QString message) { return Result(Status::failure(std::move(message))); }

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

private:
    std::optional<T> value_;
    QString message_;
};

}  // namespace platform
