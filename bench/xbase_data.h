// The rows both engines hold, the ids the cases look for, and which of the tables that hold
// them stand ready.
//
// N rows of ID C(10) (unique, in no particular order), NAME C(20) (random letters) and AMOUNT
// N(12,2); the DBF gets the tags ID and NAME, the SQLite table (a rowid table) the indexes on
// id and name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace xbench {

// Row i (1-based) has a unique id: multiplication by an odd constant is a bijection mod 2^32.
std::string idOf(std::uint32_t i);
// Ids that no row has (the appends of the commit loop).
std::string newIdOf(std::uint32_t i);
std::string nameOf(std::uint32_t i);
double amountOf(std::uint32_t i);

// `count` row numbers of 1..rows, the same for the same seed.
std::vector<std::uint32_t> randomRows(std::uint32_t count, std::uint32_t rows, std::uint32_t seed);

// How a seeking case opens its table.
enum class Mode { Exclusive, ReadOnly, Shared };

// Keys are made in batches outside the timed part; memory stays independent of the count.
constexpr std::uint32_t kKeyBatch = 10000;

// Which files stand ready: 1 appended, 2 indexed; by row count.
extern std::map<std::uint32_t, int> gXbaseState, gSqliteState;

// Builds, unmeasured, what either engine's table of `rows` still lacks (with --reuse, takes
// the tables an earlier run left).
void ensureBuilt(std::uint32_t rows);

}  // namespace xbench
