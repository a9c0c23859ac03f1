// The project import as several processes run it: two workstations importing one table copy at
// the same moment, and an import killed at each of its file steps (the engine's kill points),
// after which the next start or import takes back what it appended.
#include "app/projects/import_journal.h"
#include "app/projects/project_table.h"
#include "app/projects/project_transfer.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/startup_notices.h"
#include "app/core/startup/startup_steps.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/projects.h"
#include "app/projects/register_test_support.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace marovelion;

namespace {

const QString kDirVar = QStringLiteral("KORVALIN_IMPORT_DBK");
const QString kFileVar = QStringLiteral("KORVALIN_IMPORT_FILE");
const QString kBarrierVar = QStringLiteral("KORVALIN_IMPORT_BARRIER");  // "<dir>|<own name>|<count>"
const QString kKillVar = QStringLiteral("KORVALIN_IMPORT_KILL");        // the kill point, from 1

QStringList visibleNames() {
    QStringList names;
    PM_DB table;
    for (bool ok = table.GoTop(); ok && !table.EoF(); ok = table.Skip(1))
        names << table.FieldGetTrim(QStringLiteral("P_NAME"));
    names.sort();
    return names;
}

std::unique_ptr<QProcess> startChild(const std::map<QString, QString>& vars) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : vars) env.insert(k, v);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("ProjectImportChild"));
    return p;
}

class ProjectImportProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.create().ok());
        platform::xbase::Table::setHideDeleted(true);
        ASSERT_TRUE(CHKPROJEKTDB());
        RegisterProjects();
    }
    // A table copy of `names` beside the data directory; the register holds `kept` afterwards.
    QString tableCopyOf(const QStringList& names, const QStringList& kept,
                        const QString& folder = QStringLiteral("archiv")) {
        int number = 1000;
        for (const QString& n : kept) EXPECT_TRUE(marovelion::testing::addProject(++number, n));
        for (const QString& n : names)
            EXPECT_TRUE(marovelion::testing::addProject(++number, n, QStringLiteral("Notiz ") + n,
                                                        QStringLiteral("Z:\\PLAN\\") + n));
        const QString out = testing_env::freshDir(folder);
        const QString copy = platform::fs::windowsPath(out) + QStringLiteral("\\PROJEKTE_EXPORT.PED");
        {
            PM_DB reg;
            EXPECT_TRUE(exportTableCopy(reg, copy, false).ok());
        }
        for (const QString& n : names) EXPECT_TRUE(marovelion::testing::deleteProject(n));
        return copy;
    }

    marovelion::testing::DataDirFixture data;
};

}  // namespace

// One workstation's import, started by the tests below; skipped unless started by them. With
// a barrier it reads the file and answers its questions, then waits until every other importer
// has read too before it appends: so all of them read a register without the others' rows.
KV_TEST_CHILD_ENTRY(ProjectImportChild) {
    const QString dir = qEnvironmentVariable(kDirVar.toLatin1().constData());
    if (dir.isEmpty()) return 2;
    if (!(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok())) return 1;
    platform::xbase::Table::setHideDeleted(true);
    PM_DB reg;
    if (!reg.Used()) {
        std::fprintf(stderr, "%s\n", qPrintable(reg.ErrorText()));
        return 1;
    }
    const QString file = qEnvironmentVariable(kFileVar.toLatin1().constData());
    // Every duplicate question answered No, and counted by the half of the import that asked it.
    int askedReading = 0;
    int askedAppending = 0;
    int* asked = &askedReading;
    const auto skipHeld = [&asked](const QString&, const QString&, const QString&) {
        ++*asked;
        return false;
    };
    ImportPlan plan;
    const ImportResult read = readProjectImport(reg, file, skipHeld, {}, &plan);
    if (!read.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(read.message));
        return 1;
    }
    const QStringList barrier = qEnvironmentVariable(kBarrierVar.toLatin1().constData()).split(u'|');
    if (barrier.size() == 3) {
        QFile mark(barrier[0] + u'/' + barrier[1]);
        if (!(mark.open(QIODevice::WriteOnly))) return 1;
        mark.close();
        const int count = barrier[2].toInt();
        QDeadlineTimer bound(120000);
        while (QDir(barrier[0]).entryList(QDir::Files).size() < count && !bound.hasExpired()) QThread::msleep(5);
        if (bound.hasExpired()) return 1;
    }
    const long killAt = qEnvironmentVariable(kKillVar.toLatin1().constData()).toLong();
    if (killAt > 0) kill_points::arm(killAt);
    asked = &askedAppending;
    const ImportResult appended = appendProjectImport(reg, plan, skipHeld);
    kill_points::arm(0);
    if (!appended.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(appended.message));
        return 1;
    }
    std::printf("imported %d skipped %d asked %d %d\n", appended.outcome.imported, appended.outcome.skipped,
                askedReading, askedAppending);
    return 0;
}

