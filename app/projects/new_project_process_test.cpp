// A new project's making (the wizard's "&Fertig") killed at each of its file steps (every write,
// sync, rename and removal): whatever the kill left, a project's directories without its row in
// the register, or its row, the next making of that project uses what is there. The register
// then holds the project once, with the directories it names, and every tag agrees.
#include "app/projects/new_project.h"
#include "app/projects/project_table.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <climits>

using namespace marovelion;

namespace {

const char* const kSubdirectories[] = {"CAD", "SACHDAT", "TEXTE", "TABELLEN", "MULTIMEDIA", "BILDER"};

// The project "Nord" with its six directories under the folder `base` (a native path).
NewProject nord(const QString& base) {
    NewProject p{QStringLiteral("Nord"), {}, QStringLiteral("Neues Baugebiet im Norden")};
    const QStringList fields{"Z_PFAD", "T_PFAD", "S_PFAD", "R_PFAD", "K_PFAD", "M_PFAD"};
    for (int i = 0; i < fields.size(); ++i)
        p.directories.emplace_back(fields[i], platform::fs::windowsPath(base) + QStringLiteral("\\NORD\\") +
                                                  QString::fromLatin1(kSubdirectories[i]));
    return p;
}

KV_TEST_CHILD_ENTRY(NewProjectChild) {
    const QString dir = qEnvironmentVariable("KV_NP_DBK");
    const QString base = qEnvironmentVariable("KV_NP_BASE");
    if (dir.isEmpty() || base.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(dir) + u'\\');
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) return 3;
    platform::xbase::Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue("KV_NP_KILL_AT");
    PM_DB table;
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const platform::Result<qint64> added = addProject(table, nord(base));
    kill_points::report(added.ok());
    std::_Exit(0);
}

class NewProjectKilled : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.create().ok());
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        dir_ = data_.dataDir();
        base_ = testing_env::freshDir(QStringLiteral("projekte"));
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("PROJEKTE*")});
        ASSERT_GE(pristine_.taken(), 2);
    }
    void TearDown() override { platform::xbase::Table::setHideDeleted(false); }

    QProcess::ExitStatus runChild(long killAt, QByteArray* out = nullptr) {
        const testing_env::ChildRun run =
            testing_env::runChild("NewProjectChild", {{QStringLiteral("KV_NP_DBK"), dir_},
                                                      {QStringLiteral("KV_NP_BASE"), base_},
                                                      {QStringLiteral("KV_NP_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        if (out) *out = run.output;
        return run.how;
    }
    // The rows named "Nord", with the directories each names that exist.
    int nordRows(QStringList* missing) {
        PM_DB table;
        int n = 0;
        for (bool ok = table.GoTop(); ok && !table.EoF(); ok = table.Skip(1)) {
            if (table.FieldGetTrim(QStringLiteral("P_NAME")) != u"Nord") continue;
            ++n;
            for (const QString field : {"Z_PFAD", "T_PFAD", "S_PFAD", "R_PFAD", "K_PFAD", "M_PFAD"}) {
                const auto native = platform::fs::nativePath(table.FieldGetTrim(field));
                if (!native.ok() || !QFileInfo(*native).isDir()) *missing << table.FieldGetTrim(field);
            }
        }
        return n;
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_, base_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(NewProjectKilled, AKillAtAnyFileStepLeavesWhatTheNextMakingOfTheProjectUses) {
    QByteArray out;
    ASSERT_EQ(runChild(0, &out), QProcess::NormalExit);
    const std::optional<kill_points::Report> report = kill_points::readReport(out);
    ASSERT_TRUE(report && report->succeeded) << out.toStdString();
    const long points = report->points;
    ASSERT_GT(points, 3);
    int dirsWithoutRow = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
        ASSERT_TRUE(QDir(base_ + QStringLiteral("/NORD")).removeRecursively());
        if (runChild(at) != QProcess::CrashExit) break;
        QStringList missing;
        const int rows = nordRows(&missing);
        EXPECT_LE(rows, 1);
        if (rows == 0 && QFileInfo(base_ + QStringLiteral("/NORD/CAD")).isDir()) ++dirsWithoutRow;
        // The next making of the project: refused as there only when the kill left its row.
        PM_DB table;
        bool taken = false;
        const platform::Result<qint64> again = addProject(table, nord(base_), &taken);
        table.Close();
        EXPECT_EQ(again.ok(), rows == 0) << again.message().toStdString();
        EXPECT_EQ(taken, rows == 1);
        missing.clear();
        EXPECT_EQ(nordRows(&missing), 1);
        EXPECT_EQ(missing, QStringList());
        auto t = platform::xbase::Table::open(dir_ + QStringLiteral("/PROJEKTE.DBF"));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        EXPECT_TRUE((*t)->verifyIndexes().ok());
    }
    EXPECT_GT(dirsWithoutRow, 0);
}

}  // namespace
