#include "platform/testing/private_bus.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_env {

namespace {

// Set to the address of the bus a test process started, so that a test program it starts in
// turn stays on it.
constexpr char kMarker[] = "KORVALIN_TEST_PRIVATE_BUS";

pid_t daemonPid = 0;

void endDaemon() {
    if (daemonPid <= 0) return;
    ::kill(daemonPid, SIGTERM);
    int status = 0;
    while (::waitpid(daemonPid, &status, 0) < 0 && errno == EINTR) {}
    daemonPid = 0;
}

}  // namespace

bool startPrivateSessionBus() {
    const char* inherited = std::getenv(kMarker);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (inherited && address && std::strcmp(inherited, address) == 0) return true;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "test main: no private session bus (pipe: %s)\n", std::strerror(errno));
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "test main: no private session bus (fork: %s)\n", std::strerror(errno));
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        // The daemon ends when the test process does, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        const int out = 3;
        if (pipeFds[1] != out) {
            ::dup2(pipeFds[1], out);  // dup2 leaves close-on-exec off
        } else {
            ::fcntl(out, F_SETFD, 0);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            // Its notes (a file limit it may not raise) would stand in every case's output.
            ::dup2(null, STDERR_FILENO);
        }
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        line += c;
    }
    ::close(pipeFds[0]);
    if (line.empty()) {
        std::fprintf(stderr, "test main: no private session bus (dbus-daemon did not start)\n");
        int status = 0;
        ::waitpid(pid, &status, 0);
        return false;
    }
    daemonPid = pid;
    std::atexit(endDaemon);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    ::setenv(kMarker, line.c_str(), 1);
    return true;
}

}  // namespace testing_env
