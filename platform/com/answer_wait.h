// Internal to platform/com: how a client waits for the answer to its call, on either way a
// call goes (the bus through Qt D-Bus, or the direct link).
//
// The thread's events are served while waiting (user input waits), so that a server may call
// back into the client. A second into the wait, and every second after, the caller's look()
// runs: it sends the server a Peer.Ping, which the server's bus library answers by itself, so
// that its connection is busy again (a caller was seen waiting for good on a server that had
// served the call and sat idle).
//
// Until the first look the events are served by processEvents() of our own: ending a nested
// QEventLoop wakes the event dispatcher once more, and the next wait starts by consuming that
// wake-up, three system calls a call, which is a noticeable part of a round trip. From the
// first look on, the wait runs in a nested QEventLoop, so that QCoreApplication::exit() ends a
// long wait as it ends every running loop (an exit that came during the first second is seen
// by the loop as it starts).
#pragma once

#include <functional>

class QEventLoop;

namespace platform::com::internal {

class AnswerWait {
public:
    // Returns once answered() holds, or the program was told to end.
    void run(const std::function<bool()>& answered, const std::function<void()>& look);
    // The answer may have come: ends a wait that runs in its nested loop.
    void wake();

private:
    QEventLoop* running_ = nullptr;
};

}  // namespace platform::com::internal
