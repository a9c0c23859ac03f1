// What the engines' memory holds: the peak resident set size (getrusage) of a child process
// that only opens a table, seeks 200,000 times or scans it in order, for both engines, at the
// size being run and at a tenth of it.
#pragma once

#include <string>

namespace xbench {

// Prints the table of the size being run (gRows); XBENCH_NO_RSS in the environment leaves it out.
void printMemoryTable();

// The probe process itself (--xbench-probe=<xbase|sqlite>:<open|seek|scan>): does its work
// on the table of gRows and prints its peak RSS in KiB.
int runProbe(const std::string& probeId);

}  // namespace xbench
