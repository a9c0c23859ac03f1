// The other xBase engine beside ours (--peer): its benchmark (shared/peers/hbbench: the same
// rows, tags and operations on another xBase engine's DBF/CDX) runs in a directory of its own
// on the same disk, right after our cases of the size, and prints one line a case:
// "<case> <seconds>[ for <ops>]". Its times go beside our cases in the report.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace xbench {

struct PeerTime {
    double secs = 0;
    std::uint64_t ops = 0;
};
extern std::map<std::string, PeerTime> gPeerResults;  // by our case's name, for the size being run

// Runs gPeer at `rows` with `ops` operations of the commit loop and fills gPeerResults; a
// failed run or a missing line ends the run.
void runPeer(std::uint32_t rows, std::uint32_t ops);

}  // namespace xbench
