// The conversion of an older project register killed at each of its file steps (every write,
// sync, rename and removal) in a child process: after every kill the register is the old one
// or the new one, whole, never an empty register beside the old projects, and the next start
// brings it to the new layout with every project and its description.
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/older_register_test_support.h"
#include "app/projects/project_table.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"
#include "platform/xbase/value.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

using namespace marovelion;

namespace {

using platform::xbase::Table;

// The child: the start's register check in the data directory given, killed at the point given
// (none: it runs through and prints how many points it passed).
KV_TEST_CHILD_ENTRY(RegisterConversionChild) {
    const QByteArray dir = qgetenv("KV_REGISTER_DIR");
    if (dir.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(QString::fromLocal8Bit(dir)));
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) std::_Exit(3);
    Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue("KV_REGISTER_KILL_AT");
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const ProjectRegisterCheck check = checkProjectRegister();
    kill_points::report(check.present);
    // What the start tells the user, one notice a line.
    std::printf("Meldung: %s\n", check.notice.toUtf8().replace("\r\n", " ").constData());
    std::fflush(stdout);
    std::_Exit(0);
}

class RegisterConversionKilled : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        dir_ = data_.dataDir();
        ASSERT_TRUE(marovelion::testing::writeOlderRegister(dir_ + QStringLiteral("/PROJEKTE.DBF"), true));
        Table::setHideDeleted(true);
        pristine_ = testing_env::FileSnapshot(
            dir_, {QStringLiteral("PROJEKTE*"), QStringLiteral("x_PROJEKTE*"), QStringLiteral("~PROJEKT*"),
                   QStringLiteral("AUTOINC*"), QStringLiteral("*.kvcopy~*")});
        ASSERT_EQ(pristine_.taken(), 2);  // the old register's DBF and DBT
    }
    void TearDown() override { Table::setHideDeleted(false); }

    void putRegisterBack() {
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
    }

    // "alt" or "neu" when the register is whole in that layout, with its three live projects
    // (and, in the new layout, their descriptions and both orders agreeing); else what is wrong.
    QString wholeRegister() {
        auto t = Table::open(dir_ + QStringLiteral("/PROJEKTE.DBF"));
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        Table& p = **t;
        const bool fresh = p.fieldPos(QStringLiteral("P_NAME")) > 0;
        const QString nameField = fresh ? QStringLiteral("P_NAME") : QStringLiteral("NAME");
        QStringList names;
        for (platform::Status st = p.goTop(); !p.eof(); st = p.skip(1)) {
            if (!st.ok()) return QStringLiteral("nicht lesbar: ") + st.message();
            names << p.fieldGet(nameField)->textValue().trimmed();
            const QString info = p.fieldGet(QStringLiteral("INFO")).valueOr(platform::xbase::Value()).textValue();
            if (names.last() == u"Nord" && info != u"Zeile 1\r\nZeile 2") return QStringLiteral("Nord: ") + info;
        }
        const QStringList want{QStringLiteral("Südhang"), QStringLiteral("Nordost"), QStringLiteral("Nord")};
        if (names != want) return QStringLiteral("Projekte: ") + names.join(u',');
        if (!fresh) return QStringLiteral("alt");
        if (p.orderNames() != QStringList{QStringLiteral("PROJEKTE"), QStringLiteral("PROJ_NR")})
            return QStringLiteral("Ordnungen: ") + p.orderNames().join(u',');
        if (const platform::Status v = p.verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        return QStringLiteral("neu");
    }

    testing_env::ChildRun runChild(long killAt) {
        const testing_env::ChildRun run = testing_env::runChild(
            "RegisterConversionChild", {{QStringLiteral("KV_REGISTER_DIR"), dir_},
                                        {QStringLiteral("KV_REGISTER_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        return run;
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(RegisterConversionKilled, AKillAtAnyFileStepLeavesARegisterWholeAndTheNextStartConvertsIt) {
    const testing_env::ChildRun through = runChild(0);
    ASSERT_EQ(through.how, QProcess::NormalExit) << through.output.toStdString();
    const std::optional<kill_points::Report> report = kill_points::readReport(through.output);
    ASSERT_TRUE(report) << through.output.toStdString();
    const long points = report->points;
    ASSERT_TRUE(report->succeeded) << through.output.toStdString();
    ASSERT_GT(points, 10);
    ASSERT_EQ(wholeRegister(), QStringLiteral("neu"));

    int leftOld = 0, leftNew = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        putRegisterBack();
        if (runChild(at).how != QProcess::CrashExit) break;
        // What a workstation would see now, before anyone starts again: the swap's settle runs
        // with every open.
        const QString now = wholeRegister();
        EXPECT_TRUE(now == u"alt" || now == u"neu") << now.toStdString();
        (now == u"neu" ? leftNew : leftOld)++;
        // The next start goes on from whatever the kill left, and leaves nothing of its own beside.
        const testing_env::ChildRun next = runChild(0);
        EXPECT_EQ(next.how, QProcess::NormalExit) << next.output.toStdString();
        EXPECT_EQ(wholeRegister(), QStringLiteral("neu"));
        EXPECT_EQ(QDir(dir_).entryList({QStringLiteral("~PROJEKT*"), QStringLiteral("PROJEKTE.SW*"),
                                        QStringLiteral("*.kvcopy~*"), QStringLiteral("PROJEKTE.DBT")},
                                       QDir::Files),
                  QStringList());
    }
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
}

// Wherever a kill cuts the conversion off, the start after it tells what a conversion run
// through tells, once: that the register was converted and where the old one lies, that its
// memo was missing, and how many projects stay only in x_PROJEKTE, also when the kill fell
// after the swap was decided and that start only finishes it.
TEST_F(RegisterConversionKilled, TheStartAfterAKilledConversionTellsWhatAWholeOneTells) {
    const QString converted = QStringLiteral(
        "wurde in das neue Format übernommen; die alte liegt als x_PROJEKTE.DBF "
        "daneben.");
    const QString memoMissing = QStringLiteral("Die Memodatei PROJEKTE.FPT der Projektdatenbank");
    const QString leftBehind = QStringLiteral("2 Projekte konnten nicht übernommen werden");
    const struct {
        const char* what;
        bool withMemo;  // the older register with its DBT; else one without memo, two rows too long
        QStringList told;
        QStringList notTold;
    } cases[] = {
        {"with its memo", true, {converted}, {memoMissing, QStringLiteral("Projekte konnten nicht")}},
        {"without memo, two rows too long", false, {memoMissing, leftBehind}, {converted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.withMemo) {
            putRegisterBack();
            ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/PROJEKTE.DBF")));
            ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/PROJEKTE.DBT")));
            const QString dbf = dir_ + QStringLiteral("/PROJEKTE.DBF");
            ASSERT_TRUE(Table::create(dbf, {{"NAME", 'C', 230, 0}, {"Z_PFAD", 'C', 220, 0}}).ok());
            auto t = Table::open(dbf);
            ASSERT_TRUE(t.ok());
            const std::pair<QString, QString> rows[] = {
                {QStringLiteral("Kurz"), QStringLiteral("Z:\\P\\KURZ\\")},
                {QString(205, u'N'), QStringLiteral("Z:\\P\\LANG\\")},
                {QStringLiteral("Pfadlang"), QStringLiteral("Z:\\P\\") + QString(210, u'D') + QStringLiteral("\\")}};
            for (const auto& [name, path] : rows) {
                ASSERT_TRUE((*t)->append().ok());
                ASSERT_TRUE((*t)->fieldPut("NAME", platform::xbase::Value(name)).ok());
                ASSERT_TRUE((*t)->fieldPut("Z_PFAD", platform::xbase::Value(path)).ok());
            }
            ASSERT_TRUE((*t)->close().ok());
            pristine_ = testing_env::FileSnapshot(
                dir_, {QStringLiteral("PROJEKTE*"), QStringLiteral("x_PROJEKTE*"), QStringLiteral("~PROJEKT*"),
                       QStringLiteral("AUTOINC*"), QStringLiteral("*.kvcopy~*")});
        }
        putRegisterBack();
        const auto expectTold = [&](const QByteArray& output) {
            const QString out = QString::fromUtf8(output);
            for (const QString& notice : c.told) EXPECT_EQ(out.count(notice), 1) << out.toStdString();
            for (const QString& notice : c.notTold) EXPECT_FALSE(out.contains(notice)) << out.toStdString();
        };
        const testing_env::ChildRun through = runChild(0);
        ASSERT_EQ(through.how, QProcess::NormalExit) << through.output.toStdString();
        expectTold(through.output);
        const std::optional<kill_points::Report> report = kill_points::readReport(through.output);
        ASSERT_TRUE(report) << through.output.toStdString();
        for (long at = 1; at <= report->points; ++at) {
            SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << report->points);
            putRegisterBack();
            if (runChild(at).how != QProcess::CrashExit) break;
            const testing_env::ChildRun next = runChild(0);
            ASSERT_EQ(next.how, QProcess::NormalExit) << next.output.toStdString();
            expectTold(next.output);
            // Told once: the start after that one tells nothing more.
            const testing_env::ChildRun after = runChild(0);
            for (const QString& notice : c.told) EXPECT_FALSE(after.output.contains(notice.toUtf8()));
            EXPECT_TRUE(QDir(dir_).entryList({QStringLiteral("~PROJEKT*")}, QDir::Files).isEmpty());
            if (HasFailure()) break;
        }
    }
}

}  // namespace
