// Serving the thread's events from inside a call of our own.
//
// A client that waits for an answer serves the thread's events with processEvents() (see
// answer_wait.h), which starts no event loop of its own: a slot it runs cannot tell by the loop
// level that Qt's event dispatch lies between it and the code that waits. Code of ours that
// serves events outside an event loop does so through serveEvents() (or inside an EventServing
// scope), so that state bound to the call stack (the CAD link's recovery points) can ask how
// many such servings are open above it. GUI thread only.
#pragma once

#include <QEventLoop>

namespace platform::com {

class EventServing {
public:
    EventServing();
    ~EventServing();
    EventServing(const EventServing&) = delete;
    EventServing& operator=(const EventServing&) = delete;
};

// How many servings of events are open on the current call stack.
int eventServingDepth();

// QCoreApplication::processEvents() inside an EventServing scope.
void serveEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

}  // namespace platform::com
