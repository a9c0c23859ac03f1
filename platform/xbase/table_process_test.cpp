// Several processes on one table: appends and updates under record locks lose nothing, and a
// process killed in the middle of appends leaves every record it had committed.
//
// The children are this test binary run again with KV_XDBF_CHILD set and a filter selecting
// TableChild.Run, which does the child's work and prints what it committed.
#include "platform/xbase/table.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <set>
#include <sys/select.h>
#include <unistd.h>

namespace platform::xbase {
namespace {

constexpr int kWorkers = 4;
constexpr int kRowsPerWorker = 60;

Structure structure() { return {{"ID", 'N', 8, 0}, {"WER", 'N', 2, 0}, {"ZAHL", 'N', 10, 0}, {"TEXT", 'M', 10, 0}}; }

// --- The children --------------------------------------------------------------------------

int childAppendAndCount(const QString& path, int worker) {
    Result<std::unique_ptr<Table>> opened = Table::open(path);
    if (!opened.ok()) { fprintf(stderr, "%s\n", qPrintable(opened.message())); return 2; }
    Table& t = **opened;
    for (int i = 0; i < kRowsPerWorker; ++i) {
        const int id = worker * 1000 + i;
        Status st = t.append();
        if (st.ok()) st = t.fieldPut("ID", Value(id));
        if (st.ok()) st = t.fieldPut("WER", Value(worker));
        if (st.ok()) st = t.fieldPut("TEXT", Value(QStringLiteral("Zeile %1 von Prozess %2").arg(i).arg(worker)));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlockAll();
        if (!st.ok()) { fprintf(stderr, "%s\n", qPrintable(st.message())); return 3; }
        // The shared counter in record 1, read and written under its lock.
        for (;;) {
            Result<bool> got = t.lockRecord(1);
            if (!got.ok()) { fprintf(stderr, "%s\n", qPrintable(got.message())); return 4; }
            if (*got) break;
            QThread::usleep(200);
        }
        st = t.goTo(1);
        if (st.ok()) st = t.fieldPut("ZAHL", Value(static_cast<int>(t.fieldGet("ZAHL")->numberValue()) + 1));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlock(1);
        if (!st.ok()) { fprintf(stderr, "%s\n", qPrintable(st.message())); return 5; }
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
            Result<bool> locked = st.ok() ? t.lockRecord() : Result<bool>(st);
            if (!locked.ok()) return 4;
            if (!*locked) continue;
            if (r > *count / 2) st = t.fieldPut("ID", Value(static_cast<int>(2 * ((next() >> 8) % *count) + 1)));
        }
        if (st.ok()) st = t.fieldPut("ZAHL", Value(static_cast<int>((next() >> 8) % 100000)));
        if (st.ok()) st = t.commit();
        if (st.ok()) st = t.unlockAll();
        if (!st.ok()) { fprintf(stderr, "%s\n", qPrintable(st.message())); return 5; }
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
    while (fread(&c, 1, 1, stdin) == 1) {
    }
    return 0;
}

TEST(TableChild, Run) {
    const QByteArray role = qgetenv("KV_XDBF_CHILD");
    if (role.isEmpty()) GTEST_SKIP() << "only run as a child process";
    const QString path = QString::fromLocal8Bit(qgetenv("KV_XDBF_TABLE"));
    int rc = 1;
    if (role == "count") rc = childAppendAndCount(path, qEnvironmentVariableIntValue("KV_XDBF_WORKER"));
    else if (role == "kill") rc = childAppendUntilKilled(path);
    else if (role == "hold") rc = childHoldOpen(path);
    else if (role == "churn") rc = childChurn(path);
    fflush(stdout);
    std::_Exit(rc);  // no test report: the parent reads only what we printed
}

// --- The parent ----------------------------------------------------------------------------

std::unique_ptr<QProcess> startChild(const QString& role, const QString& path, int worker) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_XDBF_CHILD", role);
    env.insert("KV_XDBF_TABLE", path);
    env.insert("KV_XDBF_WORKER", QString::number(worker));
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TableChild.Run")});
    return p;
}

class TableProcessTest : public ::testing::Test {
protected:
    QString path() const { return testing_env::scratchDir() + QStringLiteral("/gemeinsam.dbf"); }
};

TEST_F(TableProcessTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTable) {
    ASSERT_TRUE(Table::create(path(), structure()).ok());
    auto child = startChild("hold", path(), 0);
    QByteArray out;
    while (!out.contains("offen\n")) {
        ASSERT_TRUE(child->waitForReadyRead(30000)) << child->readAllStandardError().toStdString();
        out += child->readAllStandardOutput();
    }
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
        EXPECT_EQ(table.fieldGet("TEXT")->textValue(),
                  QStringLiteral("Zeile %1 von Prozess %2").arg(id % 1000).arg(id / 1000));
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
            if (reported.count(id)) { EXPECT_EQ(memo->textValue(), QStringLiteral("Memo %1").arg(id)); }
        }
        ASSERT_TRUE(table.skip(1).ok());
    }
    for (int id : reported) EXPECT_TRUE(present.count(id)) << "row " << id << " lost";
    ASSERT_TRUE(table.append().ok());
    ASSERT_TRUE(table.fieldPut("ID", Value(-1)).ok());
    ASSERT_TRUE(table.commit().ok());
}

}  // namespace
}  // namespace platform::xbase
