// The engine's side of xbase_bench (platform/xbase): building the DBF and its tags, seeking
// and scanning it, as the cases and the memory probes time them. The SQLite side does the
// same (bench/xbase_sqlite.h); the cases run both on the same rows (bench/xbase_data.h).
#pragma once

#include "bench/xbase_data.h"

#include "platform/xbase/table.h"

#include <cstdint>

namespace xbench {

// ID C(10), NAME C(20), AMOUNT N(12,2).
const platform::xbase::Structure& structure();

// The builders answer the seconds they took.
double xbaseAppend(std::uint32_t rows);
double xbaseIndex(std::uint32_t rows);

// Seeks `count` random existing ids and reads a field of each found row; answers the rows
// found and adds the time spent seeking to *secs.
std::uint64_t xbaseSeeks(Mode mode, std::uint32_t rows, std::uint32_t count, std::uint32_t seed, double* secs);
// Reads AMOUNT of every record in ID order; answers the records read.
std::uint64_t xbaseScan(std::uint32_t rows);

}  // namespace xbench
