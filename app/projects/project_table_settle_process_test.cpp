// A structure rebuild of a table in a project's directory killed at each of its file steps (every
// write, sync, rename and removal) in a child process: before anything opens the table, opening
// the project settles what the kill left, so that the table stands under its name whole, old or
// new, with every tag it had, and the dictionary's index check passes on it.
#include "app/core/shell/shell_window.h"
#include "app/core/startup/data_dictionary.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_table.h"
#include "app/projects/project_window.h"
#include "app/projects/project_window_test_support.h"
#include "app/projects/projects.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <climits>

using namespace marovelion;

namespace {

using platform::xbase::Table;
using platform::xbase::Value;

const char* kOrtSource =
    "TABLE ORT\nDICTIONARY 3\n"
    "FIELD NAME C 10\nFIELD PLZ N 5\nFIELD NEU C 4\nDEFAULT NEU neu\n"
    "TAG NAME UPPER(NAME)\n";

// The child: the structure check of the project's ORT, killed at the point given (none: it runs
// through and prints how many points it passed).
KV_TEST_CHILD_ENTRY(ProjectTableRebuildChild) {
    const QByteArray dir = qgetenv("KV_SETTLE_DBK");
    const QString table = qEnvironmentVariable("KV_SETTLE_TABLE");
    if (dir.isEmpty() || table.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(QString::fromLocal8Bit(dir)));
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) std::_Exit(3);
    Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue("KV_SETTLE_KILL_AT");
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    UpdateProgress silent;
    bool added = false;
    const platform::Result<bool> checked = CHKSTRUCFROMDIC(table, QStringLiteral("DBFCDX"), {}, &added, &silent);
    kill_points::report(checked.ok() && *checked && added);
    std::_Exit(0);
}

