// For the tests of this layer: a table of malformed automation calls, each of which must fail
// with a message holding a given part, whether it is dispatched in this process or sent to a
// server.
#pragma once

#include "platform/com/automation_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace platform::com::testsupport {

struct MalformedCall {
    const char* member;
    CallKind kind;
    VariantList args;
    const char* textPart;  // a part of the message the call must fail with
};

using CallFunction = std::function<Result<Variant>(const QString& member, CallKind, const VariantList&)>;

// Makes each call through `call`; `after`, when given, runs after each one (to see, say, that
// the server still answers).
inline void expectEachFails(const std::vector<MalformedCall>& calls, const CallFunction& call,
                            const std::function<void(const MalformedCall&)>& after = {}) {
    for (const MalformedCall& c : calls) {
        const Result<Variant> r = call(QString::fromUtf8(c.member), c.kind, c.args);
        if (r.ok())
            ADD_FAILURE() << c.member << " did not fail";
        else
            EXPECT_TRUE(r.message().contains(QString::fromUtf8(c.textPart)))
                << c.member << ": " << qPrintable(r.message());
        if (after) after(c);
    }
}

}  // namespace platform::com::testsupport
