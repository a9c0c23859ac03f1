// The balance definitions packed under a kill: a child process removes the deleted elements of
// FLBILDEF for good, as the definition editor does after a group is deleted, and is killed at
// each write, rename and unlink of that step in turn. The next open, in another process, finds
// every element that was not deleted exactly once, its index agreeing, and nothing of the step
// left beside the table.
#include "app/balances/balance_schema_rows.h"
#include "app/balances/balance_tables.h"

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
#include <cstdio>

using namespace marovelion;
using platform::xbase::Value;

namespace {

constexpr int kElements = 8;

const char* const kDirVar = "KORVALIN_PACK_DBK";
const char* const kKillVar = "KORVALIN_PACK_KILL_AT";

bool enterDirectory(const QString& native) {
    return platform::fs::setCurrentDirectory(platform::fs::windowsPath(native)).ok();
}

// Elements E1 .. E8 of schema 1; the odd ones deleted as the editor deletes a row (blanked first).
void writeElements() {
    dbFlBilDef elements;
    ASSERT_TRUE(elements.Used()) << elements.ErrorText().toStdString();
    for (int e = 1; e <= kElements; ++e)
        ASSERT_TRUE(appendSchemaElement(elements, 1,
                                        {e == 1 ? 0 : 1,
                                         QStringLiteral("E%1").arg(e),
                                         e == 1 ? 1 : 2,
                                         e == 1 ? QString() : QStringLiteral("0%1000").arg(e),
                                         {},
                                         e == 1 ? QStringLiteral("ROOT") : QStringLiteral("E1")})
                        .ok());
    for (int e = 1; e <= kElements; e += 2) {
        ASSERT_TRUE(elements.GoTo(static_cast<std::uint32_t>(e)));
        ASSERT_TRUE(elements.RLock());
        ASSERT_TRUE(elements.EmptyRecord() && elements.Delete() && elements.Commit());
        ASSERT_TRUE(elements.Unlock());
    }
    ASSERT_TRUE(elements.Close());
}

}  // namespace

KV_TEST_CHILD_ENTRY(BalanceSchemaPackChild) {
    if (!enterDirectory(qEnvironmentVariable(kDirVar))) return 2;
    platform::xbase::Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue(kKillVar);
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const platform::Result<bool> packed = packSchemaElements();
    if (!packed.ok()) fprintf(stderr, "%s\n", qPrintable(packed.message()));
    kill_points::report(packed.ok() && *packed);
    return 0;
}

class BalanceSchemaPack : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::scratchDir();
        ASSERT_TRUE(enterDirectory(dir_));
        writeElements();
        if (HasFatalFailure()) return;
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("*")});
    }

    // "ok" when E2, E4, E6 and E8 are there once each, none deleted or other, and the index agrees
    // with them; otherwise what is wrong.
    QString whole() {
        OpenOptionsGuard guard;
        auto t = platform::xbase::Table::open(dir_ + QStringLiteral("/FLBILDEF.DBF"));
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        QStringList live;
        const std::uint32_t count = (*t)->recCount().valueOr(0);
        for (std::uint32_t r = 1; r <= count; ++r) {
            if (!(*t)->goTo(r).ok()) return QStringLiteral("Satz %1 nicht lesbar").arg(r);
            if (!(*t)->deleted()) live << (*t)->fieldGet("NAME")->textValue().trimmed();
        }
        if (live != QStringList{"E2", "E4", "E6", "E8"}) return QStringLiteral("Elemente: ") + live.join(u' ');
        if ((*t)->orderNames().size() != 4) return QStringLiteral("Tags: ") + (*t)->orderNames().join(u' ');
        if (const platform::Status v = (*t)->verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        return QStringLiteral("ok");
    }
    // The files beside the table: the table's own and nothing of the step.
    QStringList files() const { return QDir(dir_).entryList(QDir::Files, QDir::Name); }

    testing_env::ChildRun run(long killAt) {
        return testing_env::runChild(
            "BalanceSchemaPackChild",
            {{QString::fromLatin1(kDirVar), dir_}, {QString::fromLatin1(kKillVar), QString::number(killAt)}});
    }

    // The parent reads every record, deleted ones too.
    struct OpenOptionsGuard {
        OpenOptionsGuard() { platform::xbase::Table::setHideDeleted(false); }
    };

    QString dir_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(BalanceSchemaPack, AKillAtAnyFileStepKeepsEveryElementOnce) {
    const QStringList before = files();
    const testing_env::ChildRun through = run(0);
    const std::optional<kill_points::Report> report = kill_points::readReport(through.output);
    ASSERT_TRUE(report) << through.output.toStdString();
    ASSERT_TRUE(report->succeeded) << through.output.toStdString();
    ASSERT_GT(report->points, 2);
    EXPECT_EQ(whole(), QStringLiteral("ok"));
    EXPECT_EQ(files(), before);
    for (long at = 1; at <= report->points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << report->points);
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
        const testing_env::ChildRun killed = run(at);
        ASSERT_TRUE(killed.finished);
        ASSERT_EQ(killed.how, QProcess::CrashExit) << "the child was to die at this point";
        // The next open settles what the step left, as a start does.
        EXPECT_EQ(whole(), QStringLiteral("ok"));
        // A packed table may have come back to another length; what counts is that no file of the
        // step but the table's own stays (the next pack takes away a copy a kill left).
        (void)run(0);
        EXPECT_EQ(whole(), QStringLiteral("ok"));
        EXPECT_EQ(files(), before) << files().join(u' ').toStdString();
    }
}
