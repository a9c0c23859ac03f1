/*
 * Measures peak memory by starting this program again through the shell for each engine, size and
 * operation, since a process's peak never falls and one case would hide the next. The parent
 * builds the tables first; the child works on them and prints one number, which the parent reads
 * from the pipe into its table.
 */
#include "bench/xbase_memory.h"

#include "bench/xbase_bench.h"
#include "bench/xbase_data.h"
#include "bench/xbase_fail.h"
#include "bench/xbase_settings.h"
#include "bench/xbase_sqlite.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace xbench {

namespace {

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long probe(const std::string& probeId, std::uint32_t rows) {
    const std::string cmd =
        "'" + gSelf + "' --xbench-probe=" + probeId + " --rows=" + std::to_string(rows) + " '--dir=" + gDir + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) die("popen");
    long kb = -1;
    // A child that prints no number shows as -1 in the table, and the run goes on.
    if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
    pclose(p);
    return kb;
}

}  // namespace

int runProbe(const std::string& probeId) {
    const std::uint32_t rows = gRows;
    const bool x = probeId.rfind("xbase:", 0) == 0;
    // "sqlite:seek" gives "seek"; without a colon, npos + 1 wraps to 0 and the whole text is the
    // operation.
    const std::string op = probeId.substr(probeId.find(':') + 1);
    double secs = 0;
    // The "open" probe still makes one seek, through the same code path as the 200,000.
    const std::uint32_t seeks = op == "seek" ? 200000 : 1;
    if (op == "scan")
        x ? xbaseScan(rows) : sqliteScan(rows);
    else
        x ? xbaseSeeks(Mode::Exclusive, rows, seeks, 7, &secs) : sqliteSeeks(Mode::Exclusive, rows, seeks, 7, &secs);
    std::printf("%ld\n", maxRssKb());
    return 0;
}

void printMemoryTable() {
    if (std::getenv("XBENCH_NO_RSS")) return;
    const std::uint32_t small = std::max<std::uint32_t>(gRows / 10, 1000);
    // Built here in the parent, so that the memory used for loading and indexing stays out of the
    // children's peaks.
    ensureBuilt(gRows);
    ensureBuilt(small);
    std::printf("\npeak RSS of a child process (KiB): open only, 200,000 random seeks, full ordered scan\n");
    std::printf("%-8s %10s %10s %10s %10s\n", "engine", "rows", "open", "seek", "scan");
    for (const char* engine : {"xbase", "sqlite"})
        for (std::uint32_t rows : {small, gRows})
            std::printf("%-8s %10u %10ld %10ld %10ld\n", engine, rows, probe(std::string(engine) + ":open", rows),
                        probe(std::string(engine) + ":seek", rows), probe(std::string(engine) + ":scan", rows));
}

}  // namespace xbench
