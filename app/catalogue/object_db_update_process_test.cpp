// The update of the object databases killed at each of its file steps (every write, sync,
// rename and removal) in a child process: after every kill the profile is there whole, with its
// old structure or the new one and every designation it held, the next open reads it so, and
// the next update brings it in line as if nothing had happened.
#include "app/catalogue/object_db_update.h"

#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/file_snapshot.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/kill_points.h"
#include "platform/xbase/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <QThread>

#include <climits>
#include <map>

using namespace marovelion;

namespace {

using platform::xbase::Table;

const char* kMaster =
    "TABLE KVNT\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\nFIELD FLAECHE N 1\n"
    "FIELD MODE C 6\nFIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\nFIELD NEUFELD C 10\n"
    "TAG CODE_NR UPPER(CODE_NR)\nCOLUMNS CODE_NR|TYPUS|ALT_CODE|FLAECHE|MODE|WERT1|LEGSATZUNG|NEUFELD\nROWS\n"
    "01100|Wohnbauflächen|M1|1|HA_FL|1|Satzung W|neu-W\n"
    "01110|Kleinsiedlungsgebiete (WS)|M2|1|HA_FL|2|Satzung WS|neu-WS\n";
const char* kCodes =
    "TABLE KV_CODE\nFIELD CODE_MRV C 10\nFIELD CODE_14 C 10\nTAG CODE_MRV UPPER(CODE_MRV)\nTAG CODE_14 UPPER(CODE_14)\n"
    "COLUMNS CODE_MRV|CODE_14\nROWS\n01100|1.1\n01110|1.1.1\n";
const char* kProfiles =
    "TABLE OBJPROF\nFIELD NR N 4\nFIELD PNAME C 40\nFIELD INFO M\nFIELD DATEI C 12\nTAG NR STR(NR)\n"
    "COLUMNS NR|PNAME|DATEI\nROWS\n1|Aktuell|KVNT0002\n";
// One field fewer than the master; the user's own row 01110 and a row of a code of its own.
const char* kCurrent =
    "TABLE KVNT0002\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\nFIELD FLAECHE N 1\n"
    "FIELD MODE C 6\nFIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\n"
    "TAG CODE_NR UPPER(CODE_NR)\nTAG alt_code upper(ALT_CODE)\n"
    "COLUMNS CODE_NR|TYPUS|ALT_CODE|USERMOD|WERT1|LEGSATZUNG\nROWS\n"
    "01110|Meins|x2|T|5|meine Satzung\n"
    "09999|Eigene|x9|T|7|eigene Satzung mit etwas mehr Text\n";

// The child: the update in the data directory given, killed at the point given (none: it runs
// through and prints how many points it passed).
KV_TEST_CHILD_ENTRY(ObjectDbUpdateChild) {
    const QByteArray dir = qgetenv("KV_UPDATE_DIR");
    if (dir.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(QString::fromLocal8Bit(dir)));
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) std::_Exit(3);
    Table::setHideDeleted(true);
    const long at = qEnvironmentVariableIntValue("KV_UPDATE_KILL_AT");
    UpdateProgress silent;
    kill_points::arm(at > 0 ? at : LONG_MAX, false, true);
    const platform::Status updated = UPDATEOBJEKTDBS(&silent);
    kill_points::report(updated.ok());
    std::_Exit(0);
}

