#include "app/catalogue/object_db_update.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/fs/open_files.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/cdx_leaf_break.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "tools/dbfbuild/table_builder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::xbase::Table;
using platform::xbase::Value;

const char* kMaster =
    "TABLE KVNT\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\nFIELD FLAECHE N 1\n"
    "FIELD MODE C 6\nFIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\nFIELD NEUFELD C 10\n"
    "TAG CODE_NR UPPER(CODE_NR)\nCOLUMNS CODE_NR|TYPUS|ALT_CODE|FLAECHE|MODE|WERT1|LEGSATZUNG|NEUFELD\nROWS\n"
    "01100|Wohnbauflächen|M1|1|HA_FL|1|Satzung W|neu-W\n"
    "01110|Kleinsiedlungsgebiete (WS)|M2|1|HA_FL|2|Satzung WS|neu-WS\n"
    "01199|Zehnte Fläche|M3|1|FL_FL|3|Satzung 10|neu-10\n"
    "01200|Gemischte Bauflächen|M4|1|HA_FL|4||neu-M\n";
const char* kCodes =
    "TABLE KV_CODE\nFIELD CODE_MRV C 10\nFIELD CODE_14 C 10\nTAG CODE_MRV UPPER(CODE_MRV)\nTAG CODE_14 UPPER(CODE_14)\n"
    "COLUMNS CODE_MRV|CODE_14\nROWS\n01100|1.1\n01110|1.1.1\n01199|1.10\n";
const char* kProfiles =
    "TABLE OBJPROF\nFIELD NR N 4\nFIELD PNAME C 40\nFIELD INFO M\nFIELD DATEI C 12\nTAG NR STR(NR)\n"
    "COLUMNS NR|PNAME|DATEI\nROWS\n1|Alt R14|KVNT0001\n2|Aktuell|KVNT0002\n";
// Release 14: as many fields as the master, but no ALT_CODE (and no NEUFELD); no row "1.1".
const char* kRelease14 =
    "TABLE KVNT0001\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD USERMOD L\nFIELD FLAECHE N 1\nFIELD MODE C 6\n"
    "FIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\nFIELD EIGEN C 10\nFIELD EIGEN2 C 10\n"
    "COLUMNS CODE_NR|TYPUS|USERMOD|WERT1|EIGEN\nROWS\n"
    "1.10|Alte Zehn|F|0|eigen-10\n"
    "1.1.1|Meine Kleinsiedlung|T|9.99|eigen-111\n";
// Current codes, one field fewer than the master.
const char* kCurrent =
    "TABLE KVNT0002\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\nFIELD FLAECHE N 1\n"
    "FIELD MODE C 6\nFIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\n"
    "TAG CODE_NR UPPER(CODE_NR)\nTAG alt_code upper(ALT_CODE)\n"
    "COLUMNS CODE_NR|TYPUS|ALT_CODE|USERMOD|WERT1|LEGSATZUNG\nROWS\n"
    "01100|veraltet|x1|F|0|alt\n"
    "01110|Meins|x2|T|5|meine Satzung\n";

class ObjectDbUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Status s = data_.create();
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        s = data_.buildTables({kMaster, kCodes, kProfiles, kRelease14, kCurrent});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        dir_ = data_.dataDir();
        Table::setHideDeleted(true);
    }
    void touch(const char* name) {
        QFile f(dir_ + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QByteArray bytes(const char* name) {
        QFile f(dir_ + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Positions `t` on the record whose CODE_NR is exactly `code`.
    static bool go(MyServer& t, const QString& code) {
        return t.Locate([&](MyServer& s) { return s.FieldGetTrim("CODE_NR") == code; });
    }
    marovelion::testing::DataDirFixture data_;
    QString dir_;
};

TEST_F(ObjectDbUpdate, WithoutTheMarkerNothingChanges) {
    const QByteArray before1 = bytes("KVNT0001.DBF"), before2 = bytes("KVNT0002.DBF");
    CHKUPDATEOBJEKTDBS();
    EXPECT_EQ(bytes("KVNT0001.DBF"), before1);
    EXPECT_EQ(bytes("KVNT0002.DBF"), before2);
    EXPECT_FALSE(QFile::exists(dir_ + "/REORG.TXT"));
    EXPECT_FALSE(QFile::exists(dir_ + "/tmp.dbf"));
}

// The master that cannot be opened (gone, or no table): the update did nothing, so its marker
// stays for the next start, no index is asked to go, and the log and a box say why.
TEST_F(ObjectDbUpdate, AMasterThatCannotBeOpenedKeepsTheMarkerAndSaysSo) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        for (const char* f : {"KVNT.DBF", "KVNT.FPT", "KVNT.CDX", "REORG.TXT", "PRUEF.LOG"})
            QFile::remove(dir_ + "/" + f);
        if (damaged) ASSERT_TRUE(testing_env::writeFile(dir_ + "/KVNT.DBF", "keine Tabelle"));
        touch("UPDATE.INI");
        const QByteArray before = bytes("KVNT0002.DBF");
        gcComputerName = QStringLiteral("PRUEF");
        OpenProgramLog(true);
        platform::gui::ModalScript script;
        CHKUPDATEOBJEKTDBS();
        CloseProgramLog();
        EXPECT_TRUE(QFile::exists(dir_ + "/UPDATE.INI"));
        EXPECT_FALSE(QFile::exists(dir_ + "/REORG.TXT"));
        EXPECT_EQ(bytes("KVNT0002.DBF"), before);
        const QString log = QString::fromUtf8(bytes("PRUEF.LOG"));
        EXPECT_TRUE(log.contains(QStringLiteral("Update der Objektdatenbanken nicht ausgeführt, UPDATE.INI bleibt: ")))
            << log.toStdString();
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Update der Objektdatenbanken"));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich konnte die Objektprofile nicht aktualisieren!\r\n")))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("KVNT"))) << boxes[0].text.toStdString();
    }
}

// An update whose request for the index rebuild cannot be written says so in the log.
TEST_F(ObjectDbUpdate, ARebuildRequestThatCannotBeWrittenIsLogged) {
    touch("UPDATE.INI");
    ASSERT_TRUE(QDir().mkpath(dir_ + "/REORG.TXT"));  // in the way as root too
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    UpdateProgress silent;
    CHKUPDATEOBJEKTDBS(&silent);
    CloseProgramLog();
    EXPECT_FALSE(QFile::exists(dir_ + "/UPDATE.INI"));
    const QString log = QString::fromUtf8(bytes("PRUEF.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("Update der Objektdatenbanken: Die Datei ") + WorkDir() +
                             QStringLiteral("REORG.TXT konnte nicht geschrieben werden")))
        << log.toStdString();
}

