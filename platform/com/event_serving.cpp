/*
 * Keeps one process-wide count of open event servings, raised and lowered by the EventServing
 * scope that serveEvents() holds around processEvents().
 */
#include "platform/com/event_serving.h"

#include <QCoreApplication>

namespace platform::com {

namespace {
int& depth() {
    static int servings = 0;
    return servings;
}
}  // namespace

EventServing::EventServing() { ++depth(); }
EventServing::~EventServing() { --depth(); }

int eventServingDepth() { return depth(); }

void serveEvents(QEventLoop::ProcessEventsFlags flags) {
    EventServing serving;
    QCoreApplication::processEvents(flags);
}

}  // namespace platform::com
