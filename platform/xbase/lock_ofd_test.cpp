// Open-file-description locks: two opens of one file exclude each other like two processes.
#include "platform/xbase/lock_ofd.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/dbf_io.h"

#include <gtest/gtest.h>

namespace platform::xbase {
namespace {

class LockOfdTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testing_env::scratchDir() + QStringLiteral("/sperren.dat");
        Result<int> a = io::createFile(path_);
        ASSERT_TRUE(a.ok());
        a_ = *a;
        Result<int> b = io::openFile(path_, false);
        ASSERT_TRUE(b.ok());
        b_ = *b;
    }
    void TearDown() override {
        io::closeFile(a_);
        io::closeFile(b_);
    }
    QString path_;
    int a_ = -1;
    int b_ = -1;
};

TEST_F(LockOfdTest, ModesConflictAsReadersAndWriters) {
    struct Case {
        LockMode first;
        LockMode second;
        bool compatible;
    };
    const Case cases[] = {
        {LockMode::Shared, LockMode::Shared, true},
        {LockMode::Shared, LockMode::Exclusive, false},
        {LockMode::Exclusive, LockMode::Shared, false},
        {LockMode::Exclusive, LockMode::Exclusive, false},
    };
    const std::int64_t at = 0x7FFFFFFF;  // beyond the end of the file
    for (const Case& c : cases) {
        ASSERT_TRUE(*tryLockRange(a_, at, 1, c.first));
        EXPECT_EQ(*tryLockRange(b_, at, 1, c.second), c.compatible);
        EXPECT_EQ(*rangeLockedByOther(b_, at, 1, c.second), !c.compatible);
        ASSERT_TRUE(unlockRange(a_, at, 1).ok());
        ASSERT_TRUE(unlockRange(b_, at, 1).ok());
    }
}

TEST_F(LockOfdTest, RangesAndRelocking) {
    ASSERT_TRUE(*tryLockRange(a_, 100, 50, LockMode::Exclusive));
    EXPECT_FALSE(*tryLockRange(b_, 149, 1, LockMode::Exclusive));
    EXPECT_TRUE(*tryLockRange(b_, 150, 1, LockMode::Exclusive));
    // The holder may lock again inside its own range.
    EXPECT_TRUE(*tryLockRange(a_, 120, 1, LockMode::Exclusive));
    EXPECT_FALSE(*lockRangeWait(b_, 100, 1, LockMode::Shared, 20));
    ASSERT_TRUE(unlockRange(a_, 100, 50).ok());
    EXPECT_TRUE(*lockRangeWait(b_, 100, 1, LockMode::Shared, 20));
}

TEST_F(LockOfdTest, ClosingTheDescriptorReleasesItsLocks) {
    ASSERT_TRUE(*tryLockRange(a_, 7, 1, LockMode::Exclusive));
    io::closeFile(a_);
    a_ = -1;
    EXPECT_TRUE(*tryLockRange(b_, 7, 1, LockMode::Exclusive));
}

}  // namespace
}  // namespace platform::xbase
