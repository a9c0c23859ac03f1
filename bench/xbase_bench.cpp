// The table engine (platform/xbase) against SQLite on the same data, in the same run.
//
//   build/bin/xbase_bench [--rows=N,N,...] [--seeks=N] [--shared_seeks=N] [--commit_ops=N] [--dir=PATH]
//                         [--reuse] [--peer=PATH] [--commit_side=engine|wal|rollback] [benchmark flags]
//
// Every case runs at each size of the list (default 10,000, 100,000 and 1,000,000 rows), one
// size after the other; a table of ratios follows each size, and at the end one table holds
// the ratios of every case at every size. --peer runs the other xBase engine's benchmark
// (shared/peers/hbbench) at each size right after our cases of that size, and the tables get
// its column: its time an operation against the engine's.
//
// Data: N rows of ID C(10) (unique, in no particular order), NAME C(20)
// (random letters) and AMOUNT N(12,2); the DBF gets the tags ID and NAME, the SQLite table
// (a rowid table) the indexes on id and name. Every case runs once per engine on the same
// rows; the time of each is kept and a table of ratios (SQLite time / engine time, so above 1
// means the engine is faster) is printed at the end, followed by the peak resident set size of
// child processes that seek and scan a table of N and of N/10 rows.
//
// SQLite runs with journal_mode=WAL, cache_size=-65536 (64 MiB), temp_store=MEMORY and
// prepared statements; bulk loads and CREATE INDEX in one transaction at synchronous=OFF,
// the commit loop at synchronous=FULL (one fsync of the WAL per transaction), and once more
// on a copy of the database in the default rollback-journal mode.
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace platform::xbase;

namespace {

// --- Settings --------------------------------------------------------------------------------

std::uint32_t gRows = 1000000;  // the size being run
std::vector<std::uint32_t> gSizes{10000, 100000, 1000000};
std::uint32_t gSeeks = 1000000;
// At most this many operations, and at most a tenth of the rows, so that the appends of the
// commit loop do not make a small table a larger one.
std::uint32_t gCommitOpsLimit = 100000;
std::uint32_t gCommitOps = 100000;
std::uint32_t gSharedSeeks = 200000;
std::string gDir;

std::string dbfPath(std::uint32_t rows) { return gDir + "/bench" + std::to_string(rows) + ".dbf"; }
std::string sqlitePath(std::uint32_t rows) { return gDir + "/bench" + std::to_string(rows) + ".sqlite"; }

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "xbase_bench: %s\n", what.c_str());
    std::exit(2);
}
void check(const platform::Status& s, const char* what) {
    if (!s.ok()) die(std::string(what) + ": " + s.message().toStdString());
}
template <typename T>
T take(platform::Result<T> r, const char* what) {
    if (!r.ok()) die(std::string(what) + ": " + r.status().message().toStdString());
    return std::move(r).value();
}

// --- The data --------------------------------------------------------------------------------

// Row i (1-based) has a unique id: multiplication by an odd constant is a bijection mod 2^32.
std::string idOf(std::uint32_t i) {
    char b[16];
    std::snprintf(b, sizeof b, "%010u", i * 2654435761u);
    return b;
}
// Ids that no row has (the appends of the commit loop).
std::string newIdOf(std::uint32_t i) {
    char b[16];
    std::snprintf(b, sizeof b, "N%09u", i);
    return b;
}
std::string nameOf(std::uint32_t i) {
    std::uint64_t x = i * 0x9E3779B97F4A7C15ull + 1;
    std::string s(20, 'A');
    for (char& c : s) {
        x ^= x >> 29; x *= 0xBF58476D1CE4E5B9ull; x ^= x >> 32;
        c = static_cast<char>('A' + x % 26);
    }
    return s;
}
double amountOf(std::uint32_t i) { return static_cast<double>((i * 7919u) % 1000000u) / 100.0; }

std::vector<std::uint32_t> randomRows(std::uint32_t count, std::uint32_t rows, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> pick(1, rows);
    std::vector<std::uint32_t> out(count);
    for (auto& r : out) r = pick(rng);
    return out;
}

// --- SQLite helpers --------------------------------------------------------------------------

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string e = err ? err : "?";
        sqlite3_free(err);
        die(std::string(sql) + ": " + e);
    }
}
sqlite3* openSqlite(const std::string& path, bool readOnly = false) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db,
                        readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
                        nullptr) != SQLITE_OK)
        die("sqlite open " + path);
    sqlite3_busy_timeout(db, 10000);
    exec(db, "PRAGMA cache_size=-65536");
    exec(db, "PRAGMA temp_store=MEMORY");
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
    sqlite3_reset(st);
}

