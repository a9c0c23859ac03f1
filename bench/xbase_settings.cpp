/*
 * Holds the run's settings as globals with their defaults, and fills them from the command line
 * before anything else uses them. readCommandLine takes out the flags it knows and passes the
 * others on untouched. The path functions depend on gDir, which main sets after parsing when --dir
 * is absent, so they give usable paths from then on.
 */
#include "bench/xbase_settings.h"

#include "bench/xbase_fail.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace xbench {

std::uint32_t gRows = 1000000;
std::vector<std::uint32_t> gSizes{10000, 100000, 1000000};
std::uint32_t gSeeks = 1000000;
std::uint32_t gCommitOpsLimit = 100000;
// main sets this anew for each size from the limit and a tenth of the rows: 10,000 rows give 1000
// operations.
std::uint32_t gCommitOps = 100000;
std::uint32_t gSharedSeeks = 200000;
std::string gDir;
bool gReuse = false;
std::string gCommitSide;
std::string gPeer;
std::string gSelf;
std::string gWriterEngine;
std::string gProbeSpec;

// With no side chosen, every side runs.
bool commitSideRuns(const char* side) { return gCommitSide.empty() || gCommitSide == side; }

// The row count in the name lets the tables of several sizes share one directory.
std::string dbfPath(std::uint32_t rows) { return gDir + "/bench" + std::to_string(rows) + ".dbf"; }
std::string cdxPath(std::uint32_t rows) { return gDir + "/bench" + std::to_string(rows) + ".cdx"; }
std::string sqlitePath(std::uint32_t rows) { return gDir + "/bench" + std::to_string(rows) + ".sqlite"; }

namespace {

std::vector<std::uint32_t> sizeList(const std::string& text) {
    std::vector<std::uint32_t> sizes;
    std::size_t from = 0;
    // The comparison includes the end of the text, so an empty list or a trailing comma yields an
    // empty item and is refused: "1000," gives "1000" and then "".
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        char* end = nullptr;
        const unsigned long n = std::strtoul(item.c_str(), &end, 10);
        // *end must be the terminator, so "10k" is refused. The upper bound also catches strtoul's
        // overflow value and makes the cast to 32 bits lossless.
        if (item.empty() || *end != '\0' || n == 0 || n > 100000000ul) die("--rows: \"" + item + "\" is no row count");
        sizes.push_back(static_cast<std::uint32_t>(n));
        from = comma + 1;
    }
    return sizes;
}

bool takeFlag(const char* arg, const char* name, std::string* value) {
    const std::size_t n = std::strlen(name);
    // The '=' must follow the name directly, so a longer flag with the same beginning does not
    // match. Equality over n characters also proves that arg[n] lies within the string. *value is
    // left alone on a mismatch.
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    *value = arg + n + 1;
    return true;
}

}  // namespace

std::vector<char*> readCommandLine(int argc, char** argv) {
    std::string v;
    // These are the original argv pointers, not copies, so argv must outlive the result.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (takeFlag(argv[i], "--rows", &v))
            gSizes = sizeList(v);
        else if (takeFlag(argv[i], "--seeks", &v))
            gSeeks = static_cast<std::uint32_t>(std::stoul(v));
        else if (takeFlag(argv[i], "--shared_seeks", &v))
            gSharedSeeks = static_cast<std::uint32_t>(std::stoul(v));
        else if (takeFlag(argv[i], "--commit_ops", &v))
            gCommitOpsLimit = static_cast<std::uint32_t>(std::stoul(v));
        else if (takeFlag(argv[i], "--dir", &v))
            gDir = v;
        else if (std::strcmp(argv[i], "--reuse") == 0)
            gReuse = true;
        else if (takeFlag(argv[i], "--peer", &v))
            gPeer = v;
        else if (takeFlag(argv[i], "--commit_side", &v)) {
            if (v != "engine" && v != "wal" && v != "rollback") die("--commit_side: engine, wal or rollback");
            gCommitSide = v;
        } else if (takeFlag(argv[i], "--xbench-writer", &v))
            gWriterEngine = v;
        else if (takeFlag(argv[i], "--xbench-probe", &v))
            gProbeSpec = v;
        else
            rest.push_back(argv[i]);
    }
    // Checked after the loop, so the order of the two flags does not matter.
    if (gReuse && !gCommitSide.empty()) die("--commit_side does not go with --reuse");
    return rest;
}

}  // namespace xbench
