// The cases of xbase_bench: each runs the engine and SQLite on the same rows of the size being
// run and records both times for the report. The three seek cases and the commit loop run the
// engines in one case, batch by batch in turn, so that a change in the load of a shared machine
// falls on both alike.
#include "bench/xbase_bench.h"
#include "bench/xbase_clock.h"
#include "bench/xbase_data.h"
#include "bench/xbase_fail.h"
#include "bench/xbase_report.h"
#include "bench/xbase_settings.h"
#include "bench/xbase_sqlite.h"
#include "bench/xbase_writer.h"

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/table.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace platform::xbase;

namespace xbench {
namespace {

// Runs `body` once per benchmark iteration (the cases set Iterations(1)), keeps its time.
template <typename F>
void timed(benchmark::State& state, const std::string& name, bool xbase, std::uint64_t ops, F body) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        double own = -1;  // the body's own measure, when it keeps set-up out of it
        body(&own);
        const double s = own >= 0 ? own : seconds(t0);
        state.SetIterationTime(s);
        record(name, xbase, s, ops);
    }
    state.counters["ops/s"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
}

void BM_Append(benchmark::State& state) {
    const bool x = state.range(0);
    for (auto _ : state) {
        const double s = x ? xbaseAppend(gRows) : sqliteInsert(gRows);
        state.SetIterationTime(s);
        record("append / INSERT", x, s, gRows);
    }
    state.counters["ops/s"] = benchmark::Counter(gRows, benchmark::Counter::kIsRate);
}

void BM_BuildTags(benchmark::State& state) {
    const bool x = state.range(0);
    // An index of an earlier run goes first, so that each engine builds from the bare table.
    if (x && gXbaseState[gRows] != 1) xbaseAppend(gRows);
    if (!x && gSqliteState[gRows] != 1) sqliteInsert(gRows);
    for (auto _ : state) {
        const double s = x ? xbaseIndex(gRows) : sqliteIndex(gRows);
        state.SetIterationTime(s);
        record("two tags / CREATE INDEX x2", x, s, 2ull * gRows);
    }
    state.counters["keys/s"] = benchmark::Counter(2.0 * gRows, benchmark::Counter::kIsRate);
}

// Both engines in one case, batch by batch in turn, so that a change in the load of a shared
// machine falls on both alike.
void interleavedSeeks(Mode mode, std::uint32_t count, std::uint32_t seed, double* xbaseSecs, double* sqliteSecs) {
    OpenOptions o;
    o.shared = mode != Mode::Exclusive;
    o.readOnly = mode == Mode::ReadOnly;
    auto t = take(Table::open(QString::fromStdString(dbfPath(gRows)), o), "open");
    check(t->setOrder(QStringLiteral("ID")), "setOrder");
    sqlite3* db = openSqlite(sqlitePath(gRows), mode == Mode::ReadOnly);
    if (mode == Mode::Exclusive) exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    sqlite3_stmt* sel = prepare(db, "SELECT amount FROM t WHERE id = ?");
    std::uint64_t xf = 0, sf = 0;
    std::vector<Value> xkeys;
    std::vector<std::string> skeys;
    for (std::uint32_t done = 0; done < count; done += kKeyBatch) {
        xkeys.clear();
        skeys.clear();
        for (std::uint32_t r : randomRows(std::min(kKeyBatch, count - done), gRows, seed + done)) {
            skeys.push_back(idOf(r));
            xkeys.emplace_back(QString::fromLatin1(skeys.back().c_str()));
        }
        auto t0 = std::chrono::steady_clock::now();
        for (const Value& k : xkeys)
            if (take(t->seek(k), "seek")) xf += take(t->fieldGet(3), "fieldGet").numberValue() >= 0;
        *xbaseSecs += seconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (const std::string& k : skeys) {
            sqlite3_bind_text(sel, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_STATIC);
            if (sqlite3_step(sel) == SQLITE_ROW) sf += sqlite3_column_double(sel, 0) >= 0;
            sqlite3_reset(sel);
        }
        *sqliteSecs += seconds(t0);
    }
    sqlite3_finalize(sel);
    sqlite3_close(db);
    if (xf != count || sf != count) die("seeks missed");
}

void seekCase(benchmark::State& state, const char* name, Mode mode, std::uint32_t count, std::uint32_t seed) {
    ensureBuilt(gRows);
    std::vector<pid_t> writers;
    if (mode == Mode::Shared) writers = {startWriter("xbase", gRows), startWriter("sqlite", gRows)};
    for (auto _ : state) {
        double xs = 0, ss = 0;
        interleavedSeeks(mode, count, seed, &xs, &ss);
        state.SetIterationTime(xs);
        record(name, true, xs, count);
        record(name, false, ss, count);
        state.counters["engine ops/s"] = count / xs;
        state.counters["sqlite ops/s"] = count / ss;
        state.counters["ratio"] = ss / xs;
    }
    for (pid_t w : writers) stopWriter(w);
}

void BM_SeekExclusive(benchmark::State& state) {
    seekCase(state, "random seek, exclusive", Mode::Exclusive, gSeeks, 1);
}
void BM_SeekReadOnly(benchmark::State& state) { seekCase(state, "random seek, read-only", Mode::ReadOnly, gSeeks, 2); }
// A second process per engine changes random rows (an indexed field, a commit each) meanwhile.
void BM_SeekSharedWithWriter(benchmark::State& state) {
    seekCase(state, "random seek, shared + writer", Mode::Shared, gSharedSeeks, 3);
}

void BM_OrderedScan(benchmark::State& state) {
    ensureBuilt(gRows);
    const bool x = state.range(0);
    timed(state, "ordered scan by tag", x, gRows, [&](double*) {
        const std::uint64_t n = x ? xbaseScan(gRows) : sqliteScan(gRows);
        // A table an earlier run's commit loop grew (--reuse) holds more.
        if (gReuse ? n < gRows : n != gRows)
            die(std::string(x ? "engine" : "SQLite") + " scan: " + std::to_string(n) + " of " + std::to_string(gRows) +
                " rows");
    });
}

// The balance writer: seek the account; update it when there, else append it; commit each.
// Half of the keys exist, half are new. Shared open (other processes use the table).
// SQLite does the same twice, one transaction per operation at synchronous=FULL: in WAL mode
// (one sync of the log per commit) and, on a copy of its database, in its default rollback
// journal mode. The three run in turn, kCommitBatch operations at a time, so that a change
// in the load of a shared machine (the cost of a disk flush varies most) falls on all alike;
// the engine and SQLite WAL take turns at going first.
constexpr std::size_t kCommitBatch = 500;

void BM_SeekUpdateCommit(benchmark::State& state) {
    ensureBuilt(gRows);
    std::vector<std::string> keys;
    std::mt19937 rng(5);
    // New ids follow the records already there, so that a table an earlier run (--reuse) grew
    // gets new ones, too.
    std::uint32_t fresh = 0;
    {
        auto t = take(Table::open(QString::fromStdString(dbfPath(gRows))), "open");
        fresh = take(t->recCount(), "recCount");
    }
    const std::uint32_t recordsBefore = fresh;
    std::vector<bool> isAppend;  // the key is new: an append / INSERT
    for (std::uint32_t r : randomRows(gCommitOps, gRows, 4)) {
        const bool isNew = rng() % 2 == 0;
        keys.push_back(isNew ? newIdOf(++fresh) : idOf(r));
        isAppend.push_back(isNew);
    }
    // The rollback-journal copy starts from the WAL database as it is now (no connection is
    // open, so its log is checkpointed).
    const std::string rollbackPath = sqlitePath(gRows) + "-rollback";
    QFile::remove(QString::fromStdString(rollbackPath));
    if (!QFile::copy(QString::fromStdString(sqlitePath(gRows)), QString::fromStdString(rollbackPath)))
        die("copy of the SQLite database");
    const char* walName = "seek+update/append+commit";
    const char* rollbackName = "  the same, SQLite rollback journal";
    for (auto _ : state) {
        auto t = take(Table::open(QString::fromStdString(dbfPath(gRows))), "open");
        check(t->setOrder(QStringLiteral("ID")), "setOrder");
        SqliteBalanceWriter wal(sqlitePath(gRows), "WAL");
        SqliteBalanceWriter rollback(rollbackPath, "DELETE");
        const std::int64_t sqliteRowsBefore = wal.rowCount();
        double xs = 0, ws = 0, rs = 0;
        // Seconds of the appends alone (the rest are updates), per engine: what an append costs
        // more than an update is what its new length and its index pages cost.
        double xAppends = 0, wAppends = 0;
        auto engineBatch = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const auto op0 = std::chrono::steady_clock::now();
                const QString key = QString::fromLatin1(keys[i].c_str());
                if (take(t->seek(Value(key)), "seek")) {
                    if (!take(t->lockRecord(), "lock")) die("record locked");
                    const double a = take(t->fieldGet(3), "get").numberValue();
                    check(t->fieldPut(3, Value::number(a + 1, 2)), "put");
                } else {
                    check(t->append(), "append");
                    check(t->fieldPut(1, Value(key)), "put");
                    check(t->fieldPut(2, Value(QStringLiteral("NEU"))), "put");
                    check(t->fieldPut(3, Value::number(1, 2)), "put");
                }
                check(t->commit(), "commit");
                check(t->unlock(), "unlock");
                if (isAppend[i]) xAppends += seconds(op0);
            }
        };
        auto walBatch = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const auto op0 = std::chrono::steady_clock::now();
                wal.run(keys[i]);
                if (isAppend[i]) wAppends += seconds(op0);
            }
        };
        // The engine and SQLite WAL take turns at going first, so that neither always follows
        // the rollback journal's batch, after whose file removals and syncs the next one ran
        // slower.
        const double cpu0 = cpuSecondsNow();
        for (std::size_t from = 0, batch = 0; from < keys.size(); from += kCommitBatch, ++batch) {
            const std::size_t to = std::min(keys.size(), from + kCommitBatch);
            for (int turn = 0; turn < 2; ++turn) {
                const bool engine = (turn == 0) == (batch % 2 == 0);
                if (!commitSideRuns(engine ? "engine" : "wal")) continue;
                const auto t0 = std::chrono::steady_clock::now();
                if (engine)
                    engineBatch(from, to);
                else
                    walBatch(from, to);
                (engine ? xs : ws) += seconds(t0);
            }
            if (!commitSideRuns("rollback")) continue;
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t i = from; i < to; ++i) rollback.run(keys[i]);
            rs += seconds(t0);
        }
        // Every append made one record, every update none, on each side that ran.
        const auto appended = static_cast<std::uint32_t>(std::count(isAppend.begin(), isAppend.end(), true));
        const std::uint32_t engineRecords = take(t->recCount(), "recCount");
        const std::int64_t walRows = wal.rowCount(), rollbackRows = rollback.rowCount();
        auto made = [&](const char* side, std::int64_t after, std::int64_t before) {
            return after == before + (commitSideRuns(side) ? appended : 0);
        };
        if (!made("engine", engineRecords, recordsBefore) || !made("wal", walRows, sqliteRowsBefore) ||
            !made("rollback", rollbackRows, sqliteRowsBefore))
            die("commit loop: " + std::to_string(appended) + " appends made the engine " +
                std::to_string(engineRecords) + " records of " + std::to_string(recordsBefore) + ", SQLite WAL " +
                std::to_string(walRows) + " and rollback " + std::to_string(rollbackRows) + " rows of " +
                std::to_string(sqliteRowsBefore));
        state.SetIterationTime(xs + ws + rs);
        const auto appends = static_cast<double>(std::count(isAppend.begin(), isAppend.end(), true));
        const double updates = static_cast<double>(isAppend.size()) - appends;
        if (!gCommitSide.empty()) {
            // One side alone has no ratio; its time an operation is what is left to show.
            state.counters[gCommitSide + " us/op"] = 1e6 * (xs + ws + rs) / gCommitOps;
            state.counters["cpu us/op"] = 1e6 * (cpuSecondsNow() - cpu0) / gCommitOps;
            continue;
        }
        record(walName, true, xs, gCommitOps);
        record(walName, false, ws, gCommitOps);
        record(rollbackName, true, xs, gCommitOps);
        record(rollbackName, false, rs, gCommitOps);
        state.counters["engine ops/s"] = gCommitOps / xs;
        state.counters["sqlite WAL ops/s"] = gCommitOps / ws;
        state.counters["sqlite rollback ops/s"] = gCommitOps / rs;
        if (appends > 0 && updates > 0) {
            state.counters["engine append us"] = 1e6 * xAppends / appends;
            state.counters["engine update us"] = 1e6 * (xs - xAppends) / updates;
            state.counters["sqlite WAL insert us"] = 1e6 * wAppends / appends;
            state.counters["sqlite WAL update us"] = 1e6 * (ws - wAppends) / updates;
        }
    }
    QFile::remove(QString::fromStdString(rollbackPath));
}

