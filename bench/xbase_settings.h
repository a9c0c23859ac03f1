// What an xbase_bench run does, from its command line: the sizes, the counts of each case,
// where its files go, and which role the process plays (the run itself, or one of the
// second processes it starts: a writer beside the shared seeks, a memory probe).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xbench {

extern std::uint32_t gRows;  // the size being run
extern std::vector<std::uint32_t> gSizes;
extern std::uint32_t gSeeks;
// At most this many operations, and at most a tenth of the rows, so that the appends of the
// commit loop do not make a small table a larger one.
extern std::uint32_t gCommitOpsLimit;
extern std::uint32_t gCommitOps;
extern std::uint32_t gSharedSeeks;
extern std::string gDir;
extern bool gReuse;  // --reuse: tables left in --dir by an earlier run are taken as they are
// --commit_side=engine|wal|rollback: the commit loop runs that side alone, so that what a
// process writes and flushes (perf stat, the block device's counters) is one side's. Not with
// --reuse: the sides' tables would then grow apart, and an append on one be an update on the other.
extern std::string gCommitSide;
extern std::string gPeer;  // --peer: the other xBase engine's benchmark program
extern std::string gSelf;  // this program, started again as writer or memory probe

// The role a second process was started for (empty in the run itself).
extern std::string gWriterEngine;  // --xbench-writer=xbase|sqlite
extern std::string gProbeSpec;     // --xbench-probe=<engine>:<open|seek|scan>

bool commitSideRuns(const char* side);

std::string dbfPath(std::uint32_t rows);
std::string cdxPath(std::uint32_t rows);
std::string sqlitePath(std::uint32_t rows);

// Takes the program's own flags from argv into the settings above and answers the rest
// (argv[0] first) for the benchmark library; a flag with a bad value ends the run.
std::vector<char*> readCommandLine(int argc, char** argv);

}  // namespace xbench
