// A table-copy export of the register killed at each of its file steps (every write, sync,
// rename and removal): whatever the kill left, the next export into that folder leaves nothing
// beside the targets, and the pair under the chosen name is whole, the old one or the new one.
//
// The exports are this test binary run again with KV_EXPORT_DBK set, as its child entry
// TableCopyExportChild; it is killed by the kill points at KV_EXPORT_KILL_AT.
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_table.h"
#include "app/projects/project_transfer.h"
#include "app/projects/register_test_support.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <csignal>

using namespace marovelion;

namespace {

using Rows = std::vector<std::pair<QString, QString>>;  // name, memo text

// Listed in name order, because readCopy sorts what it reads before the two are compared.
const Rows kOldRows{{QStringLiteral("Alt 1"), QStringLiteral("alte Notiz eins")},
                    {QStringLiteral("Alt 2"), QStringLiteral("alte Notiz zwei")}};

// Each memo repeats its whole sentence 40 times: "Neue Notiz zu Nord: " has 20 characters, which
// gives 800. A memo cut short therefore shows up in the comparison.
Rows newRows() {
    Rows rows;
    for (const char* name : {"Nord", "Süd", "Ost", "West"})
        rows.emplace_back(QString::fromUtf8(name),
                          QStringLiteral("Neue Notiz zu %1: ").arg(QString::fromUtf8(name)).repeated(40));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows of a table copy with their memos; nullopt when it does not open or read whole.
std::optional<Rows> readCopy(const QString& path) {
    platform::xbase::OpenOptions o;
    // Read-only, so that checking a copy cannot change the files being judged.
    o.readOnly = true;
    auto opened = platform::xbase::Table::open(platform::fs::windowsPath(path), o);
    if (!opened.ok()) return std::nullopt;
    platform::xbase::Table& t = **opened;
    Rows rows;
    // An empty table is at its end straight away and yields an empty list, which differs from
    // nullopt: it could be read but held no rows.
    platform::Status st = t.goTop();
    while (st.ok() && !t.eof()) {
        const auto name = t.fieldGet(QStringLiteral("P_NAME"));
        const auto info = t.fieldGet(QStringLiteral("INFO"));
        if (!name.ok() || !info.ok()) return std::nullopt;
        // The name is trimmed because a character field is padded with blanks to its width. The
        // memo is compared exactly as stored.
        rows.emplace_back(name->textValue().trimmed(), info->textValue());
        st = t.skip(1);
    }
    // The loop stops both at the end of the table and on a failed step. Without this check, a copy
    // that breaks off midway would pass as a shorter but whole one.
    if (!st.ok()) return std::nullopt;
    std::sort(rows.begin(), rows.end());  // the copy follows the register's order
    return rows;
}

// A file that cannot be opened gives the same empty result as an empty file, so a missing memo
// file counts as different from the old one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The export that is killed, started by the test below.
KV_TEST_CHILD_ENTRY(TableCopyExportChild) {
    const QString dbk = qEnvironmentVariable("KV_EXPORT_DBK");
    if (dbk.isEmpty()) return 2;
    // Both the program's work directory and the process's current directory are set before PM_DB
    // is created, since it is given no path.
    SetWorkDir(platform::fs::windowsPath(dbk) + u'\\');
    if (const platform::Status cd = platform::fs::setCurrentDirectory(platform::fs::windowsPath(dbk)); !cd.ok()) {
        fprintf(stderr, "%s\n", qPrintable(cd.message()));
        return 1;
    }
    // The setting belongs to the process, so the fixture's own call does not reach this child. It
    // keeps the deleted older rows out of the export.
    platform::xbase::Table::setHideDeleted(true);
    PM_DB table;
    if (!table.Used()) {
        fprintf(stderr, "%s\n", qPrintable(table.ErrorText()));
        return 1;
    }
    // Armed only once the table is open, so that step 1 is the first file step of the export and
    // not of opening the register.
    kill_points::arm(qEnvironmentVariableIntValue("KV_EXPORT_KILL_AT"), false, true);
    const platform::Status exported = exportTableCopy(table, qEnvironmentVariable("KV_EXPORT_TARGET"), false, {}, true);
    // Disarmed again so that closing the table and leaving the process cannot trigger a kill.
    kill_points::arm(0);
    if (!exported.ok()) {
        fprintf(stderr, "%s\n", qPrintable(exported.message()));
        return 1;
    }
    // Printed only after a successful export. runExport looks for it besides exit code 0, so a
    // child that ended early without an error is not taken for a finished one.
    printf("fertig\n");
    fflush(stdout);
    return 0;
}

namespace {

class TableCopyExportKill : public ::testing::Test {
protected:
    // Leaves the register holding only the new rows, while the older pair survives as bytes in
    // memory. An exported copy can then be told apart by its content: old rows or new ones.
    void SetUp() override {
        ASSERT_TRUE(data.create().ok());
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        outDir = testing_env::freshDir(QStringLiteral("export"));
        windowsOut = platform::fs::windowsPath(outDir) + u'\\';
        // The older pair under the chosen name, exported before the register changed.
        for (std::size_t i = 0; i < kOldRows.size(); ++i)
            ASSERT_TRUE(marovelion::testing::addProject(int(1000 + i), kOldRows[i].first, kOldRows[i].second));
        {
            // The block closes the register before its rows are deleted and added below.
            PM_DB reg;
            ASSERT_TRUE(exportTableCopy(reg, windowsOut + QStringLiteral("EINS.PED"), false).ok());
        }
        // The bytes are kept because the test empties the folder before each run and writes the
        // older pair back from here.
        oldTable = readAll(outDir + QStringLiteral("/EINS.PED"));
        oldMemo = readAll(outDir + QStringLiteral("/EINS.FPT"));
        for (const auto& row : kOldRows) ASSERT_TRUE(marovelion::testing::deleteProject(row.first));
        const Rows rows = newRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(marovelion::testing::addProject(int(2000 + i), rows[i].first, rows[i].second));
    }

    // Hidden and system files are included so that no leftover escapes the check. The name order
    // lets the result be compared directly with a fixed list.
    QStringList files() const { return QDir(outDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }

    // Runs the export killed at `killAt`; true when it got through.
    bool runExport(long killAt, const QString& target) {
        const testing_env::ChildRun run = testing_env::runChild(
            "TableCopyExportChild", {{QStringLiteral("KV_EXPORT_DBK"), data.dataDir()},
                                     {QStringLiteral("KV_EXPORT_TARGET"), target},
                                     {QStringLiteral("KV_EXPORT_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        // Only a crash exit counts as killed. An ordinary exit with an error fails the
        // expectations below but still returns true, which ends the caller's loop instead of
        // repeating the same error at later steps.
        if (run.how == QProcess::CrashExit) return false;
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("fertig")) << run.output.toStdString();
        return true;
    }

    marovelion::testing::DataDirFixture data;
    QString outDir;
    QString windowsOut;
    QByteArray oldTable, oldMemo;
};

// Raises the kill position by one per run until an export gets through. If an export had 30 steps,
// runs 1 to 30 would be killed and run 31 would end the loop.
TEST_F(TableCopyExportKill, AKillAtEveryFileStepLeavesNothingTheNextExportDoesNotClear) {
    const Rows fresh = newRows();
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "over an older pair" : "to a new name");
        int kills = 0, leftScratch = 0, leftHalfPair = 0, finished = 0, undone = 0;
        bool through = false;
        for (long killAt = 1; !through && killAt < 400; ++killAt) {
            SCOPED_TRACE(killAt);
            // Every run starts from an emptied folder, which also removes the ZWEI pair of the run
            // before.
            for (const QString& f : files()) ASSERT_TRUE(QFile::remove(outDir + u'/' + f));
            if (replacing) {
                ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/EINS.PED"), oldTable));
                ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/EINS.FPT"), oldMemo));
            }
            through = runExport(killAt, windowsOut + QStringLiteral("EINS.PED"));
            const QStringList left = files();
            if (!through) {
                ++kills;
                if (left.filter(QStringLiteral("~KVEXP")).size()) ++leftScratch;
                // A half pair is one file without the other or, when replacing, the older table
                // beside a memo file that is no longer the old one. A kill between the two
                // replacements can leave the latter.
                if (left.contains(QStringLiteral("EINS.FPT")) != left.contains(QStringLiteral("EINS.PED")) ||
                    (replacing && left.contains(QStringLiteral("EINS.PED")) &&
                     readAll(outDir + QStringLiteral("/EINS.FPT")) != oldMemo &&
                     readAll(outDir + QStringLiteral("/EINS.PED")) == oldTable))
                    ++leftHalfPair;
            }
            // The next export into the folder.
            {
                // This export runs in the test process and is not killed. It uses another name, so
                // whatever becomes of EINS is the result of clearing up and not of overwriting it.
                PM_DB reg;
                const platform::Status next = exportTableCopy(reg, windowsOut + QStringLiteral("ZWEI.PED"), false);
                ASSERT_TRUE(next.ok()) << next.message().toStdString();
            }
            const QStringList after = files();
            const QStringList expectedWithPair{QStringLiteral("EINS.FPT"), QStringLiteral("EINS.PED"),
                                               QStringLiteral("ZWEI.FPT"), QStringLiteral("ZWEI.PED")};
            const QStringList expectedWithout{QStringLiteral("ZWEI.FPT"), QStringLiteral("ZWEI.PED")};
            // The table file alone decides which list is expected, so a memo file left without its
            // table fails the comparison.
            const bool pair = after.contains(QStringLiteral("EINS.PED"));
            EXPECT_EQ(after, pair ? expectedWithPair : expectedWithout) << left.join(u' ').toStdString();
            EXPECT_TRUE(readCopy(outDir + QStringLiteral("/ZWEI.PED")) == fresh);
            // Having no pair is allowed only for a new name, where the killed export may be undone
            // completely. When replacing, the older pair has to survive.
            if (!pair) {
                EXPECT_FALSE(replacing) << "the older pair is gone";
                if (!through) ++undone;
                continue;
            }
            const std::optional<Rows> rows = readCopy(outDir + QStringLiteral("/EINS.PED"));
            ASSERT_TRUE(rows.has_value()) << "the pair under the chosen name does not read whole";
            // The new rows are accepted in both modes, the old ones only when replacing. The run
            // that got through is not counted as finished by the next export.
            if (*rows == fresh) {
                if (!through) ++finished;
            } else {
                EXPECT_TRUE(replacing && *rows == kOldRows) << "neither the older pair nor the new one";
                ++undone;
            }
        }
        // Fails if the export was still being killed at step 399, the last one the loop tries.
        EXPECT_TRUE(through);
        // Guards against an empty proof: if the kill points did not fire, the first run would get
        // through and the checks above would have tested no interruption.
        EXPECT_GT(kills, 10);
        printf(
            "[ kill runs ] %s: %d kills before the export got through; %d left scratch files, %d a half pair "
            "under the chosen name; the next export finished %d and undid %d\n",
            replacing ? "over an older pair" : "to a new name", kills, leftScratch, leftHalfPair, finished, undone);
    }
}

}  // namespace
