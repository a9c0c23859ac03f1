// For tests that stand in for a box's, a prompt's or a wait's own event loop while a window is
// closed inside it: one round of a nested loop, then the deferred deletions posted meanwhile (a
// nested loop runs only those posted at its own level, so the window's comes here, still inside
// the command that showed the box).
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace testing_env {

inline void runNestedLoopRound() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testing_env
