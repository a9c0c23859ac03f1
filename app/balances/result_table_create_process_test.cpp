// CREATEOBJEKTDB under a kill: a child replaces a drawing's area table that holds rows by a new
// empty one and is killed at each write, rename and unlink of that step in turn. The next open
// through FLSERVER finds the old rows whole with both tags agreeing, or the new empty table.
#include "app/balances/balance_tables.h"
#include "app/balances/balances.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <climits>

using namespace marovelion;
using platform::xbase::Value;

namespace {
const char* const kDirVar = "KORVALIN_CREATE_DIR";
const char* const kKillVar = "KORVALIN_CREATE_KILL_AT";
QString dirText(const QString& native) { return platform::fs::windowsPath(native) + u'\\'; }
}  // namespace

KV_TEST_CHILD_ENTRY(ResultTableCreateChild) {
    const QString dir = dirText(qEnvironmentVariable(kDirVar));
    const long at = qEnvironmentVariableIntValue(kKillVar);
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const platform::Status made =
        CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QStringLiteral("FL"), dir);
    kill_points::report(made.ok());
    return 0;
}

class ResultTableCreateKill : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::scratchDir() + QStringLiteral("/SACH");
        ASSERT_TRUE(QDir().mkpath(dir_));
        ASSERT_TRUE(
            createResultTable(QStringLiteral("Plan"), QStringLiteral("1"), QStringLiteral("FL"), dirText(dir_)).ok());
        std::unique_ptr<MyServer> t = FLSERVER(dirText(dir_) + QStringLiteral("FL_Plan"));
        ASSERT_TRUE(t);
        for (int i = 1; i <= 5; ++i) {
            ASSERT_TRUE(t->Append());
            ASSERT_TRUE(t->FieldPut("CODE_NR", Value(QStringLiteral("0%1000").arg(6 - i))));
            ASSERT_TRUE(t->FieldPut("OBJ_ID", Value(QStringLiteral("ID%1").arg(i))));
            ASSERT_TRUE(t->SaveRecord());
        }
        ASSERT_TRUE(t->Commit());
        t->Close();
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("*")});
    }
    QString state() {
        std::unique_ptr<MyServer> t = FLSERVER(dirText(dir_) + QStringLiteral("FL_Plan"));
        if (!t) return QStringLiteral("nicht lesbar");
        const std::uint32_t n = t->RecCount();
        QString r = n == 0 ? QStringLiteral("neu") : n == 5 ? QStringLiteral("alt") : QStringLiteral("Sätze %1").arg(n);
        t->Close();
        auto raw = platform::xbase::Table::open(dir_ + QStringLiteral("/FL_Plan.DBF"));
        if (!raw.ok()) return QStringLiteral("roh nicht lesbar");
        if (const platform::Status v = (*raw)->verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        if ((*raw)->orderNames().size() != 2) return QStringLiteral("Tags");
        return r;
    }
    testing_env::ChildRun run(long at) {
        return testing_env::runChild("ResultTableCreateChild", {{QString::fromLatin1(kDirVar), dir_},
                                                                {QString::fromLatin1(kKillVar), QString::number(at)}});
    }
    QString dir_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(ResultTableCreateKill, AKillAtAnyFileStepLeavesTheOldRowsOrTheNewTable) {
    const testing_env::ChildRun through = run(0);
    const auto report = kill_points::readReport(through.output);
    ASSERT_TRUE(report) << through.output.toStdString();
    ASSERT_TRUE(report->succeeded);
    EXPECT_EQ(state(), QStringLiteral("neu"));
    for (long at = 1; at <= report->points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << report->points);
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed));
        const testing_env::ChildRun killed = run(at);
        ASSERT_EQ(killed.how, QProcess::CrashExit);
        const QString s = state();
        EXPECT_TRUE(s == u"alt" || s == u"neu") << s.toStdString();
        // The next run, in a process of another number, takes the killed run's new table away:
        // the attribute-data folder, which the project window lists, keeps no file of it.
        const testing_env::ChildRun again = run(0);
        const auto made = kill_points::readReport(again.output);
        ASSERT_TRUE(made && made->succeeded) << again.output.toStdString();
        EXPECT_EQ(QDir(dir_).entryList(QDir::Files), QStringList{QStringLiteral("FL_Plan.DBF")});
    }
}