// --- Builders (also used unmeasured when a case runs alone) -----------------------------------

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Which files stand ready: 1 appended, 2 indexed; by row count.
std::map<std::uint32_t, int> gXbaseState, gSqliteState;

const Structure& structure() {
    static const Structure s{{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}};
    return s;
}

double xbaseAppend(std::uint32_t rows) {
    const QString path = QString::fromStdString(dbfPath(rows));
    QFile::remove(QString::fromStdString(gDir + "/bench" + std::to_string(rows) + ".cdx"));
    const auto t0 = std::chrono::steady_clock::now();
    check(Table::create(path, structure(), Table::CreateMode::Replace), "create");
    OpenOptions o;
    o.shared = false;
    auto t = take(Table::open(path, o), "open");
    for (std::uint32_t i = 1; i <= rows; ++i) {
        check(t->append(), "append");
        check(t->fieldPut(1, Value(QString::fromLatin1(idOf(i).c_str()))), "put");
        check(t->fieldPut(2, Value(QString::fromLatin1(nameOf(i).c_str()))), "put");
        check(t->fieldPut(3, Value::number(amountOf(i), 2)), "put");
    }
    check(t->commit(), "commit");
    check(t->close(), "close");
    gXbaseState[rows] = 1;
    return seconds(t0);
}

