// Several processes on one table: appends and updates under record locks lose nothing, and a
// process killed in the middle of appends leaves every record it had committed; killed at any
// write of an append or an update, it leaves the indexes to be mended by the next open, so
// that every record is in every tag once and no key is without its record.
//
// The children are this test binary run again with KV_XDBF_CHILD set, as its child entry
// TableChild, which does the child's work and prints what it committed.
#include "platform/xbase/table.h"
#include "platform/xbase/table_hold.h"

#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/select.h>
#include <unistd.h>
#include <csignal>
#include <functional>
#include <map>
#include <set>

namespace platform::xbase {
namespace {

constexpr int kWorkers = 4;
constexpr int kRowsPerWorker = 60;

Structure structure() { return {{"ID", 'N', 8, 0}, {"WER", 'N', 2, 0}, {"ZAHL", 'N', 10, 0}, {"TEXT", 'M', 10, 0}}; }

// --- The children --------------------------------------------------------------------------

int childAppendAndCount(const QString& path, int worker) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) {
        fprintf(stderr, "%s\n", qPrintable(opened.message()));
        return 2;
    }
    Table& t = **opened;
    for (int i = 0; i < kRowsPerWorker; ++i) {
        const int id = worker * 1000 + i;
        Status st = t.append();
        if (st.ok()) st = t.fieldPut("ID", Value(id));
        if (st.ok()) st = t.fieldPut("WER", Value(worker));
        if (st.ok())
            st = t.fieldPut(
                "TEXT",
                Value(QStringLiteral("Zeile %1 von Prozess %2").arg(QString::number(i), QString::number(worker))));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlockAll();
        if (!st.ok()) {
            fprintf(stderr, "%s\n", qPrintable(st.message()));
            return 3;
        }
        // The shared counter in record 1, read and written under its lock.
        for (;;) {
            Result<bool> got = t.lockRecord(1);
            if (!got.ok()) {
                fprintf(stderr, "%s\n", qPrintable(got.message()));
                return 4;
            }
            if (*got) break;
            QThread::usleep(200);
        }
        st = t.goTo(1);
        if (st.ok()) st = t.fieldPut("ZAHL", Value(static_cast<int>(t.fieldGet("ZAHL")->numberValue()) + 1));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlock(1);
        if (!st.ok()) {
            fprintf(stderr, "%s\n", qPrintable(st.message()));
            return 5;
        }
    }
    return 0;
}

int childAppendUntilKilled(const QString& path) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return 2;
    Table& t = **opened;
    for (int id = 1;; ++id) {
        Status st = t.append();
        if (st.ok()) st = t.fieldPut("ID", Value(id));
        if (st.ok()) st = t.fieldPut("TEXT", Value(QStringLiteral("Memo %1").arg(id)));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlockAll();
        if (!st.ok()) return 3;
        printf("%d\n", id);
        fflush(stdout);
    }
}

// Moves index keys until its standard input closes: the odd ids of the second half of the
// records (between the even ids of the first half, which stay), ZAHL of any record, and
// appends at the end of the ID tag; one commit each; prints "los" once under way.
int childChurn(const QString& path) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return 2;
    Table& t = **opened;
    Result<std::uint32_t> count = t.recCount();
    if (!count.ok()) return 3;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int n = 0;; ++n) {
        if (n == 50) {
            printf("los\n");
            fflush(stdout);
        }
        Status st;
        if (n % 4 == 0) {
            st = t.append();
            if (st.ok()) st = t.fieldPut("ID", Value(static_cast<int>(100000 + n)));
        } else {
            const std::uint32_t r = 1 + (next() >> 8) % *count;
            st = t.goTo(r);
            Result<bool> locked = st.ok() ? t.lockRecord() : Result<bool>(*st.failure());
            if (!locked.ok()) return 4;
            if (!*locked) continue;
            if (r > *count / 2) st = t.fieldPut("ID", Value(static_cast<int>(2 * ((next() >> 8) % *count) + 1)));
        }
        if (st.ok()) st = t.fieldPut("ZAHL", Value(static_cast<int>((next() >> 8) % 100000)));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlockAll();
        if (!st.ok()) {
            fprintf(stderr, "%s\n", qPrintable(st.message()));
            return 5;
        }
        // Stop once the parent closes our input (checked without blocking).
        if (n % 16 == 0) {
            fd_set in;
            FD_ZERO(&in);
            FD_SET(0, &in);
            timeval none{0, 0};
            char c;
            if (select(1, &in, nullptr, nullptr, &none) > 0 && read(0, &c, 1) <= 0) return 0;
        }
    }
}

// Holds the table open shared until its standard input closes.
int childHoldOpen(const QString& path) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return 2;
    printf("offen\n");
    fflush(stdout);
    char c;
    while (fread(&c, 1, 1, stdin) == 1) {}
    return 0;
}

// --- Kills at any write of an append or an update -----------------------------------------

constexpr int kSharers = 8;  // appenders besides the one that is killed
constexpr int kRowsPerSharer = 25;
constexpr int kVictim = 9;
constexpr int kVictimArmsAfter = 5;  // operations committed before its kill points count

Structure shareStructure() {
    return {{"ID", 'C', 10, 0}, {"WHO", 'N', 2, 0}, {"SEQ", 'N', 8, 0}, {"TEXT", 'M', 10, 0}, {"NOTE", 'C', 100, 0}};
}

// The shared appenders' table at `file`, empty, with the tags `orders` (name and key each).
::testing::AssertionResult createShareTable(const QString& file,
                                            std::initializer_list<std::pair<const char*, const char*>> orders) {
    if (const Status made = Table::create(file, shareStructure()); !made.ok())
        return ::testing::AssertionFailure() << made.message().toStdString();
    OpenOptions o;
    o.shared = false;
    auto t = Table::open(file, o);
    if (!t.ok()) return ::testing::AssertionFailure() << t.message().toStdString();
    for (const auto& [name, key] : orders)
        if (const Status st = (*t)->createOrder({name, key, "", false, false}); !st.ok())
            return ::testing::AssertionFailure() << name << ": " << st.message().toStdString();
    return ::testing::AssertionSuccess();
}

QString shareId(int worker, int seq) { return QStringLiteral("%1-%2").arg(worker).arg(seq, 6, 10, QLatin1Char('0')); }

