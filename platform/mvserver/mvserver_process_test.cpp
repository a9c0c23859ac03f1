// Four processes append to and update one table through MyServer under record locks and take
// counters with NewID at once: no row, no update and no number is lost or given twice.
//
// The children are this test binary run again with KV_MVSERVER_CHILD set, as its child entry
// MvServerChildRun; each prints the numbers it was given.
#include "platform/mvserver/db_auto_inc.h"
#include "platform/mvserver/my_server.h"

#include "platform/mvserver/mvserver_test_util.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <map>
#include <set>

using platform::xbase::Table;
using platform::xbase::Value;

namespace {

constexpr int kWorkers = 4;
constexpr int kRounds = 40;

QString dataPath() { return testing_env::scratchDir() + QStringLiteral("/BUCHUNG.DBF"); }
QString counterPath() { return testing_env::scratchDir() + QStringLiteral("/AUTOINC.DBF"); }

int fail(const char* step, const MyServer& s) {
    fprintf(stderr, "%s: %s\n", step, qPrintable(s.ErrorText()));
    return 3;
}

int childWork(const QString& dir, int worker) {
    MyServer table(dir + QStringLiteral("/BUCHUNG"));
    dbAutoInc counters(dir + QStringLiteral("/AUTOINC"));
    if (!table.Used()) return fail("open", table);
    if (!counters.Used()) return fail("open counters", counters);
    for (int i = 0; i < kRounds; ++i) {
        const qint64 project = counters.NewID(QStringLiteral("P_NR"));
        const qint64 profile = counters.NewID(QStringLiteral("OBJPROF"));
        if (project == 0 || profile == 0) return fail("NewID", counters);
        printf("P %lld\nO %lld\n", static_cast<long long>(project), static_cast<long long>(profile));
        // A row of our own, keyed by the number just taken.
        if (!table.Append()) return fail("Append", table);
        if (!table.FieldPut("ID", Value(QString::number(project)))) return fail("FieldPut", table);
        if (!table.FieldPut("WER", Value(worker))) return fail("FieldPut", table);
        if (!table.FieldPut(
                "TEXT",
                Value(QStringLiteral("Zeile %1 von Prozess %2").arg(QString::number(i), QString::number(worker)))))
            return fail("FieldPut", table);
        if (!table.SaveRecord()) return fail("SaveRecord", table);
        // The shared total in record 1, read and written under its lock.
        if (!table.SetOrder(0) || !table.GoTo(1)) return fail("GoTo", table);
        while (!table.RLock(1)) QThread::usleep(300);
        const int total = static_cast<int>(table.FieldGet("ZAHL").numberValue());
        if (!table.FieldPut("ZAHL", Value(total + 1))) return fail("FieldPut", table);
        if (!table.SaveRecord()) return fail("SaveRecord total", table);
        if (!table.SetOrder("ID")) return fail("SetOrder", table);
    }
    fflush(stdout);
    return 0;
}

KV_TEST_CHILD_ENTRY(MvServerChildRun) {
    const QByteArray role = qgetenv("KV_MVSERVER_CHILD");
    if (role.isEmpty()) return 2;
    const int rc = childWork(QString::fromLocal8Bit(qgetenv("KV_MVSERVER_DIR")), role.toInt());
    fflush(stdout);
    std::_Exit(rc);  // no test report: the parent reads only what we printed
}

// The other workstation of the edit below: saves its own text into record 1.
KV_TEST_CHILD_ENTRY(MvServerChildSaveText) {
    const QByteArray dir = qgetenv("KV_MVSERVER_EDIT_DIR");
    if (dir.isEmpty()) return 2;
    MyServer table(QString::fromLocal8Bit(dir) + QStringLiteral("/NOTIZEN"));
    int rc = 0;
    if (!table.Used() || !table.SetOrder(0) || !table.GoTo(1))
        rc = fail("open", table);
    else if (!table.FieldPut("TEXT", Value("Von B")) || !table.SaveRecord())
        rc = fail("save", table);
    fflush(stderr);
    std::_Exit(rc);
}

TEST(MvServerProcessTest, ASaveDoesNotOverwriteWhatAnotherProcessSavedSinceItRead) {
    const QString file = testing_env::scratchDir() + QStringLiteral("/NOTIZEN.DBF");
    ASSERT_TRUE(Table::create(file, {{"WER", 'N', 2, 0}, {"TEXT", 'C', 20, 0}}).ok());
    {
        MyServer seed(file);
        ASSERT_TRUE(seed.Append() && seed.FieldPut("TEXT", Value("Alt")) && seed.SaveRecord());
    }
    MyServer a(file);
    ASSERT_TRUE(a.SetOrder(0) && a.GoTo(1));
    ASSERT_EQ(a.FieldGetTrim("TEXT"), QStringLiteral("Alt"));  // what A's form shows
    ASSERT_TRUE(a.FieldPut("TEXT", Value("Von A")));
    ASSERT_TRUE(a.FieldPut("WER", Value(1)));

    QProcess b;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_MVSERVER_EDIT_DIR", testing_env::scratchDir());
    b.setProcessEnvironment(env);
    b.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("MvServerChildSaveText"));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    EXPECT_FALSE(a.SaveRecord());
    const std::vector<FieldConflict> conflicts = a.Conflicts();
    ASSERT_EQ(conflicts.size(), 1u) << a.ErrorText().toStdString();
    EXPECT_EQ(conflicts[0].field, QStringLiteral("TEXT"));
    EXPECT_EQ(conflicts[0].stored.textValue().trimmed(), QStringLiteral("Von B"));
    EXPECT_EQ(conflicts[0].own.textValue(), QStringLiteral("Von A"));
    ASSERT_TRUE(a.ResolveConflict("TEXT", false));
    ASSERT_TRUE(a.SaveRecord()) << a.ErrorText().toStdString();
    MyServer check(file);
    ASSERT_TRUE(check.SetOrder(0) && check.GoTo(1));
    EXPECT_EQ(check.FieldGetTrim("TEXT"), QStringLiteral("Von B"));
    EXPECT_EQ(check.FieldGet("WER").numberValue(), 1) << "the field only A changed is written";
}