// A workstation's start: the update of the object databases (with its marker) in the data
// directory given. It tells in the folder KV_UPDATE_SIGNALS, under its name KV_UPDATE_TAG, what
// it did: "<tag>.txt" gets a line for each profile it worked and one when it waited for another
// workstation. With KV_UPDATE_HOLD set it stops at the first designation of its first profile,
// says so in "<tag>.inside" and goes on once "GO" is there.
KV_TEST_CHILD_ENTRY(ObjectDbUpdateWorkstation) {
    const QString dir = qEnvironmentVariable("KV_UPDATE_DIR");
    const QString signalDir = qEnvironmentVariable("KV_UPDATE_SIGNALS");
    const QString tag = qEnvironmentVariable("KV_UPDATE_TAG");
    if (dir.isEmpty() || signalDir.isEmpty() || tag.isEmpty()) return 2;
    SetWorkDir(platform::fs::windowsPath(dir));
    if (!platform::fs::setCurrentDirectory(WorkDir()).ok()) return 3;
    Table::setHideDeleted(true);
    struct Recorder : UpdateProgress {
        QString file;
        bool hold = false;
        QString signalDir, tag;
        void line(const QString& text) {
            QFile f(file);
            if (f.open(QIODevice::Append)) f.write(text.toUtf8() + '\n');
        }
        void setUpperText(const QString& t) override { line(QStringLiteral("Profil ") + t); }
        void statusText(const QString& t) override { line(QStringLiteral("Status ") + t); }
        bool updateLower(int n) override {
            if (hold && n == 1) {
                hold = false;
                testing_env::writeFile(signalDir + u'/' + tag + QStringLiteral(".inside"), "1");
                while (!QFile::exists(signalDir + QStringLiteral("/GO"))) QThread::msleep(5);
            }
            return true;
        }
    } recorder;
    recorder.file = signalDir + u'/' + tag + QStringLiteral(".txt");
    recorder.hold = qEnvironmentVariableIsSet("KV_UPDATE_HOLD");
    recorder.signalDir = signalDir;
    recorder.tag = tag;
    platform::gui::ModalScript script;
    CHKUPDATEOBJEKTDBS(&recorder);
    for (const auto& box : script.requests()) std::fprintf(stderr, "Box: %s\n", qPrintable(box.text));
    return 0;
}

class ObjectDbUpdateKilled : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Status s = data_.create();
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        s = data_.buildTables({kMaster, kCodes, kProfiles, kCurrent});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        dir_ = data_.dataDir();
        Table::setHideDeleted(true);
        pristine_ = testing_env::FileSnapshot(dir_, {QStringLiteral("KVNT0002*"), QStringLiteral("tmp*")});
    }
    void TearDown() override { Table::setHideDeleted(false); }

    QStringList profileFiles() const { return pristine_.files(); }
    void putProfileBack() {
        QString failed;
        ASSERT_TRUE(pristine_.restore(&failed)) << failed.toStdString();
    }

    // "alt" or "neu" when the profile is whole with that structure: its own two rows once each,
    // with their memos, the master's rows at most once, the index agreeing; else what is wrong.
    QString wholeProfile() {
        auto t = Table::open(dir_ + "/KVNT0002.DBF");
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        Table& p = **t;
        const bool fresh = p.fieldPos(QStringLiteral("NEUFELD")) > 0;
        if (p.fieldCount() != (fresh ? 9 : 8)) return QStringLiteral("Felder: %1").arg(p.fieldCount());
        std::map<QString, int> seen;
        for (platform::Status st = p.goTop(); !p.eof(); st = p.skip(1)) {
            if (!st.ok()) return QStringLiteral("nicht lesbar: ") + st.message();
            const QString code = p.fieldGet("CODE_NR")->textValue().trimmed();
            ++seen[code];
            const QString memo = p.fieldGet("LEGSATZUNG").valueOr(platform::xbase::Value()).textValue();
            if (code == u"01110" && memo != u"meine Satzung") return QStringLiteral("01110: ") + memo;
            if (code == u"09999" && memo != u"eigene Satzung mit etwas mehr Text")
                return QStringLiteral("09999: ") + memo;
        }
        if (seen[QStringLiteral("01110")] != 1 || seen[QStringLiteral("09999")] != 1)
            return QStringLiteral("eigene Zeilen fehlen");
        if (seen[QStringLiteral("01100")] > 1) return QStringLiteral("01100 doppelt");
        if (const platform::Status v = p.verifyIndexes(); !v.ok()) return QStringLiteral("Index: ") + v.message();
        return fresh ? QStringLiteral("neu") : QStringLiteral("alt");
    }

    QByteArray runChild(long killAt, QProcess::ExitStatus* how) {
        const testing_env::ChildRun run = testing_env::runChild(
            "ObjectDbUpdateChild",
            {{QStringLiteral("KV_UPDATE_DIR"), dir_}, {QStringLiteral("KV_UPDATE_KILL_AT"), QString::number(killAt)}});
        EXPECT_TRUE(run.finished);
        *how = run.how;
        return run.output;
    }

    marovelion::testing::DataDirFixture data_;
    QString dir_;
    testing_env::FileSnapshot pristine_;
};

