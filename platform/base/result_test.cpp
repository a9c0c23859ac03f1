/*
 * Checks that Status and Result keep value, text and kind intact, both when built directly and
 * when a failure is converted from one to the other.
 */
#include "platform/base/result.h"

#include <gtest/gtest.h>

using platform::Result;
using platform::Status;

TEST(Result, SuccessCarriesValueAndNoMessage) {
    Result<int> r(42);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), 42);
    EXPECT_TRUE(r.message().isEmpty());
    EXPECT_TRUE(r.status().ok());
}

TEST(Result, FailureCarriesTheUsersText) {
    Result<int> r = Result<int>::failure(QStringLiteral("Datei nicht gefunden"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), QStringLiteral("Datei nicht gefunden"));
    // No value is held, so valueOr() hands back the fallback.
    EXPECT_EQ(r.valueOr(7), 7);
    Status s = r.status();
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), r.message());
}

using platform::ErrorKind;

// A caller acts on the kind, so it must survive every way a failure is passed on.
TEST(Result, TheKindPassesOnWithTheFailure) {
    // None is left out because Failure turns it into Failed, so the equality below could not hold;
    // Failed has its own test further down.
    for (ErrorKind kind : {ErrorKind::Cancelled, ErrorKind::NotFound, ErrorKind::HeldElsewhere, ErrorKind::Damaged,
                           ErrorKind::Refused, ErrorKind::Io}) {
        const Status made = Status::failure(kind, QStringLiteral("Text"));
        EXPECT_EQ(made.kind(), kind);
        EXPECT_TRUE(made.is(kind));
        // Result takes a Failure, not a Status; failure() holds one here because `made` failed,
        // which makes the dereference valid.
        const Result<int> viaResult = *made.failure();
        EXPECT_EQ(viaResult.kind(), kind);
        EXPECT_EQ(viaResult.status().kind(), kind);
        // This goes the longest way round, from Result to Status to Failure, and the kind is
        // copied at each step.
        EXPECT_EQ(viaResult.failure()->kind(), kind);
        const Result<QString> direct = Result<QString>::failure(kind, QStringLiteral("Text"));
        EXPECT_EQ(direct.kind(), kind);
        EXPECT_EQ(direct.message(), QStringLiteral("Text"));
    }
}

TEST(Result, AFailureWithoutAKindIsStillAFailure) {
    const Status plain = Status::failure(QStringLiteral("Datei nicht gefunden"));
    EXPECT_FALSE(plain.ok());
    EXPECT_EQ(plain.kind(), ErrorKind::Failed);
    // "None" is success's kind: a failure made with it must not read as success.
    const Status none = Status::failure(ErrorKind::None, QStringLiteral("x"));
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.kind(), ErrorKind::Failed);
    EXPECT_EQ(Status().kind(), ErrorKind::None);
    EXPECT_EQ(Result<int>(1).kind(), ErrorKind::None);
    EXPECT_FALSE(Result<int>(1).is(ErrorKind::Failed));
}
