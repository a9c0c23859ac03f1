// The swap of a table's files under a kill: a child process holds the table and puts a new set
// (DBF, memo and index) in its place, and is killed at each write, sync, rename and unlink of
// the swap in turn. The next open of the table, in another process, finds one set whole, old or
// new (every record, every memo, an index that agrees), the new one wherever the swap was
// decided, and nothing of the swap left beside it.
#include "platform/xbase/table_swap.h"

#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_hold.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <climits>
#include <cstdio>
#include <map>

namespace platform::xbase {
namespace {

QString memoText(int set, int record) {
    // Several memo blocks, other ones per set and record: a DBF read against the other set's memo
    // file shows another text.
    return QStringLiteral("Satz %1 von %2: ").arg(QString::number(record), QString::number(set)) +
           QString(90 * record + 7 * set, QChar(u'a' + record));
}

// The table in `dir` named `name`: `records` records, with a WERT field in the new set.
Status makeSet(const QString& dir, const QString& name, int set, int records) {
    Structure fields{{"NAME", 'C', 20, 0}, {"MEMO", 'M', 10, 0}};
    if (set == 2) fields.push_back({"WERT", 'N', 6, 0});
    if (auto failed = Table::create(dir + "/" + name + ".DBF", fields).failure()) return *failed;
    auto t = Table::open(dir + "/" + name + ".DBF");
    if (auto failed = t.failure()) return *failed;
    for (int r = 1; r <= records; ++r) {
        Status st = (*t)->append();
        if (st.ok())
            st = (*t)->fieldPut("NAME", Value(QStringLiteral("N%1-%2").arg(QString::number(set), QString::number(r))));
        if (st.ok()) st = (*t)->fieldPut("MEMO", Value(memoText(set, r)));
        if (st.ok() && set == 2) st = (*t)->fieldPut("WERT", Value(r * 10));
        if (!st.ok()) return st;
    }
    if (auto failed = (*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).failure())
        return *failed;
    return (*t)->close();
}

// The child: holds ALT in the directory given and swaps NEU in, killed at the point given (none:
// it runs through and prints how many points it passed).
KV_TEST_CHILD_ENTRY(TableSwapChild) {
    const QString dir = QString::fromLocal8Bit(qgetenv("KV_SWAP_DIR"));
    if (dir.isEmpty()) return 2;
    Result<TableHold> hold = TableHold::take(dir + "/ALT.DBF");
    if (!hold.ok()) {
        fprintf(stderr, "%s\n", qPrintable(hold.message()));
        return 3;
    }
    const long at = qEnvironmentVariableIntValue("KV_SWAP_KILL_AT");
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const Status swapped = replaceTableFiles(dir + "/ALT", dir + "/NEU", *hold);
    if (!swapped.ok()) fprintf(stderr, "%s\n", qPrintable(swapped.message()));
    kill_points::report(swapped.ok());
    return 0;
}

class TableSwap : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::scratchDir();
        ASSERT_TRUE(makeSet(dir_, "ALT", 1, 3).ok());
        ASSERT_TRUE(makeSet(dir_, "NEU", 2, 4).ok());
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("ALT*"), QStringLiteral("NEU*")});
        ASSERT_EQ(pristine_.taken(), 6) << files().join(u' ').toStdString();
    }

    QStringList files() const { return pristine_.files(); }
    void putBothSetsBack() {
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
    }
    QStringList swapFiles() const {
        QStringList out;
        for (const QString& f : files())
            if (f.contains(QStringLiteral(".SW"), Qt::CaseInsensitive)) out << f;
        return out;
    }

    // "alt" or "neu" when ALT is that set whole (records, memos, the index agreeing); otherwise
    // what is wrong.
    QString wholeSet() {
        auto t = Table::open(dir_ + "/ALT.DBF");
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        Table& p = **t;
        const int set = p.fieldPos(QStringLiteral("WERT")) > 0 ? 2 : 1;
        const std::uint32_t records = set == 2 ? 4 : 3;
        if (p.recCount().valueOr(0) != records) return QStringLiteral("Sätze: %1").arg(p.recCount().valueOr(0));
        for (std::uint32_t r = 1; r <= records; ++r) {
            if (!p.goTo(r).ok()) return QStringLiteral("Satz %1 nicht lesbar").arg(r);
            if (p.fieldGet("NAME")->textValue().trimmed() !=
                QStringLiteral("N%1-%2").arg(QString::number(set), QString::number(r)))
                return QStringLiteral("Satz %1: NAME").arg(r);
            const auto memo = p.fieldGet("MEMO");
            if (!memo.ok() || memo->textValue() != memoText(set, int(r))) return QStringLiteral("Satz %1: MEMO").arg(r);
        }
        if (p.orderNames().size() != 1) return QStringLiteral("Tags: %1").arg(p.orderNames().size());
        if (const Status v = p.verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        return set == 2 ? QStringLiteral("neu") : QStringLiteral("alt");
    }

    QByteArray runChild(long killAt, QProcess::ExitStatus* how) {
        const testing_env::ChildRun run = testing_env::runChild(
            "TableSwapChild",
            {{QStringLiteral("KV_SWAP_DIR"), dir_}, {QStringLiteral("KV_SWAP_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        *how = run.how;
        return run.output;
    }

    QString dir_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(TableSwap, AKillAtAnyFileStepLeavesTheNextOpenOneSetWhole) {
    QProcess::ExitStatus how{};
    const QByteArray out = runChild(0, &how);
    const std::optional<kill_points::Report> report = kill_points::readReport(out);
    ASSERT_TRUE(report) << out.toStdString();
    const long points = report->points;
    ASSERT_TRUE(report->succeeded) << out.toStdString();
    ASSERT_GT(points, 5);
    EXPECT_EQ(wholeSet(), QStringLiteral("neu"));
    EXPECT_TRUE(swapFiles().isEmpty()) << swapFiles().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(dir_ + "/NEU.DBF"));

    int leftOld = 0, leftNew = 0, decidedUnderWay = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        putBothSetsBack();
        (void)runChild(at, &how);
        ASSERT_EQ(how, QProcess::CrashExit) << "the child was to die at this point";
        const bool decided = QFile::exists(dir_ + "/ALT.SWP");
        // The next open settles: a decided swap is finished, any other undone.
        const QString settled = wholeSet();
        EXPECT_EQ(settled, decided ? QStringLiteral("neu") : QStringLiteral("alt"));
        EXPECT_TRUE(swapFiles().isEmpty()) << swapFiles().join(u' ').toStdString();
        (settled == u"neu" ? leftNew : leftOld)++;
        if (decided) ++decidedUnderWay;
    }
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
    EXPECT_GT(decidedUnderWay, 1);
}

TEST_F(TableSwap, RefusesWithoutTheTablesHoldAndLeavesBothSets) {
    Result<TableHold> other = TableHold::take(dir_ + "/NEU.DBF");
    ASSERT_TRUE(other.ok());
    for (const TableHold* hold : {static_cast<const TableHold*>(&*other), static_cast<const TableHold*>(nullptr)}) {
        TableHold none;
        EXPECT_FALSE(replaceTableFiles(dir_ + "/ALT", dir_ + "/NEU", hold ? *hold : none).ok());
    }
    other.value().release();
    EXPECT_EQ(wholeSet(), QStringLiteral("alt"));
    EXPECT_TRUE(QFile::exists(dir_ + "/NEU.DBF"));
    EXPECT_TRUE(swapFiles().isEmpty());
}

// A copy into a builder's new set that a kill cut off left its temporary beside the file it was
// to become (the pack copies a table's files so): dropping the set takes those along, and
// leaves another table's alone.
TEST_F(TableSwap, DroppingANewSetTakesTheTemporariesOfItsCopiesCutOff) {
    const QStringList ours = {"NEU.DBF.kvcopy~1x2y", "NEU.FPT.kvcopy~", "NEU.CDX.kvcopy~zz"};
    for (const QString& name : ours) ASSERT_TRUE(testing_env::writeFile(dir_ + u'/' + name, "halb"));
    ASSERT_TRUE(testing_env::writeFile(dir_ + "/ALT.DBF.kvcopy~1x2y", "fremd"));
    dropNewSet(dir_ + "/NEU");
    EXPECT_EQ(QDir(dir_).entryList({QStringLiteral("NEU*")}, QDir::Files), QStringList());
    EXPECT_TRUE(QFile::exists(dir_ + "/ALT.DBF.kvcopy~1x2y"));
    EXPECT_EQ(wholeSet(), QStringLiteral("alt"));
}

}  // namespace
}  // namespace platform::xbase
