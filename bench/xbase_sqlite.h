// The SQLite side of xbase_bench: the same table, builds, seeks, scan and commit loop as the
// engine's, through prepared statements.
//
// SQLite runs with journal_mode=WAL, cache_size=-65536 (64 MiB), temp_store=MEMORY and
// prepared statements; bulk loads and CREATE INDEX in one transaction at synchronous=OFF,
// the commit loop at synchronous=FULL (one fsync of the WAL per transaction), and once more
// on a copy of the database in the default rollback-journal mode.
#pragma once

#include "bench/xbase_data.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace xbench {

void exec(sqlite3* db, const char* sql);
sqlite3* openSqlite(const std::string& path, bool readOnly = false);
sqlite3_stmt* prepare(sqlite3* db, const char* sql);
void stepDone(sqlite3* db, sqlite3_stmt* st);

// The builders answer the seconds they took.
double sqliteInsert(std::uint32_t rows);
double sqliteIndex(std::uint32_t rows);

// Seeks `count` random existing ids and reads a field of each found row; answers the rows
// found and adds the time spent seeking to *secs.
std::uint64_t sqliteSeeks(Mode mode, std::uint32_t rows, std::uint32_t count, std::uint32_t seed, double* secs);
std::uint64_t sqliteScan(std::uint32_t rows);

// The balance writer's operation on SQLite: one transaction that updates the row of the id or
// inserts it.
class SqliteBalanceWriter {
public:
    SqliteBalanceWriter(const std::string& path, const char* journalMode) : db_(openSqlite(path)) {
        exec(db_, (std::string("PRAGMA journal_mode=") + journalMode).c_str());
        exec(db_, "PRAGMA synchronous=FULL");
        sel_ = prepare(db_, "SELECT rowid, amount FROM t WHERE id = ?");
        up_ = prepare(db_, "UPDATE t SET amount = ? WHERE rowid = ?");
        ins_ = prepare(db_, "INSERT INTO t(id, name, amount) VALUES(?, 'NEU', 1)");
    }
    ~SqliteBalanceWriter() {
        sqlite3_finalize(sel_);
        sqlite3_finalize(up_);
        sqlite3_finalize(ins_);
        sqlite3_close(db_);
    }
    void run(const std::string& k) {
        exec(db_, "BEGIN IMMEDIATE");
        sqlite3_bind_text(sel_, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_STATIC);
        if (sqlite3_step(sel_) == SQLITE_ROW) {
            const sqlite3_int64 rowid = sqlite3_column_int64(sel_, 0);
            const double a = sqlite3_column_double(sel_, 1);
            sqlite3_reset(sel_);
            sqlite3_bind_double(up_, 1, a + 1);
            sqlite3_bind_int64(up_, 2, rowid);
            stepDone(db_, up_);
        } else {
            sqlite3_reset(sel_);
            sqlite3_bind_text(ins_, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_STATIC);
            stepDone(db_, ins_);
        }
        exec(db_, "COMMIT");
    }
    std::int64_t rowCount() {
        sqlite3_stmt* st = prepare(db_, "SELECT count(*) FROM t");
        const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* sel_;
    sqlite3_stmt* up_;
    sqlite3_stmt* ins_;
};

}  // namespace xbench