TEST_F(ObjectDbUpdate, TheMarkerMergesTheMasterIntoEveryProfileOnce) {
    touch("UPDATE.INI");
    struct Recorder : UpdateProgress {
        int upper = 0, lower = 0, shown = 0, closed = 0;
        QStringList profiles;
        void setUpperTotal(int n) override { upper = n; }
        void setLowerTotal(int n) override { lower = n; }
        void setUpperText(const QString& t) override { profiles << t; }
        void show() override { ++shown; }
        void close() override { ++closed; }
    } progress;
    CHKUPDATEOBJEKTDBS(&progress);
    EXPECT_FALSE(QFile::exists(dir_ + "/UPDATE.INI"));
    EXPECT_EQ(bytes("REORG.TXT"), QByteArray("DBK\\*.NTX\r\nDBK\\*.CDX\r\n"));
    EXPECT_EQ(progress.upper, 2);
    EXPECT_EQ(progress.lower, 4);
    EXPECT_EQ(progress.profiles, QStringList({"Alt R14", "Aktuell"}));
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.closed, 1);

    // The release-14 profile: upgraded, ALT_CODE holds the old codes, matched by exact old code.
    {
        MyServer r14(QStringLiteral("KVNT0001"));
        ASSERT_TRUE(r14.Used());
        EXPECT_GT(r14.FieldPos("ALT_CODE"), 0);
        EXPECT_GT(r14.FieldPos("NEUFELD"), 0);
        EXPECT_GT(r14.FieldPos("EIGEN"), 0);  // its own fields stay
        EXPECT_EQ(r14.RecCount(), 4u);
        EXPECT_TRUE(r14.SetOrder(QStringLiteral("alt_code")));
        EXPECT_TRUE(r14.SetOrder(QStringLiteral("CODE_NR")));

        ASSERT_TRUE(go(r14, "01199"));  // was "1.10": refreshed from the master
        EXPECT_EQ(r14.FieldGetTrim("ALT_CODE"), QStringLiteral("1.10"));
        EXPECT_EQ(r14.FieldGetTrim("TYPUS"), QStringLiteral("Zehnte Fläche"));
        EXPECT_EQ(r14.FieldGetTrim("EIGEN"), QStringLiteral("eigen-10"));
        EXPECT_EQ(r14.FieldGetTrim("LEGSATZUNG"), QStringLiteral("Satzung 10"));

        ASSERT_TRUE(go(r14, "1.1.1"));  // changed by the user: kept but for the new fields
        EXPECT_EQ(r14.FieldGetTrim("ALT_CODE"), QStringLiteral("1.1.1"));
        EXPECT_EQ(r14.FieldGetTrim("TYPUS"), QStringLiteral("Meine Kleinsiedlung"));
        EXPECT_DOUBLE_EQ(r14.FieldGet("WERT1").numberValue(), 9.99);
        EXPECT_EQ(r14.FieldGetTrim("NEUFELD"), QStringLiteral("neu-WS"));
        EXPECT_TRUE(r14.FieldGet("USERMOD").logicalValue());

        // "1.1" is not in the profile: appended, and "1.10" was not overwritten by it.
        ASSERT_TRUE(go(r14, "01100"));
        EXPECT_EQ(r14.FieldGetTrim("TYPUS"), QStringLiteral("Wohnbauflächen"));
        EXPECT_EQ(r14.FieldGetTrim("ALT_CODE"), QString());  // the master's ALT_CODE is never copied
        ASSERT_TRUE(go(r14, "01200"));
        EXPECT_EQ(r14.FieldGetTrim("NEUFELD"), QStringLiteral("neu-M"));
    }
    // The current profile: upgraded, unchanged rows refreshed, the changed one kept, new ones added.
    {
        MyServer cur(QStringLiteral("KVNT0002"));
        ASSERT_TRUE(cur.Used());
        EXPECT_EQ(cur.FCount(), 9);
        EXPECT_EQ(cur.RecCount(), 4u);
        ASSERT_TRUE(go(cur, "01100"));
        EXPECT_EQ(cur.FieldGetTrim("TYPUS"), QStringLiteral("Wohnbauflächen"));
        EXPECT_EQ(cur.FieldGetTrim("LEGSATZUNG"), QStringLiteral("Satzung W"));
        EXPECT_EQ(cur.FieldGetTrim("ALT_CODE"), QStringLiteral("x1"));
        ASSERT_TRUE(go(cur, "01110"));
        EXPECT_EQ(cur.FieldGetTrim("TYPUS"), QStringLiteral("Meins"));
        EXPECT_DOUBLE_EQ(cur.FieldGet("WERT1").numberValue(), 5);
        EXPECT_EQ(cur.FieldGetTrim("LEGSATZUNG"), QStringLiteral("meine Satzung"));
        EXPECT_EQ(cur.FieldGetTrim("NEUFELD"), QStringLiteral("neu-WS"));
        EXPECT_TRUE(go(cur, "01199"));
        EXPECT_TRUE(go(cur, "01200"));
    }
    for (const char* name : {"KVNT0001", "KVNT0002"}) {
        auto t = Table::open(dir_ + "/" + name + ".DBF");
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE((*t)->verifyIndexes().ok()) << name;
    }
    // Nothing of the rebuilds stays beside the profiles.
    EXPECT_FALSE(QFile::exists(dir_ + "/tmp.dbf"));
    EXPECT_EQ(QDir(dir_).entryList({QStringLiteral("KVNT000*_*"), QStringLiteral("KVNT000*.SW*")}, QDir::Files),
              QStringList());

    // Once: without the marker a second start leaves the tables alone.
    const QByteArray after = bytes("KVNT0002.DBF");
    CHKUPDATEOBJEKTDBS();
    EXPECT_EQ(bytes("KVNT0002.DBF"), after);

    // The update of a later release finds the designation the user changed under its old code
    // (1.1.1, kept by the first update) and adds no second one under the current code.
    ASSERT_TRUE(UPDATEOBJEKTDBS().ok());
    MyServer again(QStringLiteral("KVNT0001"));
    ASSERT_TRUE(again.Used());
    EXPECT_EQ(again.RecCount(), 4u);
    EXPECT_FALSE(go(again, "01110"));
    ASSERT_TRUE(go(again, "1.1.1"));
    EXPECT_EQ(again.FieldGetTrim("TYPUS"), QStringLiteral("Meine Kleinsiedlung"));
}

