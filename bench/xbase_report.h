// What an xbase_bench run prints besides the benchmark library's lines: after each size the
// table of its cases (the engine's and SQLite's seconds, ratio = SQLite time / engine time,
// so above 1 the engine is faster, and with --peer the other engine's columns), and at the
// end the ratios of every case by size, so that the curve is seen.
#pragma once

#include <cstdint>
#include <string>

namespace xbench {

// Keeps one engine's time of a case.
void record(const std::string& name, bool xbase, double secs, std::uint64_t ops);
// Forgets the size that was run, before the next.
void clearResults();

// The table of the size being run (gRows).
void printSummary();
// The ratios of every case by size (when more than one size ran).
void printCurves();

}  // namespace xbench