TEST_F(ObjectDbUpdateKilled, AKillAtAnyFileStepLeavesTheProfileWholeAndTheNextUpdateFinishesIt) {
    QProcess::ExitStatus how{};
    const QByteArray out = runChild(0, &how);
    const std::optional<kill_points::Report> report = kill_points::readReport(out);
    ASSERT_TRUE(report) << out.toStdString();
    const long points = report->points;
    ASSERT_TRUE(report->succeeded) << out.toStdString();
    ASSERT_GT(points, 10);
    EXPECT_EQ(wholeProfile(), QStringLiteral("neu"));

    int leftOld = 0, leftNew = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        putProfileBack();
        (void)runChild(at, &how);
        // The merge's writes after the rebuild vary a little in number (what a commit needs to
        // sync): a child that ran through has passed every point.
        if (how != QProcess::CrashExit) break;
        const QString now = wholeProfile();
        EXPECT_TRUE(now == u"alt" || now == u"neu") << now.toStdString();
        (now == u"neu" ? leftNew : leftOld)++;
        // The next update runs through from whatever the kill left, and leaves nothing beside.
        UpdateProgress silent;
        EXPECT_TRUE(UPDATEOBJEKTDBS(&silent).ok());
        EXPECT_EQ(wholeProfile(), QStringLiteral("neu"));
        MyServer cur(QStringLiteral("KVNT0002"));
        ASSERT_TRUE(cur.Used());
        EXPECT_TRUE(cur.Locate([](MyServer& s) { return s.FieldGetTrim("CODE_NR") == u"01100"; }));
        cur.Close();
        EXPECT_EQ(
            QDir(dir_).entryList(
                {QStringLiteral("KVNT0002_UPD*"), QStringLiteral("KVNT0002.SW*"), QStringLiteral("tmp*")}, QDir::Files),
            QStringList());
    }
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(leftNew, 0);
}

