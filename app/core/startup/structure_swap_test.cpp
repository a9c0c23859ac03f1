// The structure check replaces a table's files under a kill: a child process runs the check and
// is killed at each write, sync, rename and unlink in turn (platform/xbase/kill_points.h). After
// every kill one whole set is there, old or new, and never the old DBF beside the new memo;
// the next start settles what the kill left, and the next check brings the table in line.
#include "app/core/startup/data_dictionary.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <climits>
#include <map>

using namespace marovelion;

namespace {

using platform::xbase::Table;
using platform::xbase::Value;

const char* kProjSource =
    "TABLE PROJ\nDICTIONARY 5\nFIELD NAME C 20\nFIELD MEMO M\nFIELD WERT N 8 2\nDEFAULT WERT 1.5\n";

QString memoText(int record) {
    // Long enough for several memo blocks, and different per record: a DBF read against a memo
    // file of other blocks shows another record's text or none.
    return QStringLiteral("Notiz %1: ").arg(record) + QString(100 * record, QChar(u'a' + record));
}

// The child: the check of PROJ in the data directory given, killed at the kill point given
// (none: it runs through and prints how many points it passed).
KV_TEST_CHILD_ENTRY(SwapChild) {
    const QByteArray dir = qgetenv("KV_SWAP_DIR");
    if (dir.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(QString::fromLocal8Bit(dir)));
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) std::_Exit(3);
    Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue("KV_SWAP_KILL_AT");
    UpdateProgress silent;
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    // The table's name as the caller gives it: bare in the data directory, or a path (a
    // project's folder) checked against the data directory's dictionary entry "PROJ".
    const QString table =
        qEnvironmentVariableIsSet("KV_SWAP_TABLE") ? qEnvironmentVariable("KV_SWAP_TABLE") : QStringLiteral("PROJ");
    const platform::Result<bool> checked =
        CHKSTRUCFROMDIC(table, QStringLiteral("DBFCDX"), QStringLiteral("PROJ"), nullptr, &silent);
    kill_points::report(checked.ok() && *checked);
    std::_Exit(0);
}

