// The wait for a lock, over the locks of the table server that its callers wait for.
#include "platform/xbase/lock_wait.h"

#include "platform/mvserver/my_server.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace std::chrono_literals;
using platform::ErrorKind;
using platform::Result;
using platform::Status;
using platform::xbase::LockBackOff;
using platform::xbase::LockWaitClock;
using platform::xbase::waitForLock;

namespace {

const QString kReason = QStringLiteral("Die Tabelle ist von einem anderen Benutzer gesperrt.");

// Time passes only in the pauses of the wait; `onPause` plays the other holder.
struct FakeClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::time_point{} + 1h;
    std::chrono::microseconds passed{0};
    std::vector<std::chrono::microseconds> pauses;
    std::function<void()> onPause;

    LockWaitClock clock() {
        return {[this] { return start + passed; },
                [this](std::chrono::microseconds pause) {
                    pauses.push_back(pause);
                    passed += pause;
                    if (onPause) onPause();
                }};
    }
};

class LockWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testing_env::scratchDir() + QStringLiteral("/SPERRE.DBF");
        ASSERT_TRUE(platform::xbase::Table::create(path, {{"NAME", 'C', 10, 0}}).ok());
        MyServer filler(path);
        ASSERT_TRUE(filler.Used()) << filler.ErrorText().toStdString();
        ASSERT_TRUE(filler.Append() && filler.FieldPut("NAME", platform::xbase::Value("EINS")) && filler.Commit());
    }

    // Every attempt counted; one that runs on without end fails the test instead of hanging it.
    std::function<Result<bool>()> counted(std::function<bool()> tryLock) {
        return [this, tryLock]() -> Result<bool> {
            if (++attempts > 100000) return Status::failure(QStringLiteral("Die Wartezeit endet nicht."));
            return tryLock();
        };
    }

    QString path;
    int attempts = 0;
    FakeClock fake;
};

// Whether a third work area can take the file lock now.
bool fileLockIsFree(const QString& path) {
    MyServer probe(path);
    const bool got = probe.FLock();
    if (got) EXPECT_TRUE(probe.Unlock());
    return got;
}

struct Held {
    const char* what;
    bool record;  // the record lock, else the file lock
    friend void PrintTo(const Held& held, std::ostream* out) { *out << held.what; }
};

class LockWaitHeldTest : public LockWaitTest, public ::testing::WithParamInterface<Held> {
protected:
    bool take(MyServer& area) { return GetParam().record ? area.RLock(1) : area.FLock(); }
};

TEST_P(LockWaitHeldTest, ALockAnotherWorkAreaLetsGoIsWaitedForAndThenHad) {
    MyServer holder(path);
    MyServer waiter(path);
    ASSERT_TRUE(holder.Used() && waiter.Used());
    ASSERT_TRUE(holder.GoTo(1) && waiter.GoTo(1));
    ASSERT_TRUE(take(holder));
    ASSERT_FALSE(take(waiter)) << "the other work area's lock holds against this one";
    fake.onPause = [&] {
        if (fake.passed >= 700ms && holder.Unlock()) fake.onPause = nullptr;
    };
    const Status st = waitForLock(counted([&] { return take(waiter); }), 30s, kReason, {}, fake.clock());
    ASSERT_TRUE(st.ok()) << st.message().toStdString();
    EXPECT_GE(fake.passed, 700ms);
    EXPECT_LT(fake.passed, 800ms) << "tried again soon after the holder let go";
    EXPECT_EQ(attempts, int(fake.pauses.size()) + 1);
    // The waiter holds the lock now.
    MyServer other(path);
    ASSERT_TRUE(other.GoTo(1));
    EXPECT_FALSE(take(other));
    ASSERT_TRUE(waiter.Unlock());
    EXPECT_TRUE(take(other));
}

TEST_P(LockWaitHeldTest, ALockHeldPastTheBoundGivesTheReason) {
    MyServer holder(path);
    MyServer waiter(path);
    ASSERT_TRUE(holder.GoTo(1) && waiter.GoTo(1));
    ASSERT_TRUE(take(holder));
    std::optional<std::chrono::microseconds> lastAttemptAt;
    const Status st = waitForLock(counted([&] {
                                      lastAttemptAt = fake.passed;
                                      return take(waiter);
                                  }),
                                  1000ms, kReason, {}, fake.clock());
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.is(ErrorKind::HeldElsewhere));
    EXPECT_EQ(st.message(), kReason);
    // Waited the whole bound, tried once more at its end, and no longer.
    ASSERT_TRUE(lastAttemptAt.has_value());
    EXPECT_GE(*lastAttemptAt, 1000ms);
    EXPECT_LT(fake.passed, 1000ms + LockBackOff{}.pause + 1us);
    EXPECT_EQ(attempts, int(fake.pauses.size()) + 1);
    // The holder's lock is untouched.
    EXPECT_FALSE(take(waiter));
    ASSERT_TRUE(holder.Unlock());
    EXPECT_TRUE(take(waiter));
}

INSTANTIATE_TEST_SUITE_P(Locks, LockWaitHeldTest, ::testing::Values(Held{"Datei", false}, Held{"Satz", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LockWaitTest, AFreeLockIsHadAtOnceWithoutAPause) {
    MyServer area(path);
    const Status st = waitForLock(counted([&] { return area.FLock(); }), 30s, kReason);  // the real clock
    ASSERT_TRUE(st.ok()) << st.message().toStdString();
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(fileLockIsFree(path));
    ASSERT_TRUE(area.Unlock());
    EXPECT_TRUE(fileLockIsFree(path));
}

// Short pauses first, then the longer ones, as the caller chose them.
TEST_F(LockWaitTest, PausesGrowAfterTheQuickAttempts) {
    const LockBackOff backOff{200us, 3, 2ms};
    const Status st = waitForLock(counted([] { return false; }), 10ms, kReason, backOff, fake.clock());
    EXPECT_TRUE(st.is(ErrorKind::HeldElsewhere));
    const std::vector<std::chrono::microseconds> expected{200us, 200us, 200us, 2ms, 2ms, 2ms, 2ms, 2ms};
    EXPECT_EQ(fake.pauses, expected);  // 10.6 ms had passed at the ninth attempt
    EXPECT_EQ(attempts, 9);
}

// An attempt that fails in earnest is not waited on, and its own text and kind reach the caller;
// the reason for a held lock is not even asked for.
TEST_F(LockWaitTest, AnAttemptsFailureEndsTheWaitAtOnce) {
    int reasonsAsked = 0;
    const auto reason = [&] {
        ++reasonsAsked;
        return kReason;
    };
    const auto attempt = [&]() -> Result<bool> {
        ++attempts;
        if (attempts < 3) return false;
        if (attempts > 100) return true;  // a wait that went on: seen below, not hung
        return Status::failure(ErrorKind::Io, QStringLiteral("Die Datei kann nicht gelesen werden."));
    };
    const Status st = waitForLock(attempt, 30s, reason, {}, fake.clock());
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.is(ErrorKind::Io));
    EXPECT_EQ(st.message(), QStringLiteral("Die Datei kann nicht gelesen werden."));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(fake.pauses.size(), 2u);
    EXPECT_EQ(reasonsAsked, 0);
}

}  // namespace
