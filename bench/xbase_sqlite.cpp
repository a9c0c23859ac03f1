/*
 * Does the SQLite half of the comparison: loading, indexing, random seeks and an ordered scan over
 * one file per row count. sqliteInsert must come before sqliteIndex, and the seeks and the scan
 * need the table both have built; gSqliteState records the progress. Each operation opens and
 * closes its own connection, and a failed open, prepare or exec ends the run through die.
 */
#include "bench/xbase_sqlite.h"

#include "bench/xbase_clock.h"
#include "bench/xbase_fail.h"
#include "bench/xbase_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace xbench {

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before being freed.
        std::string e = err ? err : "?";
        sqlite3_free(err);
        die(std::string(sql) + ": " + e);
    }
}
sqlite3* openSqlite(const std::string& path, bool readOnly) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db,
                        readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
                        nullptr) != SQLITE_OK)
        die("sqlite open " + path);
    // A lock held by another connection is waited for up to 10 seconds instead of failing at once
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    // A negative size counts KiB rather than pages: 65,536 KiB is 64 MiB.
    exec(db, "PRAGMA cache_size=-65536");
    exec(db, "PRAGMA temp_store=MEMORY");
    // The journal mode is stored in the database file, so a read-only connection, which could not
    // change it, finds WAL already set.
    if (!readOnly) exec(db, "PRAGMA journal_mode=WAL");
    return db;
}
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) die(std::string(sql) + ": " + sqlite3_errmsg(db));
    return st;
}
void stepDone(sqlite3* db, sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) die(std::string("sqlite step: ") + sqlite3_errmsg(db));
    // Without the reset the statement could not take new bindings for the next row.
    sqlite3_reset(st);
}

double sqliteInsert(std::uint32_t rows) {
    const std::string path = sqlitePath(rows);
    // The side files go too: a leftover log must not meet a new database of the same name. The
    // deletion stays outside the measured time.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3* db = openSqlite(path);
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "CREATE TABLE t(id TEXT, name TEXT, amount REAL)");
    // One transaction spans all rows; otherwise each INSERT would commit by itself.
    exec(db, "BEGIN");
    sqlite3_stmt* ins = prepare(db, "INSERT INTO t(id, name, amount) VALUES(?, ?, ?)");
    for (std::uint32_t i = 1; i <= rows; ++i) {
        const std::string id = idOf(i), name = nameOf(i);
        sqlite3_bind_text(ins, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, amountOf(i));
        stepDone(db, ins);
    }
    // sqlite3_close refuses to close a connection that still has open statements.
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    // Moves the log's contents into the database file and empties the log, inside the measured
    // time, so the cost of writing the table proper is counted.
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    gSqliteState[rows] = 1;
    return seconds(t0);
}

// Needs the table without its indexes: CREATE INDEX fails on an existing name, so a second call
// for the same file would end the run.
double sqliteIndex(std::uint32_t rows) {
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3* db = openSqlite(sqlitePath(rows));
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "CREATE INDEX t_id ON t(id)");
    exec(db, "CREATE INDEX t_name ON t(name)");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    gSqliteState[rows] = 2;
    return seconds(t0);
}

// Adds to *secs rather than setting it, so the caller must start it at a value of its own. Opening
// the database and making the keys are not timed.
std::uint64_t sqliteSeeks(Mode mode, std::uint32_t rows, std::uint32_t count, std::uint32_t seed, double* secs) {
    sqlite3* db = openSqlite(sqlitePath(rows), mode == Mode::ReadOnly);
    if (mode == Mode::Exclusive) exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    sqlite3_stmt* sel = prepare(db, "SELECT amount FROM t WHERE id = ?");
    std::uint64_t found = 0;
    std::vector<std::string> keys;
    // Each batch has its own seed, so batches differ yet repeat from run to run: a count of 25,000
    // makes batches of 10,000, 10,000 and 5000 with seed, seed + 10000 and seed + 20000.
    for (std::uint32_t done = 0; done < count; done += kKeyBatch) {
        keys.clear();
        for (std::uint32_t r : randomRows(std::min(kKeyBatch, count - done), rows, seed + done))
            keys.push_back(idOf(r));
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& k : keys) {
            // SQLITE_STATIC spares a copy; it holds because keys stays unchanged until the batch
            // is done.
            sqlite3_bind_text(sel, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_STATIC);
            // Amounts are never negative, so the comparison adds 1 for a found row while making
            // the seek really read the column.
            if (sqlite3_step(sel) == SQLITE_ROW) found += sqlite3_column_double(sel, 0) >= 0;
            sqlite3_reset(sel);
        }
        *secs += seconds(t0);
    }
    sqlite3_finalize(sel);
    sqlite3_close(db);
    return found;
}

std::uint64_t sqliteScan(std::uint32_t rows) {
    sqlite3* db = openSqlite(sqlitePath(rows));
    exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    // INDEXED BY makes the statement fail to prepare rather than fall back to a table scan and
    // sort. amount is not in t_id, so each entry also costs a lookup in the table.
    sqlite3_stmt* sel = prepare(db, "SELECT id, amount FROM t INDEXED BY t_id ORDER BY id");
    std::uint64_t n = 0;
    double sum = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(sel, 0));
        sum += sqlite3_column_double(sel, 1);
        ++n;
    }
    // The sum has no other use; this keeps the compiler from dropping the work that made it.
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(sel);
    sqlite3_close(db);
    return n;
}

}  // namespace xbench
