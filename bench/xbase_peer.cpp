/*
 * Runs the program named by --peer as a child process, collects its standard output through a pipe
 * and turns the lines it recognises into times keyed by our case names, where printSummary looks
 * them up. The child gets the row count and the operation count as arguments and works in a
 * directory emptied beforehand. Its whole output is read and its exit status checked before
 * parsing begins.
 */
#include "bench/xbase_peer.h"

#include "bench/xbase_fail.h"
#include "bench/xbase_settings.h"

#include <QDir>
#include <QString>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace xbench {

std::map<std::string, PeerTime> gPeerResults;

namespace {

// Our case that each of its lines times, and how many operations its line stands for.
struct PeerCase {
    const char* line;
    const char* ours;
    // "two tags" has 2, so 100,000 rows count as 200,000 operations.
    int opsPerRow;  // 0: the count the line gives
};
constexpr PeerCase kPeerCases[] = {
    {"append", "append / INSERT", 1},
    {"two tags", "two tags / CREATE INDEX x2", 2},
    {"seek exclusive", "random seek, exclusive", 1},
    {"ordered scan", "ordered scan by tag", 1},
    {"seek read-only", "random seek, read-only", 1},
    {"seek+update/append+commit", "seek+update/append+commit", 0},
};

std::string runPeerProgram(const std::string& dir, std::uint32_t rows, std::uint32_t ops) {
    int out[2];
    if (pipe(out) != 0) die("pipe");
    // The strings are made before the fork, so the child allocates nothing; argv points into them,
    // and they must outlive the exec.
    std::string rowsArg = std::to_string(rows), opsArg = std::to_string(ops);
    std::vector<char*> argv{gPeer.data(), rowsArg.data(), opsArg.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        // Only calls a forked child of a threaded process may make.
        if (chdir(dir.c_str()) != 0 || dup2(out[1], STDOUT_FILENO) < 0) _exit(126);
        close(out[0]);
        close(out[1]);
        execv(gPeer.c_str(), argv.data());
        // _exit leaves alone the stdio buffers copied from the parent, which exit would flush a
        // second time.
        _exit(127);
    }
    // While the parent held this write end, read would never report end of file and the loop below
    // would hang.
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
    // block in write and never exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("--peer: " + gPeer + " " + rowsArg + " " + opsArg + " ended with status " + std::to_string(status) +
            ", after printing:\n" + text);
    return text;
}

}  // namespace

void runPeer(std::uint32_t rows, std::uint32_t ops) {
    // Times of the previous size must not stand beside this one's if they were left in the map.
    gPeerResults.clear();
    const std::string dir = gDir + "/peer" + std::to_string(rows);
    QDir(QString::fromStdString(dir)).removeRecursively();
    QDir().mkpath(QString::fromStdString(dir));
    std::printf("\n--peer: %s %u %u\n", gPeer.c_str(), rows, ops);
    std::fflush(stdout);
    const std::string text = runPeerProgram(dir, rows, ops);
    std::fputs(text.c_str(), stdout);
    std::size_t from = 0;
    while (from < text.size()) {
        // A last line without a newline ends at the end of the text.
        const std::size_t eol = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, eol - from);
        from = eol + 1;
        for (const PeerCase& c : kPeerCases) {
            const std::size_t n = std::strlen(c.line);
            // The name must start the line and be followed by a space, so a longer word that
            // merely begins with it does not match.
            if (line.compare(0, n, c.line) != 0 || line.size() <= n || line[n] != ' ') continue;
            char* end = nullptr;
            const double secs = std::strtod(line.c_str() + n, &end);
            // No number after the name means this is not a result line, for instance a heading; it
            // is passed over.
            if (end == line.c_str() + n) continue;
            std::uint64_t lineOps = static_cast<std::uint64_t>(c.opsPerRow) * rows;
            if (c.opsPerRow == 0) {
                const char* forOps = std::strstr(end, " for ");
                // Skips the five characters of " for ": "seek+update/append+commit 2.5 for 1000"
                // gives 2.5 seconds and 1000 operations. A missing count becomes 0 and ends the
                // run below.
                lineOps = forOps ? std::strtoull(forOps + 5, nullptr, 10) : 0;
            }
            if (lineOps == 0) die("--peer: no count of operations in \"" + line + "\"");
            // If a case is printed twice, the later line wins.
            gPeerResults[c.ours] = {secs, lineOps};
            break;
        }
    }
    for (const PeerCase& c : kPeerCases)
        if (!gPeerResults.count(c.ours)) die(std::string("--peer: no line \"") + c.line + "\" in its output");
    QDir(QString::fromStdString(dir)).removeRecursively();
}

}  // namespace xbench