class StructureSwap : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Status s = data_.create();
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        s = data_.buildTables({kProjSource}, {"DATABASE", "STRUCTURE", "INDEX"});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        dir_ = data_.dataDir();
        for (const QString& f : QDir(dir_).entryList({QStringLiteral("PROJ*")}, QDir::Files))
            QFile::remove(dir_ + "/" + f);
        Table::setHideDeleted(false);
        // The old PROJ: NAME and MEMO, three records (the second deleted), an index.
        ASSERT_TRUE(Table::create(dir_ + "/PROJ.DBF", {{"NAME", 'C', 20, 0}, {"MEMO", 'M', 10, 0}}).ok());
        {
            auto t = Table::open(dir_ + "/PROJ.DBF");
            ASSERT_TRUE(t.ok());
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE((*t)->append().ok());
                ASSERT_TRUE((*t)->fieldPut("NAME", Value(QStringLiteral("N%1").arg(i))).ok());
                if (i == 2) ASSERT_TRUE((*t)->deleteRecord().ok());
            }
            // The memos written last record first: the old memo file holds them in another order
            // than the rebuilt one, which the copy fills record by record.
            for (std::uint32_t r = 3; r >= 1; --r) {
                ASSERT_TRUE((*t)->goTo(r).ok());
                ASSERT_TRUE((*t)->fieldPut("MEMO", Value(memoText(int(r)))).ok());
            }
            ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("PROJ*")});
        ASSERT_EQ(pristine_.taken(), 3) << tableFiles().join(u' ').toStdString();
    }
    void TearDown() override { Table::setHideDeleted(false); }

    QStringList tableFiles() const { return pristine_.files(); }
    void putOldTableBack() {
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
    }
    // The files of a swap under way.
    QStringList swapFiles() const {
        QStringList out;
        for (const QString& f : tableFiles())
            if (f.contains(QStringLiteral(".SW"), Qt::CaseInsensitive)) out << f;
        return out;
    }

    // "alt" or "neu" when PROJ is that table whole (every record, every memo, the deleted mark,
    // the index it has agreeing); otherwise what is wrong.
    QString wholeSet() {
        auto t = Table::open(dir_ + "/PROJ.DBF");
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        Table& p = **t;
        const bool fresh = p.fieldPos(QStringLiteral("WERT")) > 0;
        if (p.fieldCount() != (fresh ? 3 : 2)) return QStringLiteral("Felder: %1").arg(p.fieldCount());
        if (p.recCount().valueOr(0) != 3u) return QStringLiteral("Sätze: %1").arg(p.recCount().valueOr(0));
        for (std::uint32_t r = 1; r <= 3; ++r) {
            if (!p.goTo(r).ok()) return QStringLiteral("Satz %1 nicht lesbar").arg(r);
            if (p.deleted() != (r == 2)) return QStringLiteral("Satz %1: Löschmarke").arg(r);
            if (p.fieldGet("NAME")->textValue().trimmed() != QStringLiteral("N%1").arg(r))
                return QStringLiteral("Satz %1: NAME").arg(r);
            const auto memo = p.fieldGet("MEMO");
            if (!memo.ok() || memo->textValue() != memoText(int(r)))
                return QStringLiteral("Satz %1: MEMO %2")
                    .arg(QString::number(r), memo.ok() ? memo->textValue().left(12) : memo.message());
            if (fresh && p.fieldGet("WERT")->numberValue() != 1.5) return QStringLiteral("Satz %1: WERT").arg(r);
        }
        if (const platform::Status v = p.verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        return fresh ? QStringLiteral("neu") : QStringLiteral("alt");
    }

    // Runs the check in a child killed at `killAt` (0: not killed); answers its output.
    QByteArray runChild(long killAt, QProcess::ExitStatus* how) {
        const testing_env::ChildRun run =
            table_.isEmpty()
                ? testing_env::runChild("SwapChild", {{QStringLiteral("KV_SWAP_DIR"), dir_},
                                                      {QStringLiteral("KV_SWAP_KILL_AT"), QString::number(killAt)}})
                : testing_env::runChild("SwapChild", {{QStringLiteral("KV_SWAP_DIR"), dir_},
                                                      {QStringLiteral("KV_SWAP_KILL_AT"), QString::number(killAt)},
                                                      {QStringLiteral("KV_SWAP_TABLE"), table_}});
        EXPECT_TRUE(run.finished);
        *how = run.how;
        return run.output;
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    QString table_;  // empty: "PROJ" in the data directory
    testing_env::FileSnapshot pristine_;
};

TEST_F(StructureSwap, AKillAtAnyPointOfTheCheckLeavesOneTableWholeAndTheNextStartSettlesIt) {
    QProcess::ExitStatus how{};
    const QByteArray out = runChild(0, &how);
    const std::optional<kill_points::Report> report = kill_points::readReport(out);
    ASSERT_TRUE(report) << out.toStdString();
    const long points = report->points;
    ASSERT_TRUE(report->succeeded) << "the check runs through unkilled";
    ASSERT_GT(points, 10);
    EXPECT_EQ(wholeSet(), QStringLiteral("neu"));
    EXPECT_TRUE(swapFiles().isEmpty()) << swapFiles().join(u' ').toStdString();

    int leftOld = 0, leftNew = 0, decidedUnderWay = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        putOldTableBack();
        (void)runChild(at, &how);
        ASSERT_EQ(how, QProcess::CrashExit) << "the child was to die at this point";
        const bool decided = QFile::exists(dir_ + "/PROJ.SWP");
        // Whatever is under the table's name is one table whole; only a decided swap may have
        // the DBF aside for a moment.
        if (QFile::exists(dir_ + "/PROJ.DBF")) {
            const QString now = wholeSet();
            EXPECT_TRUE(now == u"alt" || now == u"neu") << now.toStdString();
        } else {
            EXPECT_TRUE(decided) << tableFiles().join(u' ').toStdString();
        }
        // The next start settles it: a decided swap is finished, any other undone.
        FinishTableSwaps(WorkDir());
        const QString settled = wholeSet();
        EXPECT_EQ(settled, decided ? QStringLiteral("neu") : settled == u"neu" ? settled : QStringLiteral("alt"));
        EXPECT_TRUE(swapFiles().isEmpty()) << swapFiles().join(u' ').toStdString();
        (settled == u"neu" ? leftNew : leftOld)++;
        if (decided) ++decidedUnderWay;
        // And the next check brings the table in line from there.
        UpdateProgress silent;
        Table::setHideDeleted(true);
        EXPECT_EQ(
            CHKSTRUCFROMDIC(QStringLiteral("PROJ"), QStringLiteral("DBFCDX"), {}, nullptr, &silent).valueOr(false),
            true);
        Table::setHideDeleted(false);
        EXPECT_EQ(wholeSet(), QStringLiteral("neu"));
    }
    // The kills fell before the decision, after it, and between the swap's own steps.
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
    EXPECT_GT(decidedUnderWay, 0);
}