int fail(const Status& st, int rc) {
    fprintf(stderr, "%s\n", qPrintable(st.message()));
    return rc;
}

Status appendRow(Table& t, int worker, int seq) {
    Status st = t.append();
    if (st.ok()) st = t.fieldPut("ID", Value(shareId(worker, seq)));
    if (st.ok()) st = t.fieldPut("WHO", Value(worker));
    if (st.ok()) st = t.fieldPut("SEQ", Value(seq));
    if (st.ok())
        st = t.fieldPut("TEXT",
                        Value(QStringLiteral("Zeile %1 von %2").arg(QString::number(seq), QString::number(worker))));
    // Long keys that differ early: a leaf holds a few, so that most inserts split pages.
    const QString note = QString::number((seq * 7919 + worker * 104729) % 100003).rightJustified(6, u'0');
    if (st.ok()) st = t.fieldPut("NOTE", Value(note + QString(90, QChar(u'a' + seq % 26))));
    if (st.ok()) st = t.commit();
    if (st.ok()) st = t.unlockAll();
    return st;
}

int childShareAppend(const QString& path, int worker) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return fail(opened.status(), 2);
    for (int seq = 1; seq <= kRowsPerSharer; ++seq)
        if (Status st = appendRow(**opened, worker, seq); !st.ok()) return fail(st, 3);
    return 0;
}

// Appends rows and, every fourth operation, moves the SEQ of one of its earlier rows (the key
// of the second tag); reports each once committed: "A id" or "U id seq", an update also before
// it begins ("W id seq"); opens the table exclusive when KV_XDBF_EXCLUSIVE says so. Dies at the kill
// point given in KV_XDBF_KILL_AT, counted from its kVictimArmsAfter-th operation on.
int childShareVictim(const QString& path, int worker) {
    OpenOptions o;
    o.shared = !qEnvironmentVariableIntValue("KV_XDBF_EXCLUSIVE");
    Result<std::unique_ptr<Table>> opened = Table::open(path, o);
    if (!opened.ok()) return fail(opened.status(), 2);
    Table& t = **opened;
    if (Status st = t.setOrder("ID"); !st.ok()) return fail(st, 3);
    int appended = 0;
    for (int op = 1; op <= 400; ++op) {
        if (op % 4 == 0) {
            const QString id = shareId(worker, appended - 1);
            Result<bool> hit = t.seek(Value(id));
            if (!hit.ok() || !*hit)
                return fail(hit.ok() ? Status::failure(id + QStringLiteral(" fehlt")) : hit.status(), 4);
            Result<bool> locked = t.lockRecord();
            if (!locked.ok() || !*locked)
                return fail(locked.ok() ? Status::failure(QStringLiteral("gesperrt")) : locked.status(), 5);
            const int seq = static_cast<int>(t.fieldGet("SEQ")->numberValue()) + 100000;
            printf("W %s %d\n", qPrintable(id), seq);  // from here on the row may hold either value
            fflush(stdout);
            Status st = t.fieldPut("SEQ", Value(seq));
            if (st.ok()) st = t.commit();
            if (st.ok()) st = t.unlockAll();
            if (!st.ok()) return fail(st, 6);
            printf("U %s %d\n", qPrintable(id), seq);
        } else {
            if (Status st = appendRow(t, worker, ++appended); !st.ok()) return fail(st, 7);
            printf("A %s\n", qPrintable(shareId(worker, appended)));
        }
        fflush(stdout);
        if (op == kVictimArmsAfter)
            kill_points::arm(qEnvironmentVariableIntValue("KV_XDBF_KILL_AT"),
                             qEnvironmentVariableIntValue("KV_XDBF_KILL_PAGES"));
    }
    return 0;
}

// --- Tags rebuilt, replaced and removed by another process -----------------------------------

// The walk table: ID i, ZAHL i * 7919 % kWalkRows; tags ID and Z (ZAHL, then ID), whose keys the
// child rebuilds alike over and over.
constexpr int kWalkRows = 3000;
const OrderDefinition kIdTag{"ID", "ID", "", false, false};
const OrderDefinition kZahlTag{"Z", "STR(ZAHL,10)+STR(ID,8)", "", false, false};

bool inputClosed() {
    fd_set in;
    FD_ZERO(&in);
    FD_SET(0, &in);
    timeval none{0, 0};
    char c;
    return select(1, &in, nullptr, nullptr, &none) > 0 && read(0, &c, 1) <= 0;
}

// Rebuilds the tags as the result table's open does, and every third time reindexes, until its
// standard input closes; prints "R" after each round.
int childRebuild(const QString& path) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return fail(opened.status(), 2);
    Table& t = **opened;
    for (int n = 0;; ++n) {
        Status st = n % 3 == 2 ? t.reindex() : t.createOrder(kZahlTag);
        if (st.ok() && n % 3 != 2) st = t.createOrder(kIdTag);
        if (!st.ok()) return fail(st, 3);
        printf("R\n");
        fflush(stdout);
        if (inputClosed()) return 0;
    }
}

// One change of the tags, alone with the table, killed at the kill point KV_XDBF_KILL_AT:
// "alike" rebuilds Z as it is, "other" replaces it by another key, "new" adds a tag, "delete"
// removes Z, "reindex" rebuilds every tag. Prints "fertig" when it got through.
int childTagChange(const QString& path) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return fail(opened.status(), 2);
    Table& t = **opened;
    const QByteArray op = qgetenv("KV_XDBF_OP");
    kill_points::arm(qEnvironmentVariableIntValue("KV_XDBF_KILL_AT"));
    Status st;
    if (op == "alike")
        st = t.createOrder(kZahlTag);
    else if (op == "other")
        st = t.createOrder({"Z", "STR(ZAHL,10)", "", false, true});
    else if (op == "new")
        st = t.createOrder({"ZID", "STR(ID,8)+STR(ZAHL,10)", "", false, false});
    else if (op == "delete")
        st = t.deleteOrder("Z");
    else if (op == "reindex")
        st = t.reindex();
    if (st.ok()) st = t.commit();
    kill_points::arm(0);
    if (!st.ok()) return fail(st, 3);
    printf("fertig\n");
    return 0;
}

