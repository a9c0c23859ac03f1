// What Table::fieldPut() answers.
//
// A text longer than its field is stored as far as it fits, as xBase does and other engines'
// files expect, but the answer is a failure all the same, so that a caller that only asks ok()
// never passes a cut value on as stored. cut() tells that case from the others (nothing was
// stored); a caller that means the xBase cut (APPEND FROM into a narrower field) asks it.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <utility>

namespace platform::xbase {

class [[nodiscard]] PutStatus : public Status {
public:
    PutStatus() = default;                                   // stored whole
    PutStatus(Status status) : Status(std::move(status)) {}  // NOLINT: implicit by design
    static PutStatus cutText(QString message) {
        PutStatus s(Status::failure(std::move(message)));
        s.cut_ = true;
        return s;
    }

    // The value was stored cut to the field's width; message() names the field and its width.
    bool cut() const { return cut_; }

private:
    bool cut_ = false;
};

}  // namespace platform::xbase
