/*
 * Derives row contents from the row number alone, so both engines can load equal data with nothing
 * stored, and keeps how far each engine's files have come. ensureBuilt consults that state and
 * runs just the steps still lacking, append before index.
 */
#include "bench/xbase_data.h"

#include "bench/xbase_bench.h"
#include "bench/xbase_settings.h"
#include "bench/xbase_sqlite.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <random>

namespace xbench {

std::map<std::uint32_t, int> gXbaseState, gSqliteState;

std::string idOf(std::uint32_t i) {
    char b[16];
    // The product wraps at 2^32, so it fits ten digits: row 1 gives "2654435761", row 2 gives
    // 5308871522 - 4294967296 = "1013904226".
    std::snprintf(b, sizeof b, "%010u", i * 2654435761u);
    return b;
}
std::string newIdOf(std::uint32_t i) {
    char b[16];
    // The leading N keeps these apart from idOf's ids, which are all digits.
    std::snprintf(b, sizeof b, "N%09u", i);
    return b;
}
std::string nameOf(std::uint32_t i) {
    std::uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
    std::string s(20, 'A');
    for (char& c : s) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        c = static_cast<char>('A' + x % 26);
    }
    return s;
}
// Ranges from 0.00 to 9999.99 and is never negative, which sqliteSeeks relies on; row 200 gives
// 1583800 % 1000000 = 583800, so 5838.00.
double amountOf(std::uint32_t i) { return static_cast<double>((i * 7919u) % 1000000u) / 100.0; }

std::vector<std::uint32_t> randomRows(std::uint32_t count, std::uint32_t rows, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> pick(1, rows);
    std::vector<std::uint32_t> out(count);
    for (auto& r : out) r = pick(rng);
    return out;
}

void ensureBuilt(std::uint32_t rows) {
    // Both files must exist, and their contents are not looked at.
    if (gReuse && QFile::exists(QString::fromStdString(sqlitePath(rows))) &&
        QFile::exists(QString::fromStdString(cdxPath(rows))))
        gXbaseState[rows] = gSqliteState[rows] = 2;
    if (gXbaseState[rows] < 1) xbaseAppend(rows);
    if (gXbaseState[rows] < 2) xbaseIndex(rows);
    if (gSqliteState[rows] < 1) sqliteInsert(rows);
    if (gSqliteState[rows] < 2) sqliteIndex(rows);
}

}  // namespace xbench