// Two workstations import one table copy of twelve projects (and of the register's own one) at
// the same moment, both answering No to every duplicate question. Both read the register before
// either appends, so neither is asked while reading about the twelve; each name is checked
// again and appended under the register's lock, and a name the other workstation took meanwhile
// gets the question there, whose No skips the row: every project once, none with a suffix.
TEST_F(ProjectImportProcesses, TwoWorkstationsImportingOneFileMakeNoNameTwice) {
    QStringList names;
    for (int i = 1; i <= 12; ++i) names << QStringLiteral("Bebauungsplan %1").arg(i);
    const QString copy = tableCopyOf(names, {QStringLiteral("Nordhang")});
    ASSERT_EQ(visibleNames(), QStringList{QStringLiteral("Nordhang")});
    const QString barrier = testing_env::freshDir(QStringLiteral("schranke"));
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char* who : {"A", "B"})
        children.push_back(
            startChild({{kDirVar, data.dataDir()},
                        {kFileVar, copy},
                        {kBarrierVar, barrier + u'|' + QString::fromLatin1(who) + QStringLiteral("|2")}}));
    int imported = 0;
    int askedAppending = 0;
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(240000));
        const QString out = QString::fromLocal8Bit(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        int i = 0, skipped = 0, reading = 0, appending = 0;
        const int report = out.indexOf(QStringLiteral("imported "));
        ASSERT_GE(report, 0) << out.toStdString();
        ASSERT_EQ(std::sscanf(qPrintable(out.mid(report)), "imported %d skipped %d asked %d %d", &i, &skipped, &reading,
                              &appending),
                  4)
            << out.toStdString();
        EXPECT_EQ(reading, 1) << "only the register's own project is held while the file is read";
        EXPECT_EQ(i + skipped, 13) << out.toStdString();
        EXPECT_EQ(skipped, reading + appending) << out.toStdString();
        imported += i;
        askedAppending += appending;
    }
    QStringList whole = names + QStringList{QStringLiteral("Nordhang")};
    whole.sort();
    EXPECT_EQ(visibleNames(), whole);
    EXPECT_EQ(imported, 12);
    EXPECT_EQ(askedAppending, 12) << "each project the other workstation took is asked about once";
}

