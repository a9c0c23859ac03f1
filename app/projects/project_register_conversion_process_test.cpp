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

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <climits>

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
                   QStringLiteral("AUTOINC*"), QStringLiteral("*.kvcopy~")});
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
            "RegisterConversionChild",
            {{QStringLiteral("KV_REGISTER_DIR"), dir_}, {QStringLiteral("KV_REGISTER_KILL_AT"), QString::number(killAt)}});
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
                                        QStringLiteral("*.kvcopy~"), QStringLiteral("PROJEKTE.DBT")},
                                       QDir::Files),
                  QStringList());
    }
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
}

}  // namespace
