// A "Format 2000i" export of an object profile killed at each of its file steps (every write,
// sync, rename and removal): whatever the kill left, the next export into that folder leaves
// nothing beside the targets, and the pair under the chosen name is whole, the old one or the
// new one.
//
// The exports are this test binary run again with KV_EXPORT_DATA set, as its child entry
// ProfileTableCopyExportChild; it is killed by the kill points at KV_EXPORT_KILL_AT.
#include "app/catalogue/profile_archive.h"
#include "app/catalogue/profile_test_support.h"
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

#include <optional>

using namespace marovelion;
using namespace marovelion::profile_testing;

namespace {

// keepFirstRecords() writes the profile under this name, and the child process exports it under
// the same name.
const QString kBase = QStringLiteral("KVNT0001");

// Every record of a table copy as text, every field with its memos, sorted; nullopt when it
// does not open or read whole.
std::optional<QStringList> readCopy(const QString& path) {
    // Read-only, because the check must not change the pair it judges.
    platform::xbase::OpenOptions o;
    o.readOnly = true;
    auto opened = platform::xbase::Table::open(platform::fs::windowsPath(path), o);
    if (!opened.ok()) return std::nullopt;
    platform::xbase::Table& t = **opened;
    QStringList rows;
    platform::Status st = t.goTop();
    while (st.ok() && !t.eof()) {
        QStringList cells;
        // Field numbers start at 1, so the loop includes fieldCount() itself.
        for (int i = 1; i <= t.fieldCount(); ++i) {
            const auto value = t.fieldGet(i);
            // One field that cannot be read rejects the whole copy; the rows gathered so far are
            // dropped rather than returned as a shorter table.
            if (!value.ok()) return std::nullopt;
            cells << value->textValue();
        }
        rows << cells.join(u'|');
        st = t.skip(1);
    }
    // The loop also ends when a move fails. Without this check a table that breaks off after its
    // third record would pass as a good copy of three rows.
    if (!st.ok()) return std::nullopt;
    // Sorting makes two copies compare equal whatever their record order; duplicates stay, so the
    // number of rows still counts.
    rows.sort();
    return rows;
}

// A file that is missing or cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The export that is killed, started by the test below.
KV_TEST_CHILD_ENTRY(ProfileTableCopyExportChild) {
    const QString dataDir = qEnvironmentVariable("KV_EXPORT_DATA");
    if (dataDir.isEmpty()) return 2;
    // The child is a process of its own, so the setting that freshData() made in the parent does
    // not reach it.
    platform::xbase::Table::setHideDeleted(true);
    // Armed only around the export, so start-up work is not exposed to the kill. An unset or
    // non-numeric variable reads as 0, the value the disarming call below passes.
    kill_points::arm(qEnvironmentVariableIntValue("KV_EXPORT_KILL_AT"), false, true);
    const platform::Status exported = exportProfileTableCopy(dataDir, kBase, qEnvironmentVariable("KV_EXPORT_TARGET"));
    kill_points::arm(0);
    if (!exported.ok()) {
        fprintf(stderr, "%s\n", qPrintable(exported.message()));
        return 1;
    }
    // runExport() looks for this word besides exit code 0, so a child that ends normally without
    // having exported is not taken for a success.
    printf("fertig\n");
    fflush(stdout);
    return 0;
}

namespace {

// Keeps two states of one profile: the exported pair of two records as raw bytes and rows, and the
// rows of the present five records. The test puts the older pair back from these bytes in each
// round instead of exporting it again.
class ProfileTableCopyExportKill : public ProfileData {
protected:
    void SetUp() override {
        freshData();
        outDir = testing_env::freshDir(QStringLiteral("austausch"));
        // Ends in a separator, so file names are appended directly. The export takes this Windows
        // form, while the checks read through outDir.
        windowsOut = platform::fs::windowsPath(outDir) + u'\\';
        // The older pair under the chosen name, exported while the profile held two records.
        keepFirstRecords(2);
        ASSERT_TRUE(exportProfileTableCopy(winDir(), kBase, windowsOut + QStringLiteral("EINS.OED")).ok());
        oldTable = readAll(outDir + QStringLiteral("/EINS.OED"));
        oldMemo = readAll(outDir + QStringLiteral("/EINS.FPT"));
        const auto older = readCopy(outDir + QStringLiteral("/EINS.OED"));
        ASSERT_TRUE(older.has_value());
        oldRows = *older;
        // The profile as it is now: five records.
        keepFirstRecords(5);
        // Read from the profile's own table and not from an export, so the expected rows do not
        // depend on the code under test.
        const auto now = readCopy(path(kBase + QStringLiteral(".DBF")));
        ASSERT_TRUE(now.has_value());
        freshRows = *now;
        ASSERT_EQ(freshRows.size(), 5);
        // If both states had the same rows, the test could not tell an old pair from a new one.
        ASSERT_NE(freshRows, oldRows);
    }