// Two workstations import, at the same moment, names the CAD program reads alike ("Am Bach 1"
// here, "Am_Bach 1" there): each name is looked at under the register's lock against what the
// other appended, so each key comes into the register once, and the other's row is skipped.
TEST_F(ProjectImportProcesses, TwoWorkstationsImportingNamesTheCadReadsAlikeMakeEachOnce) {
    QStringList spaced, underscored;
    for (int i = 1; i <= 6; ++i) {
        spaced << QStringLiteral("Am Bach %1").arg(i);
        underscored << QStringLiteral("Am_Bach_%1").arg(i);
    }
    const QString here = tableCopyOf(spaced, {}, QStringLiteral("archiv_a"));
    const QString there = tableCopyOf(underscored, {}, QStringLiteral("archiv_b"));
    ASSERT_EQ(visibleNames(), QStringList());
    const QString barrier = testing_env::freshDir(QStringLiteral("schranke"));
    std::vector<std::unique_ptr<QProcess>> children;
    for (const auto& [who, copy] : {std::pair{"A", here}, std::pair{"B", there}})
        children.push_back(
            startChild({{kDirVar, data.dataDir()},
                        {kFileVar, copy},
                        {QStringLiteral("KORVALIN_REGISTRY_DIR"), testing_env::freshDir(QStringLiteral("reg_") + who)},
                        {kBarrierVar, barrier + u'|' + QString::fromLatin1(who) + QStringLiteral("|2")}}));
    int imported = 0, skipped = 0;
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(240000));
        const QString out = QString::fromLocal8Bit(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        int i = 0, s = 0, reading = 0, appending = 0;
        const int report = out.indexOf(QStringLiteral("imported "));
        ASSERT_GE(report, 0) << out.toStdString();
        ASSERT_EQ(std::sscanf(qPrintable(out.mid(report)), "imported %d skipped %d asked %d %d", &i, &s, &reading,
                              &appending),
                  4)
            << out.toStdString();
        imported += i;
        skipped += s;
    }
    EXPECT_EQ(imported, 6);
    EXPECT_EQ(skipped, 6);
    QStringList keys;
    for (const QString& n : visibleNames()) keys << MYSHELLWINDOW::ProjectKey(n);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 6) << visibleNames().join(u'|').toStdString();
    EXPECT_EQ(visibleNames().size(), 6) << visibleNames().join(u'|').toStdString();
}

// The records of the register's file, deleted ones too, as a read-only open counts them.
int recordsOnDisk(const QString& dataDir) {
    platform::xbase::OpenOptions o;
    o.readOnly = true;
    auto t = platform::xbase::Table::open(dataDir + QStringLiteral("/PROJEKTE.DBF"), o);
    if (!t.ok()) return -1;
    const auto count = (*t)->recCount();
    (void)(*t)->close();
    return count.ok() ? int(*count) : -1;
}

