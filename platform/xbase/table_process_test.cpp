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