TEST(MvServerProcessTest, FourProcessesLoseNothing) {
    ASSERT_TRUE(
        Table::create(dataPath(), {{"ID", 'C', 10, 0}, {"WER", 'N', 2, 0}, {"ZAHL", 'N', 10, 0}, {"TEXT", 'M', 10, 0}})
            .ok());
    {
        platform::xbase::OpenOptions o;
        o.shared = false;
        auto t = Table::open(dataPath(), o);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->append().ok());  // the total
        ASSERT_TRUE((*t)->fieldPut("ZAHL", Value(0)).ok());
        ASSERT_TRUE((*t)->createOrder({"ID", "ID", "", false, false}).ok());
        ASSERT_TRUE((*t)->createOrder({"WER", "STR(WER, 2) + ID", "", false, false}).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    {
        dbAutoInc counters(counterPath());
        ASSERT_TRUE(counters.Used()) << counters.ErrorText().toStdString();
        ASSERT_TRUE(counters.Append() && counters.FieldPut("SEARCHKEY", Value("P_NR")) &&
                    counters.FieldPut("COUNTER", Value(1000)) && counters.Commit());
    }
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 1; w <= kWorkers; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_MVSERVER_CHILD", QString::number(w));
        env.insert("KV_MVSERVER_DIR", testing_env::scratchDir());
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("MvServerChildRun"));
        children.push_back(std::move(p));
    }
    std::map<char, std::multiset<qint64>> given;
    for (auto& c : children) {
        ASSERT_TRUE(c->waitForFinished(240000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
        for (const QByteArray& line : c->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            bool number = false;
            if (parts.size() == 2 && (parts[0] == "P" || parts[0] == "O")) {
                const qint64 n = parts[1].toLongLong(&number);
                if (number) given[parts[0][0]].insert(n);
            }
        }
    }
    constexpr int kTotal = kWorkers * kRounds;
    // Every number once, and none skipped: 1000.. for projects, 1.. for profiles.
    for (auto [kind, first] : {std::pair<char, qint64>{'P', 1000}, {'O', 1}}) {
        const std::multiset<qint64>& numbers = given[kind];
        ASSERT_EQ(numbers.size(), static_cast<size_t>(kTotal)) << kind;
        EXPECT_EQ(std::set<qint64>(numbers.begin(), numbers.end()).size(), numbers.size())
            << kind << ": a number was given twice";
        EXPECT_EQ(*numbers.begin(), first) << kind;
        EXPECT_EQ(*numbers.rbegin(), first + kTotal - 1) << kind;
    }
    {
        MyServer table(dataPath());
        ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
        EXPECT_EQ(table.RecCount(), 1u + kTotal);
        ASSERT_TRUE(table.SetOrder(0) && table.GoTo(1));
        EXPECT_EQ(table.FieldGet("ZAHL").numberValue(), kTotal) << "an update under the lock was lost";
        ASSERT_TRUE(table.SetOrder("ID"));
        for (qint64 n : given['P']) {
            ASSERT_TRUE(table.SeekExact(Value(QString::number(n)))) << n;
            EXPECT_TRUE(table.FieldGetTrim("TEXT").startsWith(QStringLiteral("Zeile "))) << n;
        }
        dbAutoInc counters(counterPath());
        ASSERT_TRUE(counters.SeekExact(Value("P_NR")));
        EXPECT_EQ(counters.FieldGet("COUNTER").numberValue(), 1000 + kTotal);
        EXPECT_EQ(counters.RecCount(), 2u);
    }
    mvserver_test::expectIndexesConsistent(dataPath());
    mvserver_test::expectIndexesConsistent(counterPath());
}

}  // namespace
