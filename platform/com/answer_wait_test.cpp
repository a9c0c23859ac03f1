#include "platform/com/answer_wait.h"

#include "platform/com/event_serving.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace platform::com::internal {
namespace {

// A slot the wait runs sees the serving open above it (the CAD link's recovery points rely on
// it); the wait leaves none open.
TEST(AnswerWait, ServesTheThreadsEventsInsideAServing) {
    bool answered = false;
    int depthInSlot = -1;
    QTimer::singleShot(0, [&] {
        depthInSlot = eventServingDepth();
        answered = true;
    });
    AnswerWait wait;
    wait.run([&] { return answered; }, [] {});
    EXPECT_TRUE(answered);
    EXPECT_EQ(depthInSlot, 1);
    EXPECT_EQ(eventServingDepth(), 0);
}

}  // namespace
}  // namespace platform::com::internal