class ProjectTableRebuildKilled : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProjects();
        RegisterProjectWindow();
        ASSERT_TRUE(data_.create().ok());
        ASSERT_TRUE(data_.buildTables({kOrtSource}, {"DATABASE", "STRUCTURE", "INDEX"}).ok());
        Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        const QString base = data_.root() + QStringLiteral("/PROJ/");
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("SACHDAT")));
        marovelion::testing::addProject(1, QStringLiteral("Plan Nord"),
                                        platform::fs::withTrailingBackslash(platform::fs::windowsPath(base)));
        dir_ = base + QStringLiteral("SACHDAT");
        table_ = platform::fs::windowsPath(dir_) + QStringLiteral("\\ORT");
        // The project's own ORT of an older layout: without NEU, with a tag of its own besides
        // the dictionary's.
        ASSERT_TRUE(Table::create(dir_ + QStringLiteral("/ORT.DBF"), {{"NAME", 'C', 10, 0}, {"PLZ", 'N', 5, 0}}).ok());
        {
            auto t = Table::open(dir_ + QStringLiteral("/ORT.DBF"));
            ASSERT_TRUE(t.ok());
            const std::pair<const char*, int> rows[] = {{"Celle", 29221}, {"Aachen", 52062}, {"Bonn", 53111}};
            for (const auto& [name, plz] : rows) {
                ASSERT_TRUE((*t)->append().ok());
                ASSERT_TRUE((*t)->fieldPut("NAME", Value(QString::fromLatin1(name))).ok());
                ASSERT_TRUE((*t)->fieldPut("PLZ", Value(plz)).ok());
            }
            ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).ok());
            ASSERT_TRUE((*t)->createOrder({QStringLiteral("PLZ"), QStringLiteral("STR(PLZ,5)"), {}}).ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("*")});
        ASSERT_EQ(pristine_.taken(), 2);  // ORT.DBF and ORT.CDX
    }
    void TearDown() override {
        shell_.reset();
        QApplication::processEvents();
        Table::setHideDeleted(false);
    }

    // "alt" or "neu" when ORT stands whole in that layout with its three places, both its tags
    // agreeing with them and the dictionary's index check passing; else what is wrong.
    QString wholeTable() {
        MyServer t(table_);
        if (!t.Used()) return QStringLiteral("nicht lesbar: ") + t.ErrorText();
        const bool fresh = t.FieldPos(QStringLiteral("NEU")) > 0;
        QStringList names;
        t.SetOrder(0);
        for (bool ok = t.GoTop(); ok && !t.EoF(); ok = t.Skip(1)) names << t.FieldGetTrim(QStringLiteral("NAME"));
        if (names != QStringList{QStringLiteral("Celle"), QStringLiteral("Aachen"), QStringLiteral("Bonn")})
            return QStringLiteral("Orte: ") + names.join(u',');
        QStringList problems;
        if (!CHKINDEXFROMDIC(t, QStringLiteral("ORT"), &problems))
            return QStringLiteral("Indexprüfung: ") + problems.join(u';') + t.ErrorText();
        t.Close();
        auto raw = Table::open(dir_ + QStringLiteral("/ORT.DBF"));
        if (!raw.ok()) return raw.message();
        if ((*raw)->orderNames() != QStringList{QStringLiteral("NAME"), QStringLiteral("PLZ")})
            return QStringLiteral("Ordnungen: ") + (*raw)->orderNames().join(u',');
        if (const platform::Status v = (*raw)->verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        return fresh ? QStringLiteral("neu") : QStringLiteral("alt");
    }

    testing_env::ChildRun runChild(long killAt) {
        const testing_env::ChildRun run = testing_env::runChild(
            "ProjectTableRebuildChild", {{QStringLiteral("KV_SETTLE_DBK"), data_.dataDir()},
                                         {QStringLiteral("KV_SETTLE_TABLE"), table_},
                                         {QStringLiteral("KV_SETTLE_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        return run;
    }

    // Opens the project as the shell does, in a shell of its own that then ends with it.
    void openProject() {
        shell_ = std::make_unique<MYSHELLWINDOW>();
        shell_->DATEIPROJEKTBEARBEITEN(QStringLiteral("Plan Nord"), QStringLiteral("TAB_INFO"), {});
        EXPECT_NE(shell_->OpenProjectNamed(QStringLiteral("Plan Nord")), nullptr);
        shell_.reset();
        QApplication::processEvents();
    }

    QStringList leftovers() const { return QDir(dir_).entryList({QStringLiteral("ORT.SW*")}, QDir::Files); }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    QString table_;
    testing_env::FileSnapshot pristine_;
    std::unique_ptr<MYSHELLWINDOW> shell_;
};

TEST_F(ProjectTableRebuildKilled, OpeningTheProjectSettlesATableWhoseRebuildAKillCutOff) {
    const testing_env::ChildRun through = runChild(0);
    ASSERT_EQ(through.how, QProcess::NormalExit) << through.output.toStdString();
    const std::optional<kill_points::Report> report = kill_points::readReport(through.output);
    ASSERT_TRUE(report) << through.output.toStdString();
    ASSERT_TRUE(report->succeeded) << through.output.toStdString();
    const long points = report->points;
    ASSERT_GT(points, 10);
    ASSERT_EQ(wholeTable(), QStringLiteral("neu"));

    int nameless = 0, leftOld = 0, leftNew = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
        if (runChild(at).how != QProcess::CrashExit) break;
        if (!QFile::exists(dir_ + QStringLiteral("/ORT.DBF"))) ++nameless;
        // Nothing has opened the table since the kill: opening the project settles it.
        openProject();
        EXPECT_TRUE(QFile::exists(dir_ + QStringLiteral("/ORT.DBF")));
        EXPECT_EQ(leftovers(), QStringList());
        const QString now = wholeTable();
        EXPECT_TRUE(now == u"alt" || now == u"neu") << now.toStdString();
        (now == u"neu" ? leftNew : leftOld)++;
    }
    // The kills fell between the renames too, where the table's name stood empty.
    EXPECT_GT(nameless, 0);
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
}

}  // namespace