// Commits kRowsPerSharer rows, appends one more and gives it values without committing it,
// prints "angehängt" and waits to be killed.
int childAppendAndHold(const QString& path, int worker) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return fail(opened.status(), 2);
    Table& t = **opened;
    for (int seq = 1; seq <= kRowsPerSharer; ++seq)
        if (Status st = appendRow(t, worker, seq); !st.ok()) return fail(st, 3);
    Status st = t.append();
    if (st.ok()) st = t.fieldPut("ID", Value(shareId(worker, 0)));
    if (!st.ok()) return fail(st, 4);
    printf("angehängt\n");
    fflush(stdout);
    char c;
    while (fread(&c, 1, 1, stdin) == 1) {}
    return 0;
}

// Opens the table (which repairs a count its file cannot hold), killed at the kill point
// KV_XDBF_KILL_AT; prints "fertig" when it got through.
int childOpenAndRepair(const QString& path) {
    kill_points::arm(qEnvironmentVariableIntValue("KV_XDBF_KILL_AT"));
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    kill_points::arm(0);
    if (!opened.ok()) return fail(opened.status(), 2);
    printf("fertig\n");
    return 0;
}

// Appends one row (its work area then owns a slot of the writers' journal), then dies in its
// next append after naming the new record in the journal and before writing it: the file
// holds one record fewer than the journal says.
int childDieBeforeNewRecord(const QString& path, int worker) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) return fail(opened.status(), 2);
    Table& t = **opened;
    if (Status st = appendRow(t, worker, 1); !st.ok()) return fail(st, 3);
    kill_points::arm(2);  // the journal's word, then the new record
    Status st = t.append();
    kill_points::arm(0);
    return fail(st.ok() ? Status::failure(QStringLiteral("nicht abgebrochen")) : st, 4);
}

// PACK of the table, alone with it, killed at the kill point KV_XDBF_KILL_AT (renames and
// unlinks counted too); prints "fertig" when it got through.
int childPack(const QString& path) {
    OpenOptions alone;
    alone.shared = false;
    Result<std::unique_ptr<Table>> opened = Table::open(path, alone);
    if (!opened.ok()) return fail(opened.status(), 2);
    kill_points::arm(qEnvironmentVariableIntValue("KV_XDBF_KILL_AT"), false, true);
    Status st = (*opened)->pack();
    kill_points::arm(0);
    if (!st.ok()) return fail(st, 3);
    printf("fertig\n");
    return 0;
}

KV_TEST_CHILD_ENTRY(TableChild) {
    const QByteArray role = qgetenv("KV_XDBF_CHILD");
    if (role.isEmpty()) return 2;
    const QString path = QString::fromLocal8Bit(qgetenv("KV_XDBF_TABLE"));
    int rc = 1;
    if (role == "count")
        rc = childAppendAndCount(path, qEnvironmentVariableIntValue("KV_XDBF_WORKER"));
    else if (role == "kill")
        rc = childAppendUntilKilled(path);
    else if (role == "hold")
        rc = childHoldOpen(path);
    else if (role == "churn")
        rc = childChurn(path);
    else if (role == "share")
        rc = childShareAppend(path, qEnvironmentVariableIntValue("KV_XDBF_WORKER"));
    else if (role == "victim")
        rc = childShareVictim(path, qEnvironmentVariableIntValue("KV_XDBF_WORKER"));
    else if (role == "rebuild")
        rc = childRebuild(path);
    else if (role == "tags")
        rc = childTagChange(path);
    else if (role == "repair")
        rc = childOpenAndRepair(path);
    else if (role == "pack")
        rc = childPack(path);
    else if (role == "hold-append")
        rc = childAppendAndHold(path, qEnvironmentVariableIntValue("KV_XDBF_WORKER"));
    else if (role == "die-before-record")
        rc = childDieBeforeNewRecord(path, qEnvironmentVariableIntValue("KV_XDBF_WORKER"));
    fflush(stdout);
    std::_Exit(rc);  // no test report: the parent reads only what we printed
}

// --- The parent ----------------------------------------------------------------------------

std::unique_ptr<QProcess> startChild(const QString& role, const QString& path, int worker, long killAt = 0,
                                     bool killInPages = false, bool exclusive = false, const QString& op = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_XDBF_CHILD", role);
    env.insert("KV_XDBF_TABLE", path);
    env.insert("KV_XDBF_WORKER", QString::number(worker));
    env.insert("KV_XDBF_KILL_AT", QString::number(killAt));
    env.insert("KV_XDBF_KILL_PAGES", killInPages ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert("KV_XDBF_EXCLUSIVE", exclusive ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert("KV_XDBF_OP", op);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("TableChild"));
    return p;
}

// Waits until a "hold" child has the table open; false when it ends or stays silent first.
bool holding(QProcess& child) {
    QByteArray out;
    while (!out.contains("offen\n")) {
        if (!child.waitForReadyRead(30000)) return false;
        out += child.readAllStandardOutput();
    }
    return true;
}

class TableProcessTest : public ::testing::Test {
protected:
    QString path() const { return testing_env::scratchDir() + QStringLiteral("/gemeinsam.dbf"); }
};

TEST_F(TableProcessTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTable) {
    ASSERT_TRUE(Table::create(path(), structure()).ok());
    auto child = startChild("hold", path(), 0);
    ASSERT_TRUE(holding(*child)) << child->readAllStandardError().toStdString();
    OpenOptions exclusive;
    exclusive.shared = false;
    Result<std::unique_ptr<Table>> refused = Table::open(path(), exclusive);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(Table::create(path(), structure()).ok());  // nor may it be replaced
    EXPECT_TRUE(Table::open(path()).ok());                  // a shared open may
    child->closeWriteChannel();
    ASSERT_TRUE(child->waitForFinished(30000));
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_TRUE(Table::open(path(), exclusive).ok());
}

// A hold is what a step takes before it deletes or replaces a table's files: refused while
// another process has the table open, and while it lasts (taken, or handed over by an
// exclusive work area that closed) no other process opens the table.
TEST_F(TableProcessTest, AHoldIsRefusedWhileAnotherProcessHasTheTableAndKeepsOthersOut) {
    ASSERT_TRUE(Table::create(path(), structure()).ok());
    {
        auto child = startChild("hold", path(), 0);
        ASSERT_TRUE(holding(*child)) << child->readAllStandardError().toStdString();
        Result<TableHold> refused = TableHold::take(path());
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.message().contains(QStringLiteral("von einem anderen Benutzer")))
            << qPrintable(refused.message());
        child->closeWriteChannel();
        ASSERT_TRUE(child->waitForFinished(30000));
        EXPECT_EQ(child->exitCode(), 0);
    }
    const auto childCannotOpen = [&] {
        auto child = startChild("hold", path(), 0);
        EXPECT_TRUE(child->waitForFinished(30000));
        return child->exitCode() == 2;  // childHoldOpen: the open failed
    };
    {
        Result<TableHold> hold = TableHold::take(path());
        ASSERT_TRUE(hold.ok()) << qPrintable(hold.message());
        EXPECT_TRUE(hold->held());
        EXPECT_TRUE(childCannotOpen());
        EXPECT_FALSE(Table::open(path()).ok());  // nor a work area of this process
    }
    {
        OpenOptions exclusive;
        exclusive.shared = false;
        Result<std::unique_ptr<Table>> t = Table::open(path(), exclusive);
        ASSERT_TRUE(t.ok()) << qPrintable(t.message());
        Result<TableHold> kept = TableHold::handOver(**t);
        ASSERT_TRUE(kept.ok()) << qPrintable(kept.message());
        ASSERT_TRUE((*t)->close().ok());
        EXPECT_TRUE(childCannotOpen());
    }
    EXPECT_TRUE(Table::open(path()).ok());                          // released with the hold
    EXPECT_FALSE(TableHold::handOver(**Table::open(path())).ok());  // a shared work area has no hold to give
    Result<TableHold> none = TableHold::take(testing_env::scratchDir() + QStringLiteral("/fehlt.dbf"));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->held());
}