double sqliteInsert(std::uint32_t rows) {
    const std::string path = sqlitePath(rows);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3* db = openSqlite(path);
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "CREATE TABLE t(id TEXT, name TEXT, amount REAL)");
    exec(db, "BEGIN");
    sqlite3_stmt* ins = prepare(db, "INSERT INTO t(id, name, amount) VALUES(?, ?, ?)");
    for (std::uint32_t i = 1; i <= rows; ++i) {
        const std::string id = idOf(i), name = nameOf(i);
        sqlite3_bind_text(ins, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, amountOf(i));
        stepDone(db, ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    gSqliteState[rows] = 1;
    return seconds(t0);
}

double xbaseIndex(std::uint32_t rows) {
    const auto t0 = std::chrono::steady_clock::now();
    OpenOptions o;
    o.shared = false;
    auto t = take(Table::open(QString::fromStdString(dbfPath(rows)), o), "open");
    check(t->createOrder({"ID", "ID", {}, false, false}), "createOrder ID");
    check(t->createOrder({"NAME", "NAME", {}, false, false}), "createOrder NAME");
    check(t->commit(), "commit");
    check(t->close(), "close");
    gXbaseState[rows] = 2;
    return seconds(t0);
}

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

bool gReuse = false;  // --reuse: tables left in --dir by an earlier run are taken as they are
// --commit_side=engine|wal|rollback: the commit loop runs that side alone, so that what a
// process writes and flushes (perf stat, the block device's counters) is one side's. Not with
// --reuse: the sides' tables would then grow apart, and an append on one be an update on the other.
std::string gCommitSide;
bool commitSideRuns(const char* side) { return gCommitSide.empty() || gCommitSide == side; }

// Processor seconds (user and system) the process has used so far: beside the time an
// operation, what of it was work rather than waiting for the disk.
double cpuSecondsNow() {
    rusage ru{};
    if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
void ensureBuilt(std::uint32_t rows) {
    if (gReuse && QFile::exists(QString::fromStdString(sqlitePath(rows))) &&
        QFile::exists(QString::fromStdString(gDir + "/bench" + std::to_string(rows) + ".cdx")))
        gXbaseState[rows] = gSqliteState[rows] = 2;
    if (gXbaseState[rows] < 1) xbaseAppend(rows);
    if (gXbaseState[rows] < 2) xbaseIndex(rows);
    if (gSqliteState[rows] < 1) sqliteInsert(rows);
    if (gSqliteState[rows] < 2) sqliteIndex(rows);
}

// --- Workloads shared by the cases and the memory probes --------------------------------------

enum class Mode { Exclusive, ReadOnly, Shared };

// Keys are made in batches outside the timed part; memory stays independent of `count`.
constexpr std::uint32_t kKeyBatch = 10000;

// Seeks `count` random existing ids and reads a field of each found row; answers the rows
// found and adds the time spent seeking to *secs.
std::uint64_t xbaseSeeks(Mode mode, std::uint32_t rows, std::uint32_t count, std::uint32_t seed, double* secs) {
    OpenOptions o;
    o.shared = mode != Mode::Exclusive;
    o.readOnly = mode == Mode::ReadOnly;
    auto t = take(Table::open(QString::fromStdString(dbfPath(rows)), o), "open");
    check(t->setOrder(QStringLiteral("ID")), "setOrder");
    std::uint64_t found = 0;
    std::vector<Value> keys;
    for (std::uint32_t done = 0; done < count; done += kKeyBatch) {
        keys.clear();
        for (std::uint32_t r : randomRows(std::min(kKeyBatch, count - done), rows, seed + done))
            keys.emplace_back(QString::fromLatin1(idOf(r).c_str()));
        const auto t0 = std::chrono::steady_clock::now();
        for (const Value& k : keys) {
            if (take(t->seek(k), "seek")) {
                const Value v = take(t->fieldGet(3), "fieldGet");
                found += v.numberValue() >= 0;
            }
        }
        *secs += seconds(t0);
    }
    return found;
}

std::uint64_t sqliteSeeks(Mode mode, std::uint32_t rows, std::uint32_t count, std::uint32_t seed, double* secs) {
    sqlite3* db = openSqlite(sqlitePath(rows), mode == Mode::ReadOnly);
    if (mode == Mode::Exclusive) exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    sqlite3_stmt* sel = prepare(db, "SELECT amount FROM t WHERE id = ?");
    std::uint64_t found = 0;
    std::vector<std::string> keys;
    for (std::uint32_t done = 0; done < count; done += kKeyBatch) {
        keys.clear();
        for (std::uint32_t r : randomRows(std::min(kKeyBatch, count - done), rows, seed + done))
            keys.push_back(idOf(r));
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& k : keys) {
            sqlite3_bind_text(sel, 1, k.c_str(), static_cast<int>(k.size()), SQLITE_STATIC);
            if (sqlite3_step(sel) == SQLITE_ROW) found += sqlite3_column_double(sel, 0) >= 0;
            sqlite3_reset(sel);
        }
        *secs += seconds(t0);
    }
    sqlite3_finalize(sel);
    sqlite3_close(db);
    return found;
}

std::uint64_t xbaseScan(std::uint32_t rows) {
    OpenOptions o;
    o.shared = false;
    auto t = take(Table::open(QString::fromStdString(dbfPath(rows)), o), "open");
    check(t->setOrder(QStringLiteral("ID")), "setOrder");
    check(t->goTop(), "goTop");
    std::uint64_t n = 0;
    double sum = 0;
    while (!t->eof()) {
        sum += take(t->fieldGet(3), "fieldGet").numberValue();
        ++n;
        check(t->skip(1), "skip");
    }
    benchmark::DoNotOptimize(sum);
    return n;
}

std::uint64_t sqliteScan(std::uint32_t rows) {
    sqlite3* db = openSqlite(sqlitePath(rows));
    exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    sqlite3_stmt* sel = prepare(db, "SELECT id, amount FROM t INDEXED BY t_id ORDER BY id");
    std::uint64_t n = 0;
    double sum = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(sel, 0));
        sum += sqlite3_column_double(sel, 1);
        ++n;
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(sel);
    sqlite3_close(db);
    return n;
}

// --- The second writer process ----------------------------------------------------------------

std::string gSelf;

pid_t startWriter(const char* engine, std::uint32_t rows) {
    std::vector<std::string> args{gSelf, std::string("--xbench-writer=") + engine, "--rows=" + std::to_string(rows),
                                  "--dir=" + gDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, gSelf.c_str(), nullptr, nullptr, argv.data(), environ) != 0) die("spawn writer");
    usleep(300000);  // let it open and start writing
    return pid;
}
std::uint64_t stopWriter(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return 0;
}

volatile sig_atomic_t gStop = 0;