// An import killed at each file step it makes (the register, its memo and index, the counter
// table, the journal): the next start (or import) takes back every row it appended and names
// each, also one the kill caught halfway through its write, which the table's mending marks
// deleted, and one whose values never reached the file; an import that ran to its end is left
// whole. The register is never left half-imported.
TEST_F(ProjectImportProcesses, AKilledImportIsTakenBackWholeAtTheNextStart) {
    const QStringList names{QStringLiteral("Am Bach"), QStringLiteral("Mühlweg"), QStringLiteral("Südufer")};
    const QStringList kept{QStringLiteral("Nordhang"), QStringLiteral("Westpark")};
    const QString copy = tableCopyOf(names, kept);
    ASSERT_EQ(visibleNames(), kept);
    // The directory as it is before the import, put back before each kill.
    const QString pristine = testing_env::freshDir(QStringLiteral("vorher"));
    const QStringList files = QDir(data.dataDir()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : files)
        ASSERT_TRUE(QFile::copy(data.dataDir() + u'/' + f, pristine + u'/' + f)) << f.toStdString();
    QStringList whole = kept + names;
    whole.sort();
    int killed = 0;
    int takenBackTold = 0;
    bool ranToItsEnd = false;
    for (long point = 1; point < 400 && !ranToItsEnd; ++point) {
        SCOPED_TRACE(point);
        for (const QString& f : QDir(data.dataDir()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(data.dataDir() + u'/' + f));
        for (const QString& f : files) ASSERT_TRUE(QFile::copy(pristine + u'/' + f, data.dataDir() + u'/' + f));
        const int pristineRecords = recordsOnDisk(data.dataDir());
        ASSERT_GT(pristineRecords, 0);
        auto child = startChild({{kDirVar, data.dataDir()}, {kFileVar, copy}, {kKillVar, QString::number(point)}});
        ASSERT_TRUE(child->waitForFinished(120000));
        const QByteArray output = child->readAll();
        if (child->exitStatus() == QProcess::NormalExit) {
            ASSERT_EQ(child->exitCode(), 0) << output.toStdString();
            ranToItsEnd = true;
        } else {
            ++killed;
        }
        const QStringList before = visibleNames();
        // The rows the import had begun in the file, behind those it found: its i-th row is the
        // i-th name (the copy's own rows of the register are skipped), whatever of its values
        // the kill let through.
        const int begun = recordsOnDisk(data.dataDir()) - pristineRecords;
        ASSERT_GE(begun, 0);
        ASSERT_LE(begun, int(names.size()));
        // The next start: its check of the register, then the notices before the shell shows.
        platform::gui::ModalScript script;
        ASSERT_TRUE(registeredStartupSteps().chkProjektDb());
        showStartupNotices(nullptr, data.windowsDataDir());
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        const QStringList after = visibleNames();
        if (ranToItsEnd) {
            EXPECT_EQ(after, whole);
            EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        } else {
            EXPECT_EQ(after, kept) << "imported before the start: " << before.join(u',').toStdString();
            if (before.size() > kept.size()) ++takenBackTold;
            if (begun > 0) {
                ASSERT_EQ(boxes.size(), 1u)
                    << begun << " rows begun, visible before: " << before.join(u',').toStdString();
                const QString told = boxes[0].text;
                EXPECT_TRUE(
                    told.startsWith(QStringLiteral("Ein Import von Projektinformationen wurde nicht zu Ende "
                                                   "geführt.")))
                    << told.toStdString();
                for (int i = 0; i < int(names.size()); ++i)
                    EXPECT_EQ(told.contains(names[i]), i < begun)
                        << names[i].toStdString() << ": " << told.toStdString();
            } else {
                EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
            }
        }
        EXPECT_TRUE(QDir(data.dataDir()).entryList({QStringLiteral("*KVIMP*")}, QDir::Files | QDir::Hidden).isEmpty());
        if (HasFailure()) break;
    }
    EXPECT_TRUE(ranToItsEnd);
    std::printf("kill points: %d kills, %d with rows taken back, the last run whole\n", killed, takenBackTold);
    EXPECT_GT(killed, 3);
    EXPECT_GT(takenBackTold, 0) << "some kill fell after a row was saved";
}

// The next import finds what a killed one left and takes it back before it reads its own file:
// the user is told, and the killed import's rows are no names to ask about.
TEST_F(ProjectImportProcesses, TheNextImportTakesBackWhatAKilledOneLeft) {
    const QStringList names{QStringLiteral("Am Bach"), QStringLiteral("Mühlweg"), QStringLiteral("Südufer")};
    const QString copy = tableCopyOf(names, {QStringLiteral("Nordhang")});
    // Killed in the middle of its rows: the kill points of two rows lie behind it.
    long point = 1;
    for (;; ++point) {
        ASSERT_LT(point, 400);
        auto child = startChild({{kDirVar, data.dataDir()}, {kFileVar, copy}, {kKillVar, QString::number(point)}});
        ASSERT_TRUE(child->waitForFinished(120000));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the import ran to its end before a row stood";
        if (visibleNames().size() == 2) break;
    }
    ASSERT_EQ(visibleNames().size(), 2);
    QStringList asked;
    PM_DB reg;
    const ImportResult again = importProjects(reg, copy, [&](const QString& n, const QString&, const QString&) {
        asked << n;
        return false;
    });
    reg.Close();
    ASSERT_TRUE(again.ok()) << again.message.toStdString();
    // Only the register's own project is asked about (the copy holds it too).
    EXPECT_EQ(asked, QStringList{QStringLiteral("Nordhang")}) << again.takenBack.toStdString();
    EXPECT_TRUE(again.takenBack.contains(QStringLiteral("Am Bach"))) << again.takenBack.toStdString();
    QStringList whole = names + QStringList{QStringLiteral("Nordhang")};
    whole.sort();
    EXPECT_EQ(visibleNames(), whole);
}