TEST_F(TableProcessTest, FourWritersLoseNothing) {
    ASSERT_TRUE(Table::create(path(), structure()).ok());
    {
        OpenOptions o;
        o.shared = false;
        auto t = Table::open(path(), o);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->append().ok());  // the counter record
        ASSERT_TRUE((*t)->fieldPut("ZAHL", Value(0)).ok());
        ASSERT_TRUE((*t)->createOrder({"ID", "ID", "", false, false}).ok());
    }
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 1; w <= kWorkers; ++w) children.push_back(startChild("count", path(), w));
    for (auto& c : children) {
        ASSERT_TRUE(c->waitForFinished(90000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
    }
    auto t = Table::open(path());
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    Table& table = **t;
    EXPECT_EQ(*table.recCount(), 1u + kWorkers * kRowsPerWorker);
    ASSERT_TRUE(table.goTo(1).ok());
    EXPECT_EQ(table.fieldGet("ZAHL")->numberValue(), kWorkers * kRowsPerWorker);
    std::set<int> ids;
    ASSERT_TRUE(table.goTo(2).ok());
    while (!table.eof()) {
        const int id = static_cast<int>(table.fieldGet("ID")->numberValue());
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_EQ(
            table.fieldGet("TEXT")->textValue(),
            QStringLiteral("Zeile %1 von Prozess %2").arg(QString::number(id % 1000), QString::number(id / 1000)));
        ASSERT_TRUE(table.skip(1).ok());
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kWorkers * kRowsPerWorker));
    ASSERT_TRUE(table.setOrder("ID").ok());
    for (int w = 1; w <= kWorkers; ++w)
        for (int i = 0; i < kRowsPerWorker; ++i) EXPECT_TRUE(*table.seek(Value(w * 1000 + i))) << w * 1000 + i;
    const Status check = table.verifyIndexes();
    EXPECT_TRUE(check.ok()) << check.message().toStdString();
}

// Shared readers seek without the index lock while another process splits and merges pages
// of the same index file: every key that does not change is found, on its record, and a walk
// by the tag stays in order.
TEST_F(TableProcessTest, UnlockedReadersFindEveryKeyWhileAnotherProcessWrites) {
    constexpr int kRows = 3000;
    ASSERT_TRUE(Table::create(path(), structure()).ok());
    {
        OpenOptions o;
        o.shared = false;
        auto t = Table::open(path(), o);
        ASSERT_TRUE(t.ok());
        // Records 1..kRows hold the even ids 2..2*kRows, which stay; the others odd ids.
        for (int i = 1; i <= 2 * kRows; ++i) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("ID", Value(i <= kRows ? 2 * i : 2 * (i - kRows) - 1)).ok());
            ASSERT_TRUE((*t)->fieldPut("ZAHL", Value(i * 7 % 1000)).ok());
        }
        ASSERT_TRUE((*t)->createOrder({"ID", "ID", "", false, false}).ok());
        ASSERT_TRUE((*t)->createOrder({"ZAHL", "ZAHL", "", false, false}).ok());
        ASSERT_TRUE((*t)->commit().ok());
    }
    auto child = startChild("churn", path(), 0);
    QByteArray out;
    while (!out.contains("los\n")) {
        ASSERT_TRUE(child->waitForReadyRead(30000)) << child->readAllStandardError().toStdString();
        out += child->readAllStandardOutput();
    }
    for (bool readOnly : {true, false}) {
        OpenOptions o;
        o.readOnly = readOnly;
        auto opened = Table::open(path(), o);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        ASSERT_TRUE(t.setOrder("ID").ok());
        for (int i = 0; i < 60000; ++i) {
            const int id = 2 * (1 + (i * 7919) % kRows);
            Result<bool> hit = t.seek(Value(id));
            ASSERT_TRUE(hit.ok()) << hit.message().toStdString();
            ASSERT_TRUE(*hit) << id;
            ASSERT_EQ(t.fieldGet("ID")->numberValue(), id);
        }
        // A walk by the tag whose keys the writer moves: never an error; entries moved while
        // the walk passes them may be met twice or not at all.
        ASSERT_TRUE(t.setOrder("ZAHL").ok());
        ASSERT_TRUE(t.goTop().ok());
        int seen = 0;
        while (!t.eof()) {
            ASSERT_TRUE(t.skip(1).ok());
            ++seen;
        }
        EXPECT_GT(seen, kRows);
    }
    child->closeWriteChannel();
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    auto t = Table::open(path());
    ASSERT_TRUE(t.ok());
    const Status check = (*t)->verifyIndexes();
    EXPECT_TRUE(check.ok()) << check.message().toStdString();
}