TEST_F(ObjectDbUpdate, AProfileWithEveryMasterFieldKeepsEveryValueOfAChangedRow) {
    // A third profile with the master's structure; its changed row must not move.
    const platform::Status s = dbfbuild::buildFromText(
        QString::fromUtf8(kMaster)
            .replace("TABLE KVNT\n", "TABLE KVNT0003\n")
            .replace("FIELD NEUFELD C 10\n", "FIELD NEUFELD C 10\nFIELD EXTRA C 5\n")
            .replace("COLUMNS CODE_NR|TYPUS|ALT_CODE|FLAECHE|MODE|WERT1|LEGSATZUNG|NEUFELD",
                     "COLUMNS CODE_NR|TYPUS|ALT_CODE|FLAECHE|MODE|WERT1|LEGSATZUNG|NEUFELD|USERMOD")
            .replace("|neu-W\n", "|eigen|T\n")
            .replace("|neu-WS\n", "|neu-WS|F\n")
            .replace("|neu-10\n", "|neu-10|F\n")
            .replace("|neu-M\n", "|neu-M|F\n")
            .replace("Wohnbauflächen|M1|1|HA_FL|1", "Meine Wohnbauflächen|M1|2|MARKI|7"),
        dir_);
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    {
        MyServer list(QStringLiteral("OBJPROF"));
        ASSERT_TRUE(list.Append());
        list.FieldPut("NR", Value(3));
        list.FieldPut("PNAME", Value("Voll"));
        list.FieldPut("DATEI", Value("KVNT0003"));
        ASSERT_TRUE(list.SaveRecord());
    }
    ASSERT_TRUE(UPDATEOBJEKTDBS().ok());
    MyServer full(QStringLiteral("KVNT0003"));
    ASSERT_TRUE(full.Used());
    EXPECT_EQ(full.RecCount(), 4u);
    ASSERT_TRUE(go(full, "01100"));
    EXPECT_EQ(full.FieldGetTrim("TYPUS"), QStringLiteral("Meine Wohnbauflächen"));
    EXPECT_EQ(full.FieldGetTrim("MODE"), QStringLiteral("MARKI"));
    EXPECT_EQ(full.FieldGetTrim("NEUFELD"), QStringLiteral("eigen"));
    EXPECT_EQ(full.FieldGet("FLAECHE").numberValue(), 2);
}

// Which tables are rebuilt and which fields count as new: a table with as many fields as the
// master (and ALT_CODE) keeps its structure; a master field counts as present when a field
// of the profile begins with its name.
TEST_F(ObjectDbUpdate, OnlyATableWithFewerFieldsIsRebuiltAndAFieldBeginningWithTheNameIsAnother) {
    const char* sameCount =
        "TABLE KVNT0004\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\n"
        "FIELD FLAECHE N 1\nFIELD MODE C 6\nFIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\nFIELD EIGEN C 10\n"
        "COLUMNS CODE_NR|TYPUS|USERMOD|EIGEN\nROWS\n01100|Meins|T|eigen\n";
    const char* prefixed =
        "TABLE KVNT0005\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\n"
        "FIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\nFIELD NEUFELDALT C 10\n"
        "COLUMNS CODE_NR|TYPUS|USERMOD|NEUFELDALT\nROWS\n01100|Meins|T|alt\n";
    for (const char* table : {sameCount, prefixed}) {
        const platform::Status s = dbfbuild::buildFromText(QString::fromUtf8(table), dir_);
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
    }
    {
        MyServer list(QStringLiteral("OBJPROF"));
        for (int nr : {4, 5}) {
            ASSERT_TRUE(list.Append());
            list.FieldPut("NR", Value(nr));
            list.FieldPut("PNAME", Value(QStringLiteral("P%1").arg(nr)));
            list.FieldPut("DATEI", Value(QStringLiteral("KVNT000%1").arg(nr)));
            ASSERT_TRUE(list.SaveRecord());
        }
    }
    ASSERT_TRUE(UPDATEOBJEKTDBS().ok());
    {
        MyServer same(QStringLiteral("KVNT0004"));
        ASSERT_TRUE(same.Used());
        EXPECT_EQ(same.FCount(), 9);
        EXPECT_EQ(same.FieldPos("NEUFELD"), 0);
        EXPECT_EQ(same.RecCount(), 4u);
        ASSERT_TRUE(go(same, "01100"));
        EXPECT_EQ(same.FieldGetTrim("TYPUS"), QStringLiteral("Meins"));
        EXPECT_EQ(same.FieldGetTrim("EIGEN"), QStringLiteral("eigen"));
    }
    MyServer pre(QStringLiteral("KVNT0005"));
    ASSERT_TRUE(pre.Used());
    EXPECT_GT(pre.FieldPos("FLAECHE"), 0);  // rebuilt: fewer fields than the master
    EXPECT_GT(pre.FieldPos("NEUFELD"), 0);
    EXPECT_GT(pre.FieldPos("NEUFELDALT"), 0);
    EXPECT_EQ(pre.RecCount(), 4u);
    ASSERT_TRUE(go(pre, "01100"));
    // Changed by the user: FLAECHE, MODE and NEUFELD were new to the table and take the
    // master's values; NEUFELDALT, whose name only begins with NEUFELD, is a field of its own.
    EXPECT_EQ(pre.FieldGetTrim("TYPUS"), QStringLiteral("Meins"));
    EXPECT_EQ(pre.FieldGetTrim("MODE"), QStringLiteral("HA_FL"));
    EXPECT_EQ(pre.FieldGetTrim("NEUFELD"), QStringLiteral("neu-W"));
    EXPECT_EQ(pre.FieldGetTrim("NEUFELDALT"), QStringLiteral("alt"));
}