// Changes random rows (an indexed field, so that the index changes too), one commit each.
int runWriter(const std::string& engine, std::uint32_t rows) {
    signal(SIGTERM, [](int) { gStop = 1; });
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::uint32_t> pick(1, rows);
    std::uint64_t n = 0;
    if (engine == "xbase") {
        auto t = take(Table::open(QString::fromStdString(dbfPath(rows))), "writer open");
        while (!gStop) {
            const std::uint32_t r = pick(rng);
            check(t->goTo(r), "goTo");
            if (!take(t->lockRecord(), "lock")) continue;
            check(t->fieldPut(2, Value(QString::fromLatin1(nameOf(r + 7 * n).c_str()))), "put");
            check(t->fieldPut(3, Value::number(amountOf(r) + 1, 2)), "put");
            check(t->commit(), "commit");
            check(t->unlock(), "unlock");
            ++n;
        }
    } else {
        sqlite3* db = openSqlite(sqlitePath(rows));
        exec(db, "PRAGMA synchronous=FULL");
        sqlite3_stmt* up = prepare(db, "UPDATE t SET name = ?, amount = amount + 1 WHERE rowid = ?");
        while (!gStop) {
            const std::uint32_t r = pick(rng);
            const std::string name = nameOf(r + 7 * n);
            exec(db, "BEGIN IMMEDIATE");
            sqlite3_bind_text(up, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(up, 2, r);
            stepDone(db, up);
            exec(db, "COMMIT");
            ++n;
        }
        sqlite3_finalize(up);
        sqlite3_close(db);
    }
    std::fprintf(stderr, "writer %s: %llu commits\n", engine.c_str(), static_cast<unsigned long long>(n));
    return 0;
}

// --- Results ----------------------------------------------------------------------------------

struct Pair {
    double xbase = 0, sqlite = 0;
    std::uint64_t ops = 0;
};
std::map<std::string, Pair> gResults;
std::vector<std::string> gOrder;
void record(const std::string& name, bool xbase, double secs, std::uint64_t ops) {
    if (!gResults.count(name)) gOrder.push_back(name);
    Pair& p = gResults[name];
    (xbase ? p.xbase : p.sqlite) = secs;
    p.ops = ops;
}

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

// --- The cases --------------------------------------------------------------------------------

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
                if (engine) engineBatch(from, to);
                else walBatch(from, to);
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

// --- The other xBase engine (--peer) ----------------------------------------------------------

// The other engine's benchmark (shared/peers/hbbench: the same rows, tags and operations on
// another xBase engine's DBF/CDX) runs in a directory of its own on the same disk, right after
// our cases of the size, and prints one line a case: "<case> <seconds>[ for <ops>]".
std::string gPeer;
struct PeerTime {
    double secs = 0;
    std::uint64_t ops = 0;
};
std::map<std::string, PeerTime> gPeerResults;  // by our case's name, for the size being run

// Our case that each of its lines times, and how many operations its line stands for.
struct PeerCase {
    const char* line;
    const char* ours;
    int opsPerRow;  // 0: the count the line gives
};
constexpr PeerCase kPeerCases[] = {
    {"append", "append / INSERT", 1},
    {"two tags", "two tags / CREATE INDEX x2", 2},
    {"seek exclusive", "random seek, exclusive", 1},
    {"ordered scan", "ordered scan by tag", 1},
    {"seek read-only", "random seek, read-only", 1},
    {"seek+update/append+commit", "seek+update/append+commit", 0},
};

std::string runPeerProgram(const std::string& dir, std::uint32_t rows, std::uint32_t ops) {
    int out[2];
    if (pipe(out) != 0) die("pipe");
    std::string rowsArg = std::to_string(rows), opsArg = std::to_string(ops);
    std::vector<char*> argv{gPeer.data(), rowsArg.data(), opsArg.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        // Only calls a forked child of a threaded process may make.
        if (chdir(dir.c_str()) != 0 || dup2(out[1], STDOUT_FILENO) < 0) _exit(126);
        close(out[0]);
        close(out[1]);
        execv(gPeer.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("--peer: " + gPeer + " " + rowsArg + " " + opsArg + " ended with status " + std::to_string(status) +
            ", after printing:\n" + text);
    return text;
}

void runPeer(std::uint32_t rows, std::uint32_t ops) {
    gPeerResults.clear();
    const std::string dir = gDir + "/peer" + std::to_string(rows);
    QDir(QString::fromStdString(dir)).removeRecursively();
    QDir().mkpath(QString::fromStdString(dir));
    std::printf("\n--peer: %s %u %u\n", gPeer.c_str(), rows, ops);
    std::fflush(stdout);
    const std::string text = runPeerProgram(dir, rows, ops);
    std::fputs(text.c_str(), stdout);
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t eol = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, eol - from);
        from = eol + 1;
        for (const PeerCase& c : kPeerCases) {
            const std::size_t n = std::strlen(c.line);
            if (line.compare(0, n, c.line) != 0 || line.size() <= n || line[n] != ' ') continue;
            char* end = nullptr;
            const double secs = std::strtod(line.c_str() + n, &end);
            if (end == line.c_str() + n) continue;
            std::uint64_t lineOps = static_cast<std::uint64_t>(c.opsPerRow) * rows;
            if (c.opsPerRow == 0) {
                const char* forOps = std::strstr(end, " for ");
                lineOps = forOps ? std::strtoull(forOps + 5, nullptr, 10) : 0;
            }
            if (lineOps == 0) die("--peer: no count of operations in \"" + line + "\"");
            gPeerResults[c.ours] = {secs, lineOps};
            break;
        }
    }
    for (const PeerCase& c : kPeerCases)
        if (!gPeerResults.count(c.ours)) die(std::string("--peer: no line \"") + c.line + "\" in its output");
    QDir(QString::fromStdString(dir)).removeRecursively();
}

// --- Memory: peak RSS of a child process that only opens, seeks or scans -----------------------

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int runProbe(const std::string& probeId, std::uint32_t rows) {
    const bool x = probeId.rfind("xbase:", 0) == 0;
    const std::string op = probeId.substr(probeId.find(':') + 1);
    double secs = 0;
    const std::uint32_t seeks = op == "seek" ? 200000 : 1;
    if (op == "scan") x ? xbaseScan(rows) : sqliteScan(rows);
    else x ? xbaseSeeks(Mode::Exclusive, rows, seeks, 7, &secs) : sqliteSeeks(Mode::Exclusive, rows, seeks, 7, &secs);
    std::printf("%ld\n", maxRssKb());
    return 0;
}

long probe(const std::string& probeId, std::uint32_t rows) {
    const std::string cmd =
        "'" + gSelf + "' --xbench-probe=" + probeId + " --rows=" + std::to_string(rows) + " '--dir=" + gDir + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) die("popen");
    long kb = -1;
    if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
    pclose(p);
    return kb;
}

