#include "platform/com/brief_spin.h"

#include <poll.h>
#include <sched.h>

namespace platform::com::internal {

namespace {

// With one core to run on, the other end cannot answer while we spin: the wait would only
// delay it.
bool mayRunOnSeveralCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) > 1;
}

}  // namespace

bool spinUntilReadable(int socket, std::chrono::microseconds budget) {
    static const bool worthIt = mayRunOnSeveralCores();
    if (socket < 0 || !worthIt) return false;
    const auto until = std::chrono::steady_clock::now() + budget;
    pollfd p{socket, POLLIN, 0};
    do {
        p.revents = 0;
        const int n = ::poll(&p, 1, 0);
        if (n < 0) return false;
        if (n > 0) return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace platform::com::internal