// The same check of a project's table, in the project's folder, killed at each of its file steps:
// whatever the kill left there (a copy cut off, the new table half built, a swap under way) is
// settled, removed or used by the next check of that table, which leaves beside the table only
// the backups it always keeps.
TEST_F(StructureSwap, AKillAtAnyPointLeavesNothingBesideAProjectTableOnceTheNextCheckRan) {
    const QString project = dir_ + QStringLiteral("/P1");
    ASSERT_TRUE(QDir().mkpath(project));
    for (const QString& f : tableFiles()) ASSERT_TRUE(QFile::rename(dir_ + u'/' + f, project + u'/' + f));
    pristine_ = testing_env::FileSnapshot(project, {QStringLiteral("PROJ*")});
    ASSERT_EQ(pristine_.taken(), 3);
    table_ = platform::fs::windowsPath(project) + QStringLiteral("\\PROJ");
    const auto leftovers = [&] {
        QStringList out;
        for (const QString& f : QDir(project).entryList(QDir::Files | QDir::Hidden))
            if (!QStringList{"PROJ.DBF", "PROJ.FPT", "PROJ.CDX", "PROJ.BAK", "PROJ.BA1", "PROJ_New.DBF", "PROJ_New.FPT",
                             "PROJ_New.CDX"}
                     .contains(f))
                out << f;
        return out;
    };
    QProcess::ExitStatus how{};
    const std::optional<kill_points::Report> report = kill_points::readReport(runChild(0, &how));
    ASSERT_TRUE(report && report->succeeded);
    const long points = report->points;
    ASSERT_GT(points, 10);
    int copiesCutOff = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        putOldTableBack();
        for (const QString& f : {QStringLiteral("PROJ.BAK"), QStringLiteral("PROJ.BA1")})
            QFile::remove(project + u'/' + f);
        (void)runChild(at, &how);
        ASSERT_EQ(how, QProcess::CrashExit);
        if (!QDir(project).entryList({QStringLiteral("*.kvcopy~*")}, QDir::Files).isEmpty()) ++copiesCutOff;
        UpdateProgress silent;
        Table::setHideDeleted(true);
        EXPECT_EQ(
            CHKSTRUCFROMDIC(table_, QStringLiteral("DBFCDX"), QStringLiteral("PROJ"), nullptr, &silent).valueOr(false),
            true);
        Table::setHideDeleted(false);
        EXPECT_EQ(leftovers(), QStringList());
        auto t = Table::open(project + QStringLiteral("/PROJ.DBF"));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        EXPECT_GT((*t)->fieldPos(QStringLiteral("WERT")), 0);
        EXPECT_EQ((*t)->recCount().valueOr(0), 3u);
    }
    // Some kills fell between a copy's end and its rename into place.
    EXPECT_GT(copiesCutOff, 0);
}

// The temporary of a backup copy beside a table that another work area has open is that work
// area's (a rebuild under way on another workstation copies there): the check leaves it, and
// removes it once the table is its own.
TEST_F(StructureSwap, ABackupCopyUnderWayElsewhereIsLeftAlone) {
    ASSERT_TRUE(testing_env::writeFile(dir_ + QStringLiteral("/PROJ.BAK.kvcopy~"), "halbe Sicherung"));
    UpdateProgress silent;
    {
        auto elsewhere = Table::open(dir_ + QStringLiteral("/PROJ.DBF"));
        ASSERT_TRUE(elsewhere.ok()) << elsewhere.message().toStdString();
        EXPECT_FALSE(
            CHKSTRUCFROMDIC(QStringLiteral("PROJ"), QStringLiteral("DBFCDX"), {}, nullptr, &silent).valueOr(false));
        EXPECT_TRUE(QFile::exists(dir_ + QStringLiteral("/PROJ.BAK.kvcopy~")));
    }
    EXPECT_TRUE(CHKSTRUCFROMDIC(QStringLiteral("PROJ"), QStringLiteral("DBFCDX"), {}, nullptr, &silent).valueOr(false));
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/PROJ.BAK.kvcopy~")));
    EXPECT_EQ(wholeSet(), QStringLiteral("neu"));
}

}  // namespace
