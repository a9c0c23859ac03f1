// xbase_bench: the table engine (platform/xbase) against SQLite on the same data, in the same run.
//
//   build/bin/xbase_bench [--rows=N,N,...] [--seeks=N] [--shared_seeks=N] [--commit_ops=N] [--dir=PATH]
//                         [--reuse] [--peer=PATH] [--commit_side=engine|wal|rollback] [benchmark flags]
//
// Every case runs at each size of the list (default 10,000, 100,000 and 1,000,000 rows), one
// size after the other; a table of ratios follows each size, and at the end one table holds
// the ratios of every case at every size. --peer runs the other xBase engine's benchmark
// (shared/peers/hbbench) at each size right after our cases of that size, and the tables get
// its column: its time an operation against the engine's. The same program, started again,
// is the writer beside the shared seeks and the memory probe. What each file of the program
// holds: bench/README.md.
#include "bench/xbase_memory.h"
#include "bench/xbase_peer.h"
#include "bench/xbase_report.h"
#include "bench/xbase_settings.h"
#include "bench/xbase_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace xbench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gSelf = QCoreApplication::applicationFilePath().toStdString();
    std::vector<char*> rest = readCommandLine(argc, argv);
    const bool ownDir = gDir.empty();
    if (ownDir) gDir = QDir::tempPath().toStdString() + "/xbase_bench." + std::to_string(getpid());
    QDir().mkpath(QString::fromStdString(gDir));
    gRows = gSizes.front();
    if (!gWriterEngine.empty()) return runWriter(gWriterEngine, gRows);
    if (!gProbeSpec.empty()) return runProbe(gProbeSpec);

    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    // One reporter for every size: the library's own default reporter is a static object that
    // each RunSpecifiedBenchmarks() deletes when it ends (Debian's 1.7), so a second size
    // printed through freed memory and crashed.
    benchmark::ConsoleReporter display(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                             : benchmark::ConsoleReporter::OO_None);
    for (std::uint32_t rows : gSizes) {
        gRows = rows;
        gCommitOps = std::max<std::uint32_t>(1, std::min(gCommitOpsLimit, rows / 10));
        clearResults();
        std::printf("\n=== %u rows ===\n", rows);
        std::fflush(stdout);
        benchmark::RunSpecifiedBenchmarks(&display);
        if (!gPeer.empty()) runPeer(rows, gCommitOps);
        printSummary();
        printMemoryTable();
        std::fflush(stdout);
    }
    benchmark::Shutdown();
    printCurves();
    if (ownDir) QDir(QString::fromStdString(gDir)).removeRecursively();
    return 0;
}