TEST_F(TableProcessTest, KilledWriterLeavesEveryCommittedRow) {
    ASSERT_TRUE(Table::create(path(), structure()).ok());
    auto child = startChild("kill", path(), 0);
    ASSERT_TRUE(child->waitForStarted());
    // The ids the child reports after each commit; the test runner's own lines are no numbers.
    QByteArray out;
    std::set<int> reported;
    auto parse = [&] {
        reported.clear();
        for (const QByteArray& line : out.split('\n')) {
            bool number = false;
            const int id = line.trimmed().toInt(&number);
            if (number) reported.insert(id);
        }
    };
    while (reported.size() < 40) {
        ASSERT_TRUE(child->waitForReadyRead(30000)) << child->readAllStandardError().toStdString();
        out += child->readAllStandardOutput();
        parse();
    }
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(30000));
    out += child->readAllStandardOutput();
    parse();

    // The killed process's locks are gone: even an exclusive open succeeds.
    OpenOptions o;
    o.shared = false;
    auto t = Table::open(path(), o);
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    Table& table = **t;
    std::set<int> present;
    ASSERT_TRUE(table.goTop().ok());
    while (!table.eof()) {
        const int id = static_cast<int>(table.fieldGet("ID")->numberValue());
        if (id != 0) {
            present.insert(id);
            Result<Value> memo = table.fieldGet("TEXT");
            ASSERT_TRUE(memo.ok()) << memo.message().toStdString();
            if (reported.count(id)) {
                EXPECT_EQ(memo->textValue(), QStringLiteral("Memo %1").arg(id));
            }
        }
        ASSERT_TRUE(table.skip(1).ok());
    }
    for (int id : reported) EXPECT_TRUE(present.count(id)) << "row " << id << " lost";
    ASSERT_TRUE(table.append().ok());
    ASSERT_TRUE(table.fieldPut("ID", Value(-1)).ok());
    ASSERT_TRUE(table.commit().ok());
}

// Where the ninth process of a round dies, one run each: at kill point 1 + (run * stride) % runs
// (stride prime to runs: each point once, in a scattered order, so that a round that stops
// early has still seen different kinds of points).
struct KillSchedule {
    int runs;
    long stride;
    bool pagesOnly;  // count only the index pages written (each kill cuts a write of pages off)
    bool longKeys;   // a third tag, on NOTE: most inserts split pages
    bool alone;      // the victim alone, with the table open exclusive
};

// Nine processes append to one table with two tags (ID, and STR(WHO,2)+STR(SEQ,8)), each
// append committed; the ninth, which also moves keys of its own rows, dies at a write of its
// append and commit path, a different one each run. Every other run opens the table while the
// eight are still at work (the open mends the index under their feet); at the end a fresh
// open, shared or exclusive by turns, finds every record in every tag once, every committed
// row with its last committed values, and nothing else.
void killRounds(const KillSchedule& k) {
    for (int run = 0; run < k.runs; ++run) {
        const long killAt = 1 + (run * k.stride) % k.runs;
        SCOPED_TRACE(::testing::Message() << "run " << run << ", kill point " << killAt);
        const QString dir = testing_env::freshDir(QStringLiteral("lauf%1").arg(run));
        const QString file = dir + QStringLiteral("/anteile.dbf");
        if (k.longKeys) {
            ASSERT_TRUE(createShareTable(file, {{"ID", "ID"}, {"WS", "STR(WHO,2)+STR(SEQ,8)"}, {"NOTE", "NOTE"}}));
        } else {
            ASSERT_TRUE(createShareTable(file, {{"ID", "ID"}, {"WS", "STR(WHO,2)+STR(SEQ,8)"}}));
        }
        std::vector<std::unique_ptr<QProcess>> sharers;
        for (int w = 1; w <= kSharers && !k.alone; ++w) sharers.push_back(startChild("share", file, w));
        auto victim = startChild("victim", file, kVictim, killAt, k.pagesOnly, k.alone);
        ASSERT_TRUE(victim->waitForFinished(60000));
        ASSERT_EQ(victim->exitStatus(), QProcess::CrashExit) << victim->readAllStandardError().toStdString();
        std::map<QString, int> committed;  // id -> SEQ as last committed
        std::map<QString, int> begun;      // an update the kill may have cut off: id -> its SEQ
        for (const QByteArray& line : victim->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            const QString id = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
            if (parts.size() == 2 && parts[0] == "A") committed[id] = parts[1].mid(2).toInt();
            if (parts.size() == 3 && parts[0] == "W") begun[id] = parts[2].toInt();
            if (parts.size() == 3 && parts[0] == "U") {
                committed[id] = parts[2].toInt();
                begun.erase(id);
            }
        }
        ASSERT_GE(committed.size(), std::size_t(kVictimArmsAfter) - 1);
        std::unique_ptr<Table> during;
        if (run % 2 == 0) {
            auto t = Table::open(file);
            ASSERT_TRUE(t.ok()) << t.message().toStdString();
            during = std::move(t).value();
        }
        for (auto& c : sharers) {
            ASSERT_TRUE(c->waitForFinished(60000));
            EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
        }
        for (int w = 1; w <= kSharers && !k.alone; ++w)
            for (int seq = 1; seq <= kRowsPerSharer; ++seq) committed[shareId(w, seq)] = seq;
        if (during) {
            const Status check = during->verifyIndexes();
            EXPECT_TRUE(check.ok()) << check.message().toStdString();
            during.reset();
        }
        OpenOptions o;
        o.shared = run % 4 < 2;
        auto opened = Table::open(file, o);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        const Status check = t.verifyIndexes();
        EXPECT_TRUE(check.ok()) << check.message().toStdString();
        std::map<QString, int> present;
        ASSERT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            const QString id = t.fieldGet("ID")->textValue().trimmed();
            if (!id.isEmpty()) {
                EXPECT_TRUE(present.emplace(id, int(t.fieldGet("SEQ")->numberValue())).second) << id.toStdString();
            }
            ASSERT_TRUE(t.skip().ok());
        }
        for (const auto& [id, seq] : committed) {
            ASSERT_TRUE(present.count(id)) << "row " << id.toStdString() << " lost";
            if (begun.count(id) && present[id] == begun[id]) continue;  // cut off after its record was written
            EXPECT_EQ(present[id], seq) << id.toStdString();
        }
        ASSERT_TRUE(t.setOrder("ID").ok());
        for (const auto& [id, seq] : present) {
            Result<bool> hit = t.seek(Value(id));
            ASSERT_TRUE(hit.ok()) << hit.message().toStdString();
            EXPECT_TRUE(*hit) << id.toStdString();
        }
    }
}

