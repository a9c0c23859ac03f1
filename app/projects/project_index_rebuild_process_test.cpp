// The start's rebuild of the project register's index (after a reorganisation removed it)
// killed at each of its file steps in a child process: whatever the kill left, the next start
// rebuilds the index whole with both orders and the projects are there to be shown; it never
// reports the register busy. Busy it is only while another workstation (a process of its own)
// has the register open: its damaged index is then left to a later start.
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_table.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>

using namespace marovelion;

namespace {

using platform::xbase::Table;
using platform::xbase::Value;

// The child: the start's register check in the data directory given, killed at the point given
// (none: it runs through and prints how many points it passed, and whether the register could
// be shown without a notice).
KV_TEST_CHILD_ENTRY(RegisterIndexChild) {
    const QByteArray dir = qgetenv("KV_REGISTER_DIR");
    if (dir.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(QString::fromLocal8Bit(dir)));
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) std::_Exit(3);
    Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue("KV_REGISTER_KILL_AT");
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const ProjectRegisterCheck check = checkProjectRegister();
    kill_points::report(check.present && check.notice.isEmpty());
    std::_Exit(0);
}

// Another workstation: it has the register open (shared, as its windows do) from the moment it
// lays down "held" until "release" appears beside it.
KV_TEST_CHILD_ENTRY(RegisterHolderChild) {
    const QString dir = qEnvironmentVariable("KV_REGISTER_DIR");
    if (dir.isEmpty()) return 2;
    auto t = Table::open(dir + QStringLiteral("/PROJEKTE.DBF"));
    if (!t.ok()) return 3;
    if (!testing_env::writeFile(dir + QStringLiteral("/held"), "1")) return 4;
    while (!QFile::exists(dir + QStringLiteral("/release"))) QThread::msleep(20);
    (void)(*t)->close();
    return 0;
}

class RegisterIndexKilled : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        dir_ = data_.dataDir();
        Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        {
            PM_DB table;
            ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
            const std::pair<int, const char*> projects[] = {{1002, "Nordost"}, {1000, "Nord"}, {1001, "Au"}};
            for (const auto& [nr, name] : projects) {
                ASSERT_TRUE(table.Append());
                ASSERT_TRUE(table.FieldPut(QStringLiteral("P_NR"), Value(nr)));
                ASSERT_TRUE(table.FieldPut(QStringLiteral("P_NAME"), QString::fromUtf8(name)));
                ASSERT_TRUE(table.SaveRecord());
            }
            table.Close();
        }
        // What the reorganisation leaves: the register without its index.
        ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/PROJEKTE.CDX")));
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("PROJEKTE*"), QStringLiteral("*.kvcopy~*")});
        ASSERT_EQ(pristine_.taken(), 2);  // the DBF and its memo
    }
    void TearDown() override { Table::setHideDeleted(false); }

    // "ganz" when the register opens with both orders agreeing with its three projects; else
    // what is wrong.
    QString wholeRegister() {
        auto t = Table::open(dir_ + QStringLiteral("/PROJEKTE.DBF"));
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        if ((*t)->orderNames() != QStringList{QStringLiteral("PROJEKTE"), QStringLiteral("PROJ_NR")})
            return QStringLiteral("Ordnungen: ") + (*t)->orderNames().join(u',');
        if (const platform::Status v = (*t)->verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        (void)(*t)->close();
        const QStringList names = ProjectNames();
        if (names != QStringList{QStringLiteral("Au"), QStringLiteral("Nord"), QStringLiteral("Nordost")})
            return QStringLiteral("Projekte: ") + names.join(u',');
        return QStringLiteral("ganz");
    }

    testing_env::ChildRun runChild(long killAt) {
        const testing_env::ChildRun run = testing_env::runChild(
            "RegisterIndexChild", {{QStringLiteral("KV_REGISTER_DIR"), dir_},
                                   {QStringLiteral("KV_REGISTER_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        return run;
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(RegisterIndexKilled, AKillAtAnyFileStepOfTheRebuildLeavesTheNextStartTheProjectsToShow) {
    const testing_env::ChildRun through = runChild(0);
    ASSERT_EQ(through.how, QProcess::NormalExit) << through.output.toStdString();
    const std::optional<kill_points::Report> report = kill_points::readReport(through.output);
    ASSERT_TRUE(report) << through.output.toStdString();
    ASSERT_TRUE(report->succeeded) << through.output.toStdString();
    const long points = report->points;
    ASSERT_GT(points, 2);
    ASSERT_EQ(wholeRegister(), QStringLiteral("ganz"));

    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
        if (runChild(at).how != QProcess::CrashExit) break;
        // The next start: no notice, the index whole, every project there.
        const testing_env::ChildRun next = runChild(0);
        ASSERT_EQ(next.how, QProcess::NormalExit) << next.output.toStdString();
        const std::optional<kill_points::Report> again = kill_points::readReport(next.output);
        ASSERT_TRUE(again) << next.output.toStdString();
        EXPECT_TRUE(again->succeeded) << next.output.toStdString();
        EXPECT_EQ(wholeRegister(), QStringLiteral("ganz"));
    }
}

}  // namespace

namespace {

// A damaged index under a register another workstation has open is not rebuilt from under it:
// the start says the register is busy, naming the file and why; once that workstation has let
// go, the next start rebuilds it and shows the projects.
TEST_F(RegisterIndexKilled, OnlyARegisterAnotherWorkstationHasOpenIsBusy) {
    ASSERT_TRUE(CHKPROJEKTDB());
    const QString cdx = dir_ + QStringLiteral("/PROJEKTE.CDX");
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_REGISTER_DIR"), dir_);
    env.insert(QStringLiteral("KORVALIN_REGISTRY_DIR"), testing_env::freshDir(QStringLiteral("andere-registry")));
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("RegisterHolderChild"));
    ASSERT_TRUE(testing_env::waitFor([&] { return QFile::exists(dir_ + QStringLiteral("/held")); }))
        << other.readAll().toStdString();
    ASSERT_TRUE(testing_env::writeFile(cdx, QByteArray(3000, 'x')));
    const ProjectRegisterCheck busy = checkProjectRegister();
    EXPECT_TRUE(busy.present);
    EXPECT_TRUE(busy.notice.contains(QStringLiteral("zur Zeit nicht geöffnet")) &&
                busy.notice.contains(QStringLiteral("PROJEKTE.DBF")) &&
                busy.notice.contains(QStringLiteral("anderen Benutzer")))
        << busy.notice.toStdString();
    QFile damaged(cdx);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), QByteArray(3000, 'x'));
    damaged.close();
    ASSERT_TRUE(testing_env::writeFile(dir_ + QStringLiteral("/release"), "1"));
    ASSERT_TRUE(testing_env::processEnded(other));
    EXPECT_EQ(other.exitCode(), 0) << other.readAll().toStdString();
    const ProjectRegisterCheck again = checkProjectRegister();
    EXPECT_TRUE(again.present);
    EXPECT_TRUE(again.notice.isEmpty()) << again.notice.toStdString();
    EXPECT_EQ(wholeRegister(), QStringLiteral("ganz"));
}

}  // namespace