// Two workstations start at once on one data directory with the marker in place: while the
// first works the profile, the second waits for it and then finds the update done; it works no
// profile itself, and every designation is in the profile once.
TEST(ObjectDbUpdateTwoWorkstations, TheSecondWaitsForTheFirstAndAppendsNothing) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    ASSERT_TRUE(data.buildTables({kMaster, kCodes, kProfiles, kCurrent}).ok());
    const QString dir = data.dataDir();
    ASSERT_TRUE(testing_env::writeFile(dir + "/UPDATE.INI", ""));
    const QString signalDir = testing_env::freshDir(QStringLiteral("signale"));

    std::vector<std::unique_ptr<QProcess>> stations;
    const auto start = [&](const char* tag, bool hold) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_UPDATE_DIR"), dir);
        env.insert(QStringLiteral("KV_UPDATE_SIGNALS"), signalDir);
        env.insert(QStringLiteral("KV_UPDATE_TAG"), QString::fromLatin1(tag));
        env.insert(QStringLiteral("KORVALIN_REGISTRY_DIR"), testing_env::freshDir(QStringLiteral("reg_") + tag));
        if (hold) env.insert(QStringLiteral("KV_UPDATE_HOLD"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("ObjectDbUpdateWorkstation"));
        stations.push_back(std::move(p));
        return stations.back().get();
    };
    const auto told = [&](const char* tag) {
        QFile f(signalDir + u'/' + QString::fromLatin1(tag) + QStringLiteral(".txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QProcess* a = start("A", true);
    ASSERT_TRUE(testing_env::waitFor([&] { return QFile::exists(signalDir + "/A.inside"); }, 60000))
        << told("A").toStdString();
    QProcess* b = start("B", false);
    // B either waits for A (it says so) or, without a claim, works the profile beside A.
    ASSERT_TRUE(testing_env::waitFor(
        [&] { return told("B").contains(QStringLiteral("Status ")) || b->state() == QProcess::NotRunning; }, 60000));
    ASSERT_TRUE(testing_env::writeFile(signalDir + "/GO", "1"));
    for (QProcess* p : {a, b}) {
        ASSERT_TRUE(testing_env::processEnded(*p, 120000));
        const QByteArray out = p->readAll();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains("Box: ")) << out.toStdString();
    }
    EXPECT_TRUE(told("A").contains(QStringLiteral("Profil Aktuell"))) << told("A").toStdString();
    EXPECT_FALSE(told("B").contains(QStringLiteral("Profil "))) << told("B").toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/UPDATE.INI"));
    EXPECT_TRUE(QFile::exists(dir + "/REORG.TXT"));

    auto t = Table::open(dir + "/KVNT0002.DBF");
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    std::map<QString, int> seen;
    for (platform::Status st = (*t)->goTop(); st.ok() && !(*t)->eof(); st = (*t)->skip(1))
        ++seen[(*t)->fieldGet("CODE_NR")->textValue().trimmed()];
    EXPECT_EQ(seen, (std::map<QString, int>{{"01100", 1}, {"01110", 1}, {"09999", 1}}));
    EXPECT_GT((*t)->fieldPos(QStringLiteral("NEUFELD")), 0);  // A had the profile to itself for its rebuild
    EXPECT_TRUE((*t)->verifyIndexes().ok());
}

// A release-14 profile (no ALT_CODE, the old codes) whose update is killed at each file step:
// whatever the kill left, the next update moves each of its designations onto the current code
// once, and adds none of the master's a second time beside one it holds under its old code.
TEST_F(ObjectDbUpdateKilled, AKilledUpdateOfARelease14ProfileAddsNoDesignationTwice) {
    const char* release14 =
        "TABLE KVNT0001\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD USERMOD L\nFIELD FLAECHE N 1\nFIELD MODE C 6\n"
        "FIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\n"
        "COLUMNS CODE_NR|TYPUS|USERMOD|WERT1|LEGSATZUNG\nROWS\n"
        "1.1|Alte Wohnbaufläche|F|0|alt\n"
        "1.1.1|Meine Kleinsiedlung|T|9.99|meins\n";
    ASSERT_TRUE(data_.buildTables({release14}).ok());
    {
        MyServer list(QStringLiteral("OBJPROF"));
        ASSERT_TRUE(list.Used());
        ASSERT_TRUE(list.Append());
        ASSERT_TRUE(list.FieldPut("NR", platform::xbase::Value(2)));
        ASSERT_TRUE(list.FieldPut("PNAME", platform::xbase::Value(QStringLiteral("Alt R14"))));
        ASSERT_TRUE(list.FieldPut("DATEI", platform::xbase::Value(QStringLiteral("KVNT0001"))));
        ASSERT_TRUE(list.SaveRecord());
    }
    testing_env::FileSnapshot both(dir_, {QStringLiteral("KVNT000*"), QStringLiteral("tmp*")});
    // The codes of the profile, each with how often it is there.
    const auto r14State = [&]() -> QString {
        auto t = Table::open(dir_ + "/KVNT0001.DBF");
        if (!t.ok()) return QStringLiteral("nicht lesbar: ") + t.message();
        std::map<QString, int> seen;
        for (platform::Status st = (*t)->goTop(); !(*t)->eof(); st = (*t)->skip(1)) {
            if (!st.ok()) return st.message();
            ++seen[(*t)->fieldGet("CODE_NR")->textValue().trimmed()];
        }
        QStringList out;
        for (const auto& [code, n] : seen) out << QStringLiteral("%1x%2").arg(code).arg(n);
        return out.join(u' ');
    };
    QProcess::ExitStatus how{};
    const std::optional<kill_points::Report> report = kill_points::readReport(runChild(0, &how));
    ASSERT_TRUE(report && report->succeeded);
    const QString whole = r14State();
    // 1.1 moved onto 01100; the user's changed 1.1.1 keeps its code, and 01110 is not added beside it.
    EXPECT_EQ(whole, QStringLiteral("01100x1 1.1.1x1"));
    const long points = report->points;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE(::testing::Message() << "kill point " << at << " of " << points);
        QString failed;
        ASSERT_TRUE(both.restore(&failed)) << failed.toStdString();
        (void)runChild(at, &how);
        if (how != QProcess::CrashExit) break;
        UpdateProgress silent;
        EXPECT_TRUE(UPDATEOBJEKTDBS(&silent).ok());
        EXPECT_EQ(r14State(), whole);
    }
}

}  // namespace
