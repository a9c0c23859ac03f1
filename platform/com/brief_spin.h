// Internal to platform/com: a short busy wait for a socket to become readable, for the two ends
// of a direct connection.
//
// A round trip between two processes on different cores costs each of them a wake-up from
// sleep, and on a virtual machine such a wake-up (an interrupt to an idle core) costs several
// times what the call itself does. During a run of calls (a client filling a record field by
// field) the next message comes within a few dozen microseconds, so each end first looks at
// its socket for a fraction of a millisecond before it goes to sleep in the event loop. Outside
// such runs that costs at most one budget of CPU time per call.
#pragma once

#include <chrono>

namespace platform::com::internal {

inline constexpr std::chrono::microseconds kBriefSpin{200};

// True as soon as `socket` has something to read (or was closed); false when the budget ran out,
// the socket cannot be polled, or the process runs on a single core (there the other end could
// not answer while we spin).
bool spinUntilReadable(int socket, std::chrono::microseconds budget = kBriefSpin);

}  // namespace platform::com::internal