// Ratios by case and size, for the tables at the end; the other engine's by time an operation,
// since it makes as many seeks as the table has rows.
std::map<std::string, std::map<std::uint32_t, double>> gRatios, gPeerRatios;
std::vector<std::string> gRatioOrder;

void printSummary() {
    const bool peer = !gPeer.empty();
    std::printf("\nxbase_bench: %u rows; ratio = SQLite time / engine time (above 1: the engine is faster)%s\n", gRows,
                peer ? ";\n  peer ratio = the other engine's time an operation / the engine's" : "");
    std::printf("%-32s %12s %12s %12s %12s %8s", "case", "ops", "engine s", "sqlite s", "engine op/s", "ratio");
    if (peer) std::printf(" %10s %10s %10s", "peer ops", "peer s", "peer ratio");
    std::printf("\n");
    for (const std::string& name : gOrder) {
        const Pair& p = gResults[name];
        if (p.xbase <= 0 || p.sqlite <= 0) continue;
        std::printf("%-32s %12llu %12.3f %12.3f %12.0f %8.2f", name.c_str(), static_cast<unsigned long long>(p.ops),
                    p.xbase, p.sqlite, p.ops / p.xbase, p.sqlite / p.xbase);
        if (!gRatios.count(name)) gRatioOrder.push_back(name);
        gRatios[name][gRows] = p.sqlite / p.xbase;
        // The rollback journal's row repeats the commit loop's engine time: the other engine
        // stands beside the commit loop's row only.
        const auto other = gPeerResults.find(name);
        if (other != gPeerResults.end() && other->second.secs > 0) {
            const double ratio = (other->second.secs / other->second.ops) / (p.xbase / p.ops);
            std::printf(" %10llu %10.3f %10.2f", static_cast<unsigned long long>(other->second.ops), other->second.secs,
                        ratio);
            gPeerRatios[name][gRows] = ratio;
        } else if (peer) {
            std::printf(" %10s %10s %10s", "-", "-", "-");
        }
        std::printf("\n");
    }
    if (std::getenv("XBENCH_NO_RSS")) return;
    const std::uint32_t small = std::max<std::uint32_t>(gRows / 10, 1000);
    ensureBuilt(gRows);
    ensureBuilt(small);
    std::printf("\npeak RSS of a child process (KiB): open only, 200,000 random seeks, full ordered scan\n");
    std::printf("%-8s %10s %10s %10s %10s\n", "engine", "rows", "open", "seek", "scan");
    for (const char* engine : {"xbase", "sqlite"})
        for (std::uint32_t rows : {small, gRows})
            std::printf("%-8s %10u %10ld %10ld %10ld\n", engine, rows, probe(std::string(engine) + ":open", rows),
                        probe(std::string(engine) + ":seek", rows), probe(std::string(engine) + ":scan", rows));
}

