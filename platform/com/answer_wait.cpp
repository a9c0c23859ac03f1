/*
 * Waits in two phases: at first answered() is asked again after each round of served events, and
 * once the timer has set `looked`, wake() must quit the nested loop.
 */
#include "platform/com/answer_wait.h"

#include "platform/com/event_serving.h"

#include <QEventLoop>
#include <QTimer>

namespace platform::com::internal {

void AnswerWait::run(const std::function<bool()>& answered, const std::function<void()>& look) {
    if (answered()) return;
    bool looked = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        looked = true;
        if (!answered()) look();
        if (answered()) wake();
    });
    timer.start(1000);
    while (!answered() && !looked) serveEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    if (!answered()) {
        QEventLoop loop;
        running_ = &loop;
        // A wake() that came while running_ was null ended nothing, so answered() is asked once
        // more before the loop can block.
        if (!answered()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        running_ = nullptr;
    }
}

void AnswerWait::wake() {
    if (running_) running_->quit();
}

}  // namespace platform::com::internal
