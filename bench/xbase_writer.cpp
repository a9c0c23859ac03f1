/*
 * Keeps a second process committing random row updates to one engine's table until it is told to
 * stop. startWriter spawns the program at gSelf again with the engine, the row count and the
 * directory as switches; runWriter is the loop for that process, and stopWriter ends it with
 * SIGTERM and reaps it. The two sides share the command line, the table files and the signal, but
 * no memory.
 */
#include "bench/xbase_writer.h"

#include "bench/xbase_data.h"
#include "bench/xbase_fail.h"
#include "bench/xbase_settings.h"
#include "bench/xbase_sqlite.h"

#include "platform/xbase/table.h"

#include <QString>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <random>
#include <vector>

extern char** environ;

using namespace platform::xbase;

namespace xbench {

pid_t startWriter(const char* engine, std::uint32_t rows) {
    std::vector<std::string> args{gSelf, std::string("--xbench-writer=") + engine, "--rows=" + std::to_string(rows),
                                  "--dir=" + gDir};
    // These pointers lead into the strings of args, so args must neither change nor go away before
    // the spawn; the closing null ends the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, gSelf.c_str(), nullptr, nullptr, argv.data(), environ) != 0) die("spawn writer");
    usleep(300000);  // let it open and start writing
    return pid;
}
void stopWriter(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

namespace {
// The signal handler writes this while the loop reads it, hence volatile and sig_atomic_t.
volatile sig_atomic_t gStop = 0;
}  // namespace

int runWriter(const std::string& engine, std::uint32_t rows) {
    signal(SIGTERM, [](int) { gStop = 1; });
    // The fixed seed gives the same sequence of rows on every run.
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::uint32_t> pick(1, rows);
    std::uint64_t n = 0;
    if (engine == "xbase") {
        auto t = take(Table::open(QString::fromStdString(dbfPath(rows))), "writer open");
        while (!gStop) {
            const std::uint32_t r = pick(rng);
            check(t->goTo(r), "goTo");
            // Without the lock nothing is written or counted; the loop tests gStop again and draws
            // another row.
            if (!take(t->lockRecord(), "lock")) continue;
            // The commit count shifts the name: row 5 gets nameOf(5) at n = 0 and nameOf(26) at n
            // = 3, so the indexed key keeps moving.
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

}  // namespace xbench