// One row a case, one column a size.
void printCurve(const char* title, std::map<std::string, std::map<std::uint32_t, double>>& ratios) {
    std::printf("\nxbase_bench: %s by size (rows)\n%-36s", title, "case");
    for (std::uint32_t rows : gSizes) std::printf(" %10u", rows);
    std::printf("\n");
    for (const std::string& name : gRatioOrder) {
        if (!ratios.count(name)) continue;
        std::printf("%-36s", name.c_str());
        for (std::uint32_t rows : gSizes) {
            auto it = ratios[name].find(rows);
            if (it == ratios[name].end()) std::printf(" %10s", "-");
            else std::printf(" %10.2f", it->second);
        }
        std::printf("\n");
    }
}
void printCurves() {
    if (gSizes.size() < 2) return;
    printCurve("ratio = SQLite time / engine time", gRatios);
    if (!gPeer.empty()) printCurve("peer ratio = the other engine's time an operation / the engine's", gPeerRatios);
}

std::vector<std::uint32_t> sizeList(const std::string& text) {
    std::vector<std::uint32_t> sizes;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        char* end = nullptr;
        const unsigned long n = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || n == 0 || n > 100000000ul) die("--rows: \"" + item + "\" is no row count");
        sizes.push_back(static_cast<std::uint32_t>(n));
        from = comma + 1;
    }
    return sizes;
}

bool takeFlag(const char* arg, const char* name, std::string* value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    *value = arg + n + 1;
    return true;
}

}  // namespace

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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gSelf = QCoreApplication::applicationFilePath().toStdString();
    std::string writer, probeSpec, v;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (takeFlag(argv[i], "--rows", &v)) gSizes = sizeList(v);
        else if (takeFlag(argv[i], "--seeks", &v)) gSeeks = static_cast<std::uint32_t>(std::stoul(v));
        else if (takeFlag(argv[i], "--shared_seeks", &v)) gSharedSeeks = static_cast<std::uint32_t>(std::stoul(v));
        else if (takeFlag(argv[i], "--commit_ops", &v)) gCommitOpsLimit = static_cast<std::uint32_t>(std::stoul(v));
        else if (takeFlag(argv[i], "--dir", &v)) gDir = v;
        else if (std::strcmp(argv[i], "--reuse") == 0) gReuse = true;
        else if (takeFlag(argv[i], "--peer", &v)) gPeer = v;
        else if (takeFlag(argv[i], "--commit_side", &v)) {
            if (v != "engine" && v != "wal" && v != "rollback") die("--commit_side: engine, wal or rollback");
            gCommitSide = v;
        }
        else if (takeFlag(argv[i], "--xbench-writer", &v)) writer = v;
        else if (takeFlag(argv[i], "--xbench-probe", &v)) probeSpec = v;
        else rest.push_back(argv[i]);
    }
    if (gReuse && !gCommitSide.empty()) die("--commit_side does not go with --reuse");
    const bool ownDir = gDir.empty();
    if (ownDir) gDir = QDir::tempPath().toStdString() + "/xbase_bench." + std::to_string(getpid());
    QDir().mkpath(QString::fromStdString(gDir));
    gRows = gSizes.front();
    if (!writer.empty()) return runWriter(writer, gRows);
    if (!probeSpec.empty()) return runProbe(probeSpec, gRows);

    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    // One reporter for every size: the library's own default reporter is a static object that
    // each RunSpecifiedBenchmarks() deletes when it ends (Debian's 1.7), so a second size
    // printed through freed memory and crashed.
    benchmark::ConsoleReporter display(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                             : benchmark::ConsoleReporter::OO_None);
    for (std::uint32_t rows : gSizes) {
        gRows = rows;
        gCommitOps = std::max<std::uint32_t>(1, std::min(gCommitOpsLimit, rows / 10));
        gResults.clear();
        gOrder.clear();
        std::printf("\n=== %u rows ===\n", rows);
        std::fflush(stdout);
        benchmark::RunSpecifiedBenchmarks(&display);
        if (!gPeer.empty()) runPeer(rows, gCommitOps);
        printSummary();
        std::fflush(stdout);
    }
    benchmark::Shutdown();
    printCurves();
    if (ownDir) QDir(QString::fromStdString(gDir)).removeRecursively();
    return 0;
}