// Kills at each of the 64 points after the victim arms: more than one round of three appends
// and an update (about 16 points an append, 9 an update).
TEST_F(TableProcessTest, KilledAtAnyWriteOfItsCommitsLeavesEveryRecordInEveryTag) {
    killRounds({64, 37, false, false, false});
}

// Kills only while index pages go out, with a tag whose pages split at most inserts: the next
// writer, or the next open, finds the change counter odd and rebuilds the trees in place.
TEST_F(TableProcessTest, KilledWhileIndexPagesGoOutTheTreesAreRebuilt) { killRounds({40, 17, true, true, false}); }

// The victim alone with the table open exclusive: its changes since the last commit may be in
// the table and not in the tags or the reverse, and the next open rebuilds the trees.
TEST_F(TableProcessTest, KilledWhileAloneWithTheTableTheNextOpenRebuildsTheTrees) {
    killRounds({24, 7, false, true, true});
}

// A writer dies after naming the record it appends and before writing it; another work area,
// open since before, appends the next record under that very number and commits it. Whoever
// opens the table next mends what the dead writer left, and the row committed under the number
// stays as it was committed.
TEST_F(TableProcessTest, ARecordCommittedUnderTheNumberADeadWriterNamedIsKept) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/anteile.dbf");
    ASSERT_TRUE(createShareTable(file, {{"ID", "ID"}}));
    auto opened = Table::open(file);
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    Table& t = **opened;
    ASSERT_TRUE(appendRow(t, 1, 1).ok());
    auto victim = startChild("die-before-record", file, kVictim);
    ASSERT_TRUE(victim->waitForFinished(60000));
    ASSERT_EQ(victim->exitStatus(), QProcess::CrashExit) << victim->readAllStandardError().toStdString();
    ASSERT_EQ(*t.recCount(), 2u);  // the dead writer's new record never reached the file

    const Status st = appendRow(t, 1, 2);
    ASSERT_TRUE(st.ok()) << st.message().toStdString();
    EXPECT_EQ(t.recNo(), 3u);

    auto next = Table::open(file);
    ASSERT_TRUE(next.ok()) << next.message().toStdString();
    Table& again = **next;
    ASSERT_TRUE(again.goTo(3).ok());
    EXPECT_FALSE(again.deleted());
    EXPECT_EQ(again.fieldGet("ID")->textValue().trimmed(), shareId(1, 2));
    ASSERT_TRUE(again.setOrder("ID").ok());
    for (const QString& id : {shareId(1, 1), shareId(kVictim, 1), shareId(1, 2)}) {
        Result<bool> hit = again.seek(Value(id));
        ASSERT_TRUE(hit.ok()) << hit.message().toStdString();
        EXPECT_TRUE(*hit) << id.toStdString();
    }
    const Status check = again.verifyIndexes();
    EXPECT_TRUE(check.ok()) << check.message().toStdString();
}

// The walk table of the rebuild cases, in `file`.
void makeWalkTable(const QString& file, int rows) {
    ASSERT_TRUE(Table::create(file, structure()).ok());
    OpenOptions o;
    o.shared = false;
    auto t = Table::open(file, o);
    ASSERT_TRUE(t.ok());
    for (int i = 1; i <= rows; ++i) {
        ASSERT_TRUE((*t)->append().ok());
        ASSERT_TRUE((*t)->fieldPut("ID", Value(i)).ok());
        ASSERT_TRUE((*t)->fieldPut("ZAHL", Value(i * 7919 % rows)).ok());
    }
    ASSERT_TRUE((*t)->createOrder(kIdTag).ok());
    ASSERT_TRUE((*t)->createOrder(kZahlTag).ok());
    ASSERT_TRUE((*t)->commit().ok());
}

// Walks `t` by `tag` from the top: every record once, in key order; answers how many.
// `between` runs every 250 steps.
int walkInOrder(Table& t, const QString& tag, const std::function<void()>& between = {}) {
    EXPECT_TRUE(t.setOrder(tag).ok());
    EXPECT_TRUE(t.goTop().ok());
    std::set<int> seen;
    std::pair<int, int> last{-1, -1};
    int steps = 0;
    for (Result<std::uint32_t> count = t.recCount(); !t.eof() && steps <= 2 * int(*count); ++steps) {
        const int id = static_cast<int>(t.fieldGet("ID")->numberValue());
        const std::pair<int, int> key =
            tag == QLatin1String("ID") ? std::pair{id, id} : std::pair{int(t.fieldGet("ZAHL")->numberValue()), id};
        EXPECT_LT(last, key);
        last = key;
        EXPECT_TRUE(seen.insert(id).second) << id;
        if (between && steps % 250 == 249) between();
        const Status st = t.skip(1);
        EXPECT_TRUE(st.ok()) << st.message().toStdString();
        if (!st.ok()) break;
    }
    return steps;
}