    // The profile's table: the first `records` records of the built-in one with their memos.
    void keepFirstRecords(std::uint32_t records) {
        // QFile::copy() does not overwrite, so the files of the previous call must go first. On
        // the first call there may be nothing to remove, hence the unchecked result.
        for (const char* ext : {".DBF", ".FPT"}) {
            QFile::remove(path(kBase + QLatin1String(ext)));
            ASSERT_TRUE(copyDataFile(QStringLiteral("KVNT0000") + QLatin1String(ext), kBase + QLatin1String(ext)));
        }
        platform::xbase::OpenOptions exclusive;
        // pack() rewrites the table, which in xBase needs exclusive use.
        exclusive.shared = false;
        auto opened = platform::xbase::Table::open(path(kBase + QStringLiteral(".DBF")), exclusive);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        platform::xbase::Table& t = *opened.value();
        const auto count = t.recCount();
        ASSERT_TRUE(count.ok());
        ASSERT_GT(count.value(), records);
        // Deleting only marks a record, so the numbers stay put until pack(). With 5 to keep and 8
        // in the table, records 6, 7 and 8 are marked.
        for (std::uint32_t r = records + 1; r <= count.value(); ++r)
            ASSERT_TRUE(t.goTo(r).ok() && t.deleteRecord().ok()) << r;
        const platform::Status packed = t.pack();
        ASSERT_TRUE(packed.ok()) << packed.message().toStdString();
        ASSERT_TRUE(t.close().ok());
    }

