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
    EXPECT_EQ(r.valueOr(7), 7);
    Status s = r.status();
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), r.message());
}