// Another process rebuilds both tags over and over, as every open of a result table does, and
// reindexes: a walk here by either tag meets every record once, in key order, and every seek
// finds its record, in the shared and the read-only open alike.
TEST_F(TableProcessTest, TagsRebuiltByAnotherProcessLeaveWalksAndSeeksRight) {
    makeWalkTable(path(), kWalkRows);
    auto child = startChild("rebuild", path(), 0);
    ASSERT_TRUE(child->waitForStarted());
    // Until the child reports another round of rebuilds, so that each walk and each run of seeks
    // meets many of them.
    QByteArray out;
    auto nextRound = [&] {
        const qsizetype rounds = out.count('R');
        while (out.count('R') == rounds && child->state() == QProcess::Running) {
            child->waitForReadyRead(1000);
            out += child->readAllStandardOutput();
        }
    };
    nextRound();
    for (bool readOnly : {false, true}) {
        OpenOptions o;
        o.readOnly = readOnly;
        auto opened = Table::open(path(), o);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        for (const char* tag : {"Z", "ID"})
            EXPECT_EQ(walkInOrder(t, QString::fromLatin1(tag), nextRound), kWalkRows) << tag;
        ASSERT_TRUE(t.setOrder("ID").ok());
        for (int i = 0; i < 100; ++i) {
            if (i % 10 == 0) nextRound();
            const int id = 1 + i * 29;
            Result<bool> hit = t.seek(Value(id));
            ASSERT_TRUE(hit.ok()) << hit.message().toStdString();
            EXPECT_TRUE(*hit) << id;
            EXPECT_EQ(t.fieldGet("ZAHL")->numberValue(), id * 7919 % kWalkRows);
        }
    }
    ASSERT_EQ(child->state(), QProcess::Running) << child->readAllStandardError().toStdString();
    child->closeWriteChannel();
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    auto t = Table::open(path());
    ASSERT_TRUE(t.ok());
    const Status check = (*t)->verifyIndexes();
    EXPECT_TRUE(check.ok()) << check.message().toStdString();
}

// A process alone with the table changes its tags and dies at each write in turn (from the
// first on, until one run gets through): the next open finds every tag that was not being
// removed, the one being replaced with its old key or its new one, each whole and right.
struct TagChangeCase {
    const char* op;
    QStringList tagsAfter;   // the tags a run that got through leaves
    QStringList tagsAlways;  // the tags every kill leaves
};

class TableTagKillTest : public TableProcessTest, public ::testing::WithParamInterface<TagChangeCase> {};

TEST_P(TableTagKillTest, AKillAtAnyWriteLosesNoTagAndLeavesEveryTagRight) {
    const TagChangeCase& c = GetParam();
    constexpr int kRows = 400;
    const QString model = testing_env::freshDir(QStringLiteral("vorlage")) + QStringLiteral("/tags.dbf");
    makeWalkTable(model, kRows);
    const QString base = model.left(model.size() - 3);
    int killed = 0;
    bool through = false;
    for (long killAt = 1; killAt <= 400 && !through; ++killAt) {
        SCOPED_TRACE(::testing::Message() << c.op << ", kill point " << killAt);
        const QString dir = testing_env::freshDir(QStringLiteral("lauf%1").arg(killAt));
        const QString file = dir + QStringLiteral("/tags.dbf");
        for (const char* ext : {"dbf", "fpt", "cdx"})
            ASSERT_TRUE(QFile::copy(base + QLatin1String(ext), dir + QStringLiteral("/tags.") + QLatin1String(ext)));
        auto child = startChild("tags", file, 0, killAt, false, false, QString::fromLatin1(c.op));
        ASSERT_TRUE(child->waitForFinished(60000));
        through = child->exitStatus() == QProcess::NormalExit;
        if (through) {
            ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        } else
            ++killed;
        auto opened = Table::open(file);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        const Status check = t.verifyIndexes();
        EXPECT_TRUE(check.ok()) << check.message().toStdString();
        const QStringList names = t.orderNames();
        for (const QString& tag : through ? c.tagsAfter : c.tagsAlways)
            EXPECT_TRUE(names.contains(tag)) << tag.toStdString();
        if (through) {
            EXPECT_EQ(names, c.tagsAfter);
        }
        for (const QString& tag : names) {
            ASSERT_TRUE(t.setOrder(tag).ok());
            ASSERT_TRUE(t.goTop().ok());
            int n = 0;
            for (; !t.eof() && n <= kRows; ++n) ASSERT_TRUE(t.skip(1).ok());
            EXPECT_EQ(n, kRows) << tag.toStdString();
        }
    }
    EXPECT_TRUE(through) << "no run got through";
    EXPECT_GT(killed, 3);
}

INSTANTIATE_TEST_SUITE_P(Changes, TableTagKillTest,
                         ::testing::Values(TagChangeCase{"alike", {"ID", "Z"}, {"ID", "Z"}},
                                           TagChangeCase{"other", {"ID", "Z"}, {"ID", "Z"}},
                                           TagChangeCase{"new", {"ID", "Z", "ZID"}, {"ID", "Z"}},
                                           TagChangeCase{"delete", {"ID"}, {"ID"}},
                                           TagChangeCase{"reindex", {"ID", "Z"}, {"ID", "Z"}}),
                         [](const ::testing::TestParamInfo<TagChangeCase>& info) {
                             return std::string(info.param.op);
                         });

// A process alone with the table packs it and dies at each write, rename or unlink in turn
// (from the first on, until one run gets through): the next open finds the old records, the
// deleted ones still marked, or only the remaining ones, never a record twice, and its tags
// agree with the records.
TEST_F(TableProcessTest, AKillAtAnyStepOfAPackLeavesEveryRecordOnce) {
    constexpr int kRows = 24;
    const QString model = testing_env::freshDir(QStringLiteral("vorlage")) + QStringLiteral("/pack.dbf");
    makeWalkTable(model, kRows);
    {
        OpenOptions alone;
        alone.shared = false;
        auto t = Table::open(model, alone);
        ASSERT_TRUE(t.ok());
        for (int r = 1; r <= kRows; r += 2) {
            ASSERT_TRUE((*t)->goTo(r).ok());
            ASSERT_TRUE((*t)->deleteRecord().ok());
        }
        ASSERT_TRUE((*t)->commit().ok());
    }
    const QString base = model.left(model.size() - 3);
    int killed = 0;
    bool through = false;
    for (long killAt = 1; killAt <= 400 && !through; ++killAt) {
        SCOPED_TRACE(::testing::Message() << "kill point " << killAt);
        const QString dir = testing_env::freshDir(QStringLiteral("lauf%1").arg(killAt));
        const QString file = dir + QStringLiteral("/pack.dbf");
        for (const char* ext : {"dbf", "fpt", "cdx"})
            ASSERT_TRUE(QFile::copy(base + QLatin1String(ext), dir + QStringLiteral("/pack.") + QLatin1String(ext)));
        auto child = startChild("pack", file, 0, killAt);
        ASSERT_TRUE(child->waitForFinished(60000));
        through = child->exitStatus() == QProcess::NormalExit;
        if (through) {
            ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        } else
            ++killed;
        auto opened = Table::open(file);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        const Status check = t.verifyIndexes();
        EXPECT_TRUE(check.ok()) << check.message().toStdString();
        const std::uint32_t count = *t.recCount();
        EXPECT_TRUE(count == kRows || count == kRows / 2) << count;
        if (through) EXPECT_EQ(count, std::uint32_t(kRows / 2));
        std::map<int, int> seen;  // id -> how often, deleted ones left out
        ASSERT_TRUE(t.setOrder(0).ok());
        for (std::uint32_t r = 1; r <= count; ++r) {
            ASSERT_TRUE(t.goTo(r).ok());
            const int id = static_cast<int>(t.fieldGet("ID")->numberValue());
            EXPECT_EQ(t.deleted(), id % 2 == 1) << id;
            if (!t.deleted()) ++seen[id];
        }
        EXPECT_EQ(seen.size(), std::size_t(kRows / 2));
        for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
        EXPECT_EQ(walkInOrder(t, QStringLiteral("ID")), int(count));
    }
    EXPECT_TRUE(through) << "no run got through";
    EXPECT_GT(killed, 3);
}