// A rebuild of the current profile that fails at one of its steps: the profile keeps its
// files, every designation once, and the failure is in the program log.
enum class Obstacle { HeldOpen, OpenElsewhere, DirectoryAtTheNewName, DirectoryAtASwapName };
struct FailedRebuild {
    Obstacle obstacle;
    const char* name;
};
std::string obstacleName(const ::testing::TestParamInfo<FailedRebuild>& info) {
    static const char* const names[] = {"HeldOpen", "OpenElsewhere", "DirectoryAtTheNewName", "DirectoryAtASwapName"};
    return names[static_cast<int>(info.param.obstacle)];
}
class ObjectDbUpdateFailure : public ObjectDbUpdate, public ::testing::WithParamInterface<FailedRebuild> {};

TEST_P(ObjectDbUpdateFailure, LeavesTheProfileAsItWasAndLogsIt) {
    const FailedRebuild c = GetParam();
    platform::fs::OpenFileRegistration held;
    const QString path = dir_ + "/" + c.name;
    std::unique_ptr<Table> elsewhere;
    if (c.obstacle == Obstacle::HeldOpen) {
        held = platform::fs::OpenFileRegistration(path);
    } else if (c.obstacle == Obstacle::OpenElsewhere) {
        auto t = Table::open(path);  // shared, as another workstation has it
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        elsewhere = std::move(t).value();
    } else {
        ASSERT_TRUE(QDir().mkpath(path));
    }
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    QStringList waiting;
    ASSERT_TRUE(UPDATEOBJEKTDBS(nullptr, &waiting).ok());
    CloseProgramLog();
    held.release();
    // Merged without its new fields: it waits for a later start's rebuild.
    ASSERT_EQ(waiting.size(), 1) << waiting.join(u'|').toStdString();
    EXPECT_TRUE(waiting[0].startsWith(QStringLiteral("Aktuell (KVNT0002): ohne die neuen Felder aktualisiert: ")))
        << waiting[0].toStdString();
    if (elsewhere) ASSERT_TRUE(elsewhere->close().ok());

    const QString log = QString::fromUtf8(bytes("PRUEF.LOG"));
    EXPECT_TRUE(log.contains("Objektprofil KVNT0002")) << log.toStdString();
    {
        MyServer cur(QStringLiteral("KVNT0002"));
        ASSERT_TRUE(cur.Used());
        EXPECT_EQ(cur.FCount(), 8);  // the old structure
        EXPECT_EQ(cur.FieldPos("NEUFELD"), 0);
        EXPECT_EQ(cur.RecCount(), 4u);  // its two rows and the two new designations
        for (const char* code : {"01100", "01110", "01199", "01200"}) {
            int n = 0;
            for (cur.GoTop(); !cur.EoF(); cur.Skip(1)) n += cur.FieldGetTrim("CODE_NR") == QLatin1String(code);
            EXPECT_EQ(n, 1) << code;
        }
        ASSERT_TRUE(go(cur, "01110"));
        EXPECT_EQ(cur.FieldGetTrim("TYPUS"), QStringLiteral("Meins"));
        EXPECT_EQ(cur.FieldGetTrim("LEGSATZUNG"), QStringLiteral("meine Satzung"));
        EXPECT_EQ(cur.FieldGetTrim("ALT_CODE"), QStringLiteral("x2"));
        EXPECT_TRUE(cur.SetOrder(QStringLiteral("alt_code")));
    }
    EXPECT_FALSE(QFile::exists(dir_ + "/KVNT0002_UPD.FPT"));
    EXPECT_FALSE(QFile::exists(dir_ + "/KVNT0002_OLD.DBF"));
    // The other profile was rebuilt as usual.
    MyServer r14(QStringLiteral("KVNT0001"));
    ASSERT_TRUE(r14.Used());
    EXPECT_GT(r14.FieldPos("NEUFELD"), 0);
    EXPECT_EQ(r14.RecCount(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ObjectDbUpdateFailure,
    ::testing::Values(FailedRebuild{Obstacle::HeldOpen, "KVNT0002.DBF"},                   // cannot be replaced
                      FailedRebuild{Obstacle::OpenElsewhere, "KVNT0002.DBF"},              // in use elsewhere
                      FailedRebuild{Obstacle::DirectoryAtTheNewName, "KVNT0002_UPD.DBF"},  // cannot be created
                      FailedRebuild{Obstacle::DirectoryAtASwapName, "KVNT0002.SWO"}),      // swap cannot start
    obstacleName);

// What an update cut off under the names of an earlier one left (the old table kept aside, a
// half-built new one, the copy) stops no later update.
TEST_F(ObjectDbUpdate, LeftoversOfAnUpdateCutOffStopNoLaterOne) {
    for (const char* f : {"KVNT0002_OLD.CDX", "KVNT0002_OLD.DBF", "KVNT0002_UPD.DBF", "KVNT0002_UPD.FPT", "tmp.dbf"})
        ASSERT_TRUE(testing_env::writeFile(dir_ + "/" + f, "Rest"));
    ASSERT_TRUE(UPDATEOBJEKTDBS().ok());
    MyServer cur(QStringLiteral("KVNT0002"));
    ASSERT_TRUE(cur.Used());
    EXPECT_GT(cur.FieldPos("NEUFELD"), 0);
    EXPECT_EQ(cur.RecCount(), 4u);
    ASSERT_TRUE(go(cur, "01110"));
    EXPECT_EQ(cur.FieldGetTrim("LEGSATZUNG"), QStringLiteral("meine Satzung"));
}

// A release-14 profile whose rebuild cannot run now (another workstation has its table open) or
// that cannot be matched (the code conversion KV_CODE is missing) is left as it was: no
// designation is added beside its own under their old codes, the marker stays for the next
// start, and one box names the profile and why. The other profile is updated all the same, and
// the next start with the obstacle gone updates the waiting one once.
enum class R14Obstacle { OpenElsewhere, CodesMissing };
class ObjectDbUpdateWaits : public ObjectDbUpdate, public ::testing::WithParamInterface<R14Obstacle> {};

TEST_P(ObjectDbUpdateWaits, ARelease14ProfileThatCannotBeUpgradedWaitsWithTheMarkerAndIsNamedOnce) {
    const R14Obstacle obstacle = GetParam();
    touch("UPDATE.INI");
    std::unique_ptr<Table> elsewhere;
    QByteArray codesDbf, codesCdx;
    if (obstacle == R14Obstacle::OpenElsewhere) {
        auto t = Table::open(dir_ + "/KVNT0001.DBF");  // shared, as another workstation has it
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        elsewhere = std::move(t).value();
    } else {
        codesDbf = bytes("KV_CODE.DBF");
        codesCdx = bytes("KV_CODE.CDX");
        ASSERT_FALSE(codesDbf.isEmpty());
        ASSERT_TRUE(QFile::remove(dir_ + "/KV_CODE.DBF"));
        QFile::remove(dir_ + "/KV_CODE.CDX");
    }
    const QByteArray before = bytes("KVNT0001.DBF");
    {
        platform::gui::ModalScript script;
        UpdateProgress silent;
        CHKUPDATEOBJEKTDBS(&silent);
        const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
        EXPECT_EQ(boxes.size(), 1u);
        for (const auto& box : boxes) {
            EXPECT_EQ(box.caption, QStringLiteral("Update der Objektdatenbanken"));
            EXPECT_TRUE(box.text.contains(QStringLiteral("Alt R14 (KVNT0001): "))) << box.text.toStdString();
            EXPECT_FALSE(box.text.contains(QStringLiteral("KVNT0002"))) << box.text.toStdString();
            if (obstacle == R14Obstacle::CodesMissing)
                EXPECT_TRUE(box.text.contains(QStringLiteral("KV_CODE"))) << box.text.toStdString();
        }
    }
    EXPECT_TRUE(QFile::exists(dir_ + "/UPDATE.INI"));
    EXPECT_EQ(bytes("KVNT0001.DBF"), before);
    {
        MyServer cur(QStringLiteral("KVNT0002"));
        ASSERT_TRUE(cur.Used());
        EXPECT_EQ(cur.RecCount(), 4u);
        EXPECT_GT(cur.FieldPos("NEUFELD"), 0);
    }
    // The obstacle gone, the next start updates the waiting profile, once, and tells nothing.
    if (elsewhere) ASSERT_TRUE(elsewhere->close().ok());
    elsewhere.reset();
    if (obstacle == R14Obstacle::CodesMissing) {
        ASSERT_TRUE(testing_env::writeFile(dir_ + "/KV_CODE.DBF", codesDbf));
        if (!codesCdx.isEmpty()) ASSERT_TRUE(testing_env::writeFile(dir_ + "/KV_CODE.CDX", codesCdx));
    }
    {
        platform::gui::ModalScript script;
        UpdateProgress silent;
        CHKUPDATEOBJEKTDBS(&silent);
        EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
    }
    EXPECT_FALSE(QFile::exists(dir_ + "/UPDATE.INI"));
    for (const char* name : {"KVNT0001", "KVNT0002"}) {
        SCOPED_TRACE(name);
        MyServer t{QString::fromLatin1(name)};
        ASSERT_TRUE(t.Used());
        EXPECT_EQ(t.RecCount(), 4u);
        for (const char* code : {"01100", "01199", "01200"}) {
            int n = 0;
            for (t.GoTop(); !t.EoF(); t.Skip(1)) n += t.FieldGetTrim("CODE_NR") == QLatin1String(code);
            EXPECT_EQ(n, 1) << code;
        }
    }
    MyServer r14(QStringLiteral("KVNT0001"));
    ASSERT_TRUE(go(r14, "01199"));
    EXPECT_EQ(r14.FieldGetTrim("ALT_CODE"), QStringLiteral("1.10"));
}

INSTANTIATE_TEST_SUITE_P(Obstacles, ObjectDbUpdateWaits,
                         ::testing::Values(R14Obstacle::OpenElsewhere, R14Obstacle::CodesMissing),
                         [](const ::testing::TestParamInfo<R14Obstacle>& info) {
                             return info.param == R14Obstacle::OpenElsewhere ? std::string("OpenElsewhere")
                                                                             : std::string("CodesMissing");
                         });

// A profile that holds a deleted designation is rebuilt all the same, with every record, the
// deleted one still deleted, while the program hides deleted records.
TEST_F(ObjectDbUpdate, AProfileWithADeletedRecordIsRebuiltWithEveryRecord) {
    {
        MyServer current(QStringLiteral("KVNT0002"));
        ASSERT_TRUE(current.Used());
        Table::setHideDeleted(false);
        ASSERT_TRUE(go(current, "01100"));
        ASSERT_TRUE(current.Delete());
        ASSERT_TRUE(current.Commit());
        Table::setHideDeleted(true);
    }
    QStringList waiting;
    ASSERT_TRUE(UPDATEOBJEKTDBS(nullptr, &waiting).ok());
    EXPECT_EQ(waiting.filter(QStringLiteral("KVNT0002")), QStringList());
    Table::setHideDeleted(false);
    MyServer current(QStringLiteral("KVNT0002"));
    ASSERT_TRUE(current.Used());
    EXPECT_GT(current.FieldPos("NEUFELD"), 0);
    int deleted = 0, kept = 0;
    for (current.GoTop(); !current.EoF(); current.Skip(1)) {
        if (current.FieldGetTrim("ALT_CODE") == QStringLiteral("x1")) {
            ++kept;
            deleted += current.Deleted();
        }
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(deleted, 1);
    Table::setHideDeleted(true);
}

// A designation the update could not write (its record held by a user at another workstation)
// keeps the profile's update for the next start: the marker stays and the user hears of it.
TEST_F(ObjectDbUpdate, ADesignationHeldElsewhereKeepsTheMarkerForItsProfile) {
    const char* full =
        "TABLE KVNT0003\nFIELD CODE_NR C 10\nFIELD TYPUS C 40\nFIELD ALT_CODE C 10\nFIELD USERMOD L\nFIELD FLAECHE N "
        "1\n"
        "FIELD MODE C 6\nFIELD WERT1 N 8 2\nFIELD LEGSATZUNG M\nFIELD NEUFELD C 10\n"
        "TAG CODE_NR UPPER(CODE_NR)\nTAG alt_code upper(ALT_CODE)\n"
        "COLUMNS CODE_NR|TYPUS|ALT_CODE|USERMOD\nROWS\n01100|veraltet|x1|F\n";
    ASSERT_TRUE(dbfbuild::buildFromText(QString::fromUtf8(full), dir_).ok());
    {
        MyServer list(QStringLiteral("OBJPROF"));
        ASSERT_TRUE(list.Append());
        list.FieldPut("NR", Value(3));
        list.FieldPut("PNAME", Value(QStringLiteral("Voll")));
        list.FieldPut("DATEI", Value(QStringLiteral("KVNT0003")));
        ASSERT_TRUE(list.SaveRecord());
    }
    MyServer elsewhere(QStringLiteral("KVNT0003"));
    ASSERT_TRUE(go(elsewhere, "01100"));
    ASSERT_TRUE(elsewhere.RLock());
    touch("UPDATE.INI");
    platform::gui::ModalScript script;
    CHKUPDATEOBJEKTDBS();
    EXPECT_TRUE(QFile::exists(dir_ + "/UPDATE.INI"));
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_TRUE(script.requests()[0].text.contains(QStringLiteral("Voll (KVNT0003)")))
        << qPrintable(script.requests()[0].text);
    elsewhere.Unlock();
    elsewhere.Close();
    MyServer profile(QStringLiteral("KVNT0003"));
    ASSERT_TRUE(go(profile, "01100"));
    EXPECT_EQ(profile.FieldGetTrim("TYPUS"), QStringLiteral("veraltet"));
}

// A master whose code index cannot be walked to its end (a leaf linked past the end of the
// file): the designations behind the break reach no profile, so the update is not done and
// its marker stays for the next start, which the box says.
TEST_F(ObjectDbUpdate, AMasterThatCannotBeWalkedWholeKeepsTheMarker) {
    QString master = QString::fromUtf8(kMaster);
    for (int i = 0; i < 600; ++i) master += QStringLiteral("%1|Fläche %1|A%1|1|FL_FL|1||neu\n").arg(30000 + i);
    ASSERT_TRUE(QFile::remove(dir_ + "/KVNT.DBF"));
    QFile::remove(dir_ + "/KVNT.CDX");
    QFile::remove(dir_ + "/KVNT.FPT");
    ASSERT_TRUE(dbfbuild::buildFromText(master, dir_).ok());
    ASSERT_EQ(testing_env::linkLeavesPastTheEnd(dir_ + "/KVNT.CDX", false), 1);
    touch("UPDATE.INI");
    platform::gui::ModalScript script;
    CHKUPDATEOBJEKTDBS();
    EXPECT_TRUE(QFile::exists(dir_ + "/UPDATE.INI"));
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_TRUE(script.requests()[0].text.contains(QStringLiteral("nicht bis zu seinem Ende gelesen")))
        << qPrintable(script.requests()[0].text);
}

TEST(Adiff, KeepsTheElementsTheSecondLacks) {
    const auto arr = [](std::vector<Value> v) { return Value::array(std::move(v)); };
    const Value first = arr({arr({"LTSCALE", "C"}), arr({"TYPUS", "C"}), arr({"NEU", "C"}), Value("x"), Value(3)});
    const Value second = arr({arr({"LTSCALE_S", "C"}), arr({"TYPUS", "C"}), Value("x")});
    const Value d = ADIFF(first, second);
    ASSERT_EQ(d.items().size(), 2u);
    EXPECT_EQ(d.items()[0].items()[0].textValue(), QStringLiteral("NEU"));
    EXPECT_EQ(d.items()[1].numberValue(), 3);
}

}  // namespace