    // Hidden and system files are listed too, so a leftover cannot escape the check. The order by
    // name is the one the expected lists in the test are written in.
    QStringList files() const { return QDir(outDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }

    // Runs the export killed at `killAt`; true when it got through.
    bool runExport(long killAt, const QString& target) {
        const testing_env::ChildRun run = testing_env::runChild(
            "ProfileTableCopyExportChild", {{QStringLiteral("KV_EXPORT_DATA"), winDir()},
                                            {QStringLiteral("KV_EXPORT_TARGET"), target},
                                            {QStringLiteral("KV_EXPORT_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        // A killed child shows up as a crash, which is an expected outcome here. Any other ending
        // must be a complete export; a child that returns 1 fails the expectation below but still
        // yields true, which ends the caller's loop.
        if (run.how == QProcess::CrashExit) return false;
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("fertig")) << run.output.toStdString();
        return true;
    }

    QString outDir;
    QString windowsOut;
    QByteArray oldTable, oldMemo;
    QStringList oldRows, freshRows;
};

TEST_F(ProfileTableCopyExportKill, AKillAtEveryFileStepLeavesNothingTheNextExportDoesNotClear) {
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "over an older pair" : "to a new name");
        int kills = 0, leftScratch = 0, leftNoTable = 0, leftHalfPair = 0, finished = 0, undone = 0;
        bool through = false;
        // The kill moves one step further each round. The first export that survives has fewer
        // steps than killAt, so later values would kill nothing and the loop stops.
        for (long killAt = 1; !through && killAt < 400; ++killAt) {
            SCOPED_TRACE(killAt);
            // Each round starts from an emptied folder, so whatever is found afterwards comes from
            // this round's kill.
            for (const QString& f : files()) ASSERT_TRUE(QFile::remove(outDir + u'/' + f));
            if (replacing) {
                ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/EINS.OED"), oldTable));
                ASSERT_TRUE(testing_env::writeFile(outDir + QStringLiteral("/EINS.FPT"), oldMemo));
            }
            through = runExport(killAt, windowsOut + QStringLiteral("EINS.OED"));
            const QStringList left = files();
            if (!through) {
                ++kills;
                // This count and the two below only feed the printed summary; any of these states
                // is allowed right after a kill.
                if (left.filter(QStringLiteral("~KVEXP")).size()) ++leftScratch;
                if (replacing && !left.contains(QStringLiteral("EINS.OED"))) ++leftNoTable;
                // Half a pair means that just one of the two files exists, or that the memo file
                // has already changed while the table still has its old bytes.
                if (left.contains(QStringLiteral("EINS.FPT")) != left.contains(QStringLiteral("EINS.OED")) ||
                    (replacing && left.contains(QStringLiteral("EINS.OED")) &&
                     readAll(outDir + QStringLiteral("/EINS.FPT")) != oldMemo &&
                     readAll(outDir + QStringLiteral("/EINS.OED")) == oldTable))
                    ++leftHalfPair;
            }
            // The next export into the folder.
            const platform::Status next =
                exportProfileTableCopy(winDir(), kBase, windowsOut + QStringLiteral("ZWEI.OED"));
            // This export runs in the test's own process and writes to another name, so a change
            // to the EINS files now comes from its clearing up.
            ASSERT_TRUE(next.ok()) << next.message().toStdString();
            const QStringList after = files();
            const QStringList expectedWithPair{QStringLiteral("EINS.FPT"), QStringLiteral("EINS.OED"),
                                               QStringLiteral("ZWEI.FPT"), QStringLiteral("ZWEI.OED")};
            const QStringList expectedWithout{QStringLiteral("ZWEI.FPT"), QStringLiteral("ZWEI.OED")};
            // The table alone decides which list is expected; the comparison then demands its memo
            // file too. A lone EINS.OED or a leftover scratch file fails it.
            const bool pair = after.contains(QStringLiteral("EINS.OED"));
            EXPECT_EQ(after, pair ? expectedWithPair : expectedWithout) << left.join(u' ').toStdString();
            EXPECT_TRUE(readCopy(outDir + QStringLiteral("/ZWEI.OED")) == freshRows);
            // No pair is right only for a new name, where the killed export was undone; an older
            // pair must survive in one form or the other.
            if (!pair) {
                EXPECT_FALSE(replacing) << "the older pair is gone";
                if (!through) ++undone;
                continue;
            }
            const std::optional<QStringList> rows = readCopy(outDir + QStringLiteral("/EINS.OED"));
            if (!rows.has_value()) {
                ADD_FAILURE() << "the pair under the chosen name does not read whole: "
                              << left.join(u' ').toStdString();
                continue;
            }
            if (*rows == freshRows) {
                if (!through) ++finished;
            } else {
                // Under a new name there was no older pair, so rows other than the fresh ones fail
                // there.
                EXPECT_TRUE(replacing && *rows == oldRows) << "neither the older pair nor the new one";
                ++undone;
            }
        }
        EXPECT_TRUE(through);
        // If the kill points never fired, the first run would get through and the checks above
        // would pass without testing anything.
        EXPECT_GT(kills, 10);
        printf(
            "[ kill runs ] %s: %d kills before the export got through; %d left scratch files, %d no table and "
            "%d a half pair under the chosen name; the next export finished %d and undid %d\n",
            replacing ? "over an older pair" : "to a new name", kills, leftScratch, leftNoTable, leftHalfPair, finished,
            undone);
    }
}

}  // namespace