// A table cut short in the middle of its records, opened by a process killed at each write in
// turn (from the first on, until one run gets through): whatever the kill left, the next open
// finds the count of the records the file holds whole and tags without the records that are
// gone, so that none of their keys finds a record.
TEST_F(TableProcessTest, AKillAtAnyWriteOfTheCountRepairLeavesNoEntryOfTheLostRecords) {
    constexpr int kRows = 300, kKept = 120;
    const QString model = testing_env::freshDir(QStringLiteral("vorlage")) + QStringLiteral("/tags.dbf");
    makeWalkTable(model, kRows);
    const QString base = model.left(model.size() - 3);
    {
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(12);
        const int headerLength = static_cast<unsigned char>(head[8]) | (static_cast<unsigned char>(head[9]) << 8);
        const int recordLength = static_cast<unsigned char>(head[10]) | (static_cast<unsigned char>(head[11]) << 8);
        ASSERT_TRUE(f.resize(headerLength + kKept * recordLength + recordLength / 3));
    }
    int killed = 0;
    bool through = false;
    for (long killAt = 1; killAt <= 400 && !through; ++killAt) {
        SCOPED_TRACE(::testing::Message() << "kill point " << killAt);
        const QString dir = testing_env::freshDir(QStringLiteral("lauf%1").arg(killAt));
        const QString file = dir + QStringLiteral("/tags.dbf");
        for (const char* ext : {"dbf", "fpt", "cdx"})
            ASSERT_TRUE(QFile::copy(base + QLatin1String(ext), dir + QStringLiteral("/tags.") + QLatin1String(ext)));
        auto child = startChild("repair", file, 0, killAt);
        ASSERT_TRUE(child->waitForFinished(60000));
        through = child->exitStatus() == QProcess::NormalExit;
        if (through) {
            ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        } else
            ++killed;
        auto opened = Table::open(file);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Table& t = **opened;
        EXPECT_EQ(*t.recCount(), std::uint32_t(kKept));
        const Status check = t.verifyIndexes();
        EXPECT_TRUE(check.ok()) << check.message().toStdString();
        ASSERT_TRUE(t.setOrder("ID").ok());
        for (int id : {kKept + 1, kKept + 2, kRows}) EXPECT_FALSE(*t.seek(Value(id))) << id;
        EXPECT_TRUE(*t.seek(Value(kKept)));
    }
    EXPECT_TRUE(through) << "no run got through";
    EXPECT_GT(killed, 2);
}

// Four processes append and commit while a fifth, having committed its rows, appends one more
// and is killed before it commits it: the next open (while the four are still at work, and once
// more after) marks that record deleted, so that with deleted records hidden every committed
// row is seen once by the table and by each tag, and no blank one.
TEST_F(TableProcessTest, AWriterKilledBetweenItsAppendAndItsCommitLeavesNoRowToCount) {
    constexpr int kAppenders = 4;
    constexpr int kHolder = 9;
    ASSERT_TRUE(createShareTable(path(), {{"ID", "ID"}, {"WS", "STR(WHO,2)+STR(SEQ,8)"}}));
    std::vector<std::unique_ptr<QProcess>> appenders;
    for (int w = 1; w <= kAppenders; ++w) appenders.push_back(startChild("share", path(), w));
    auto holder = startChild("hold-append", path(), kHolder);
    QByteArray out;
    while (!out.contains("angehängt")) {
        ASSERT_TRUE(holder->waitForReadyRead(30000)) << holder->readAllStandardError().toStdString();
        out += holder->readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(holder->processId()), SIGKILL);
    ASSERT_TRUE(holder->waitForFinished(30000));
    {
        auto during = Table::open(path());  // mends under the appenders' feet
        ASSERT_TRUE(during.ok()) << during.message().toStdString();
    }
    for (auto& c : appenders) {
        ASSERT_TRUE(c->waitForFinished(60000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
    }
    auto opened = Table::open(path());
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    Table& t = **opened;
    const Status check = t.verifyIndexes();
    EXPECT_TRUE(check.ok()) << check.message().toStdString();
    std::set<QString> expected;
    for (int w : {1, 2, 3, 4, kHolder})
        for (int seq = 1; seq <= kRowsPerSharer; ++seq) expected.insert(shareId(w, seq));
    int deleted = 0;
    ASSERT_TRUE(t.goTop().ok());
    while (!t.eof()) {
        if (t.deleted()) {
            ++deleted;
            EXPECT_TRUE(t.fieldGet("ID")->textValue().trimmed().isEmpty());
        }
        ASSERT_TRUE(t.skip().ok());
    }
    EXPECT_EQ(deleted, 1);
    Table::setHideDeleted(true);
    for (const QString& order : {QString(), QStringLiteral("ID"), QStringLiteral("WS")}) {
        ASSERT_TRUE(t.setOrder(order).ok());
        std::set<QString> seen;
        ASSERT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            EXPECT_TRUE(seen.insert(t.fieldGet("ID")->textValue().trimmed()).second) << order.toStdString();
            ASSERT_TRUE(t.skip().ok());
        }
        EXPECT_EQ(seen, expected) << order.toStdString();
    }
    Table::setHideDeleted(false);
}

}  // namespace
}  // namespace platform::xbase
