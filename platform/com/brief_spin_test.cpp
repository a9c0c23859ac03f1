#include "platform/com/brief_spin.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::com::internal::spinUntilReadable;

namespace {

bool severalCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

TEST(BriefSpin, EndsOnSomethingToReadOrWhenTheBudgetIsSpent) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const bool spins = severalCores();
    // Nothing to read: the budget runs out.
    EXPECT_FALSE(spinUntilReadable(ends[0], std::chrono::microseconds(300)));
    // A byte waiting; then the other end closed (a closed socket reads as the end).
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_EQ(spinUntilReadable(ends[0]), spins);
    char c;
    ASSERT_EQ(::read(ends[0], &c, 1), 1);
    ::close(ends[1]);
    EXPECT_EQ(spinUntilReadable(ends[0]), spins);
    ::close(ends[0]);
    EXPECT_FALSE(spinUntilReadable(-1));
}

}  // namespace