// The index alone: CdxFile::addTag over N ready keys (the ID and NAME keys of the table), so
// that the tag build is seen apart from reading the table and evaluating the key expression.
// SQLite's counterpart is CREATE INDEX above, which reads its table, too.
void BM_CdxAddTag(benchmark::State& state) {
    const bool nameKeys = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CdxKeyEntry> keys;
        keys.reserve(gRows);
        for (std::uint32_t i = 1; i <= gRows; ++i)
            keys.push_back(CdxKeyEntry{QByteArray::fromStdString(nameKeys ? nameOf(i) : idOf(i)), i});
        const QString path = QString::fromStdString(gDir + "/addtag.cdx");
        auto f = take(CdxFile::create(path), "cdx create");
        CdxTagSpec tagDef;
        tagDef.name = nameKeys ? QStringLiteral("NAME") : QStringLiteral("ID");
        tagDef.keyExpression = tagDef.name;
        tagDef.keyLength = nameKeys ? 20 : 10;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        check(f->addTag(tagDef, std::move(keys)), "addTag");
        check(f->flush(), "flush");
        state.SetIterationTime(seconds(t0));
    }
    state.counters["keys/s"] = benchmark::Counter(gRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CdxAddTag)->ArgName("name")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace xbench

using namespace xbench;

#define XBENCH_CASE(fn) \
    BENCHMARK(fn)->ArgName("xbase")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
XBENCH_CASE(BM_Append);
XBENCH_CASE(BM_BuildTags);
#define XBENCH_PAIR(fn) BENCHMARK(fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
XBENCH_PAIR(BM_SeekExclusive);
XBENCH_PAIR(BM_SeekReadOnly);
XBENCH_PAIR(BM_SeekSharedWithWriter);
XBENCH_CASE(BM_OrderedScan);
XBENCH_PAIR(BM_SeekUpdateCommit);
