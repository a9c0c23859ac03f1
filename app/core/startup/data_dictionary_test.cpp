/*
 * Exercises the dictionary functions against real table files in a data directory built for the
 * test. Text sources describe the tables, the fixture builds DATABASE, STRUCTURE and INDEX from
 * them, and the tests then write tables of an older layout with Table directly, run a check and
 * compare fields, file bytes, backups and log lines with what they were before. Process-wide state
 * matters: the switch that hides deleted records, gcComputerName, which names the log file, and
 * the file size limit of the disk-full test. A table must be closed before it is checked, and the
 * log closed before it is read.
 */
#include "app/core/startup/data_dictionary.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/update_progress.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/testing/table_holder.h"
#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <csignal>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::xbase::FieldDef;
using platform::xbase::Structure;
using platform::xbase::Table;
using platform::xbase::Value;

// The number after DICTIONARY is the table's NR, and the fields are given here in an order that is
// not alphabetical, so a test can tell the source's order from the dictionary's. The fields cover
// the types C, M, N, D and L, and the defaults of KENN and KENN2 fill their three characters
// exactly, so they come back without blanks to trim. NAME and MEMO have no default.
const char* kProjSource =
    "TABLE PROJ\nDICTIONARY 5\n"
    "FIELD NAME C 20\nFIELD MEMO M\nFIELD WERT N 8 2\nFIELD DATUM D\nFIELD FLAG L\nFIELD KENN C 3\nFIELD KENN2 C 3\n"
    "DEFAULT WERT 1.5\nDEFAULT DATUM 01.02.2003\nDEFAULT FLAG T\nDEFAULT KENN abc\nDEFAULT KENN2 xyz\n"
    "TAG NAME UPPER(NAME)\n";
// The name begins with the whole of PROJ, so a lookup that compared only the beginning of a name
// would mix up the two tables.
const char* kProjXSource = "TABLE PROJX\nDICTIONARY 6\nFIELD A C 2\nTAG A UPPER(A)\n";
// Has no TAG, so the one order it ever gets is the row that the index test adds to INDEX under NR
// 7.
const char* kBadSource = "TABLE BAD\nDICTIONARY 7\nFIELD A C 2\n";
// The default goes into a memo field, so filling it has to make the .FPT file grow. The disk-full
// test depends on this.
const char* kNotesSource = "TABLE NOTES\nDICTIONARY 8\nFIELD NAME C 20\nFIELD NOTIZ M\nDEFAULT NOTIZ Vorgabe\n";

// A data directory with a dictionary describing PROJ, PROJX, BAD and NOTES, current and working dir.
class Dictionary : public ::testing::Test {
protected:
    // A failed ASSERT here ends the set-up and the test body is not run, so the tests may rely on
    // a complete dictionary.
    void SetUp() override {
        platform::Status s = data_.create();
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        s = data_.buildTables({kProjSource, kProjXSource, kBadSource, kNotesSource},
                              {"DATABASE", "STRUCTURE", "INDEX"});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        dir_ = data_.dataDir();
        // The sources also build the described tables themselves. PROJ is taken away so that each
        // test starts without it and makes the layout it needs.
        for (const char* f : {"PROJ.DBF", "PROJ.FPT", "PROJ.CDX"}) QFile::remove(dir_ + "/" + f);
        // The switch is static and outlives a test. Setting it here restores it even when a test
        // that turned it off stopped at an ASSERT. With deleted records hidden, the rebuild also
        // has to show that it copies them all the same.
        Table::setHideDeleted(true);
    }
    // PROJ.DBF with the given structure and three records (the second deleted), with an index.
    void makeOldProj(const Structure& structure) {
        // The structure handed in must contain NAME, because the order at the end is built on
        // UPPER(NAME). A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Table::create(dir_ + "/PROJ.DBF", structure).ok());
        platform::xbase::OpenOptions o;
        o.shared = false;
        auto t = Table::open(dir_ + "/PROJ.DBF", o);
        ASSERT_TRUE(t.ok());
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE((*t)->append().ok());
            for (const FieldDef& f : structure) {
                if (f.type == 'C') {
                    // The value is the first letter of the field name and the record number:
                    // record 2 gets N2 in NAME, K2 in KENN and E2 in EIGEN4. It fits even a field
                    // of three characters. Fields that are neither C nor M stay as append left
                    // them.
                    ASSERT_TRUE((*t)->fieldPut(f.name, Value(f.name.left(1) + QString::number(i))).ok());
                } else if (f.type == 'M') {
                    ASSERT_TRUE((*t)->fieldPut(f.name, Value(QStringLiteral("Notiz %1\nzweite Zeile").arg(i))).ok());
                }
            }
            // The deleted record lets the tests see that it is counted, copied and still marked as
            // deleted afterwards.
            if (i == 2) {
                ASSERT_TRUE((*t)->deleteRecord().ok());
            }
        }
        ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).ok());
        // Must be closed before the test goes on: the structure check does not rebuild a table
        // that is open elsewhere.
        ASSERT_TRUE((*t)->close().ok());
    }
    marovelion::testing::DataDirFixture data_;
    QString dir_;
};

// Gives an empty array both for an empty file and for one that cannot be opened. Two missing files
// therefore compare equal, and a test that needs the file to be there has to check that as well.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a structure check answered: the table in line, left as it was, or a warning to show.
enum class Check { InLine, LeftAsItWas, Warning };
// Asks for the failure first, so that the bool is read only from an answer that has one.
Check checked(const platform::Result<bool>& r) {
    return !r.ok() ? Check::Warning : *r ? Check::InLine : Check::LeftAsItWas;
}

// Keeps the order of the fields, so a comparison with a list checks the order as well as the
// names.
QStringList names(const Structure& s) {
    QStringList out;
    for (const FieldDef& f : s) out << f.name;
    return out;
}

TEST_F(Dictionary, LooksUpTablesAndFieldsExactly) {
    // Both index files must have been there and are removed before the dictionary is opened, so
    // the constructor has to build them again.
    ASSERT_TRUE(QFile::remove(dir_ + "/DATABASE.CDX"));
    ASSERT_TRUE(QFile::remove(dir_ + "/STRUCTURE.CDX"));
    dbStructure dic;
    ASSERT_TRUE(dic.Used());
    EXPECT_TRUE(QFile::exists(dir_ + "/DATABASE.CDX"));
    EXPECT_TRUE(QFile::exists(dir_ + "/STRUCTURE.CDX"));
    const Structure s = dic.GETSTRUCTURE(QStringLiteral("proj"));
    // The fields come in the order STR(NR)+UPPER(NAME), that is alphabetically within table 5, and
    // not as the source lists them. WERT is therefore the last, at position 6.
    EXPECT_EQ(names(s), QStringList({"DATUM", "FLAG", "KENN", "KENN2", "MEMO", "NAME", "WERT"}));
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[6], (FieldDef{"WERT", 'N', 8, 2}));
    // PRO is the beginning of two described names and must still find neither.
    EXPECT_TRUE(dic.GETSTRUCTURE(QStringLiteral("PRO")).empty());
    EXPECT_TRUE(dic.GETSTRUCTURE(QStringLiteral("NIX")).empty());
    EXPECT_EQ(dic.GETSTRUCTURE(QStringLiteral("PROJX")).size(), 1u);
    const auto index = dic.GETINDEX(QStringLiteral("PROJ"));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].name, QStringLiteral("NAME"));
    EXPECT_EQ(index[0].key, QStringLiteral("UPPER(NAME)"));
    EXPECT_TRUE(dic.GETINDEX(QStringLiteral("NIX")).empty());
    // The field name is given in lower case with blanks on both sides and still finds WERT. The
    // default comes back as the text in the dictionary, not as a number.
    EXPECT_EQ(dic.GETDEFAULTVALUE(QStringLiteral("PROJ"), QStringLiteral(" wert ")), QStringLiteral("1.5"));
    EXPECT_EQ(dic.GETDEFAULTVALUE(QStringLiteral("PROJ"), QStringLiteral("KENN")), QStringLiteral("abc"));
    // KEN is no field, and NAME in the next but one check is a field without a default. Both give
    // an empty text, so a caller cannot tell the two cases apart by this answer.
    EXPECT_EQ(dic.GETDEFAULTVALUE(QStringLiteral("PROJ"), QStringLiteral("KEN")), QString());
    EXPECT_EQ(dic.GETDEFAULTVALUE(QStringLiteral("PROJ"), QStringLiteral("NAME")), QString());
    // The order is that of NR, 5 to 8; sorted by name, BAD would come first.
    EXPECT_EQ(dic.TableNames(), QStringList({"PROJ", "PROJX", "BAD", "NOTES"}));
}

// The warning is the caller's to show: the dictionary itself shows no box.
TEST_F(Dictionary, WithoutDatabaseTheWarningIsGivenBackAndNothingIsChecked) {
    EXPECT_TRUE(DictionaryAvailable().ok());
    ASSERT_TRUE(QFile::remove(dir_ + "/DATABASE.DBF"));
    // Collects the requests for message boxes, so it has to exist before the calls that must not
    // make one.
    platform::gui::ModalScript script;
    {
        dbStructure dic;
        EXPECT_FALSE(dic.Used());
        EXPECT_TRUE(dic.GETSTRUCTURE(QStringLiteral("PROJ")).empty());
    }
    EXPECT_TRUE(script.requests().empty());
    EXPECT_EQ(
        DictionaryAvailable().message(),
        QStringLiteral("Ich konnte die Datenbanken nicht initialisieren!\nBitte installieren Sie das Programm neu!"));
    // With one field against the dictionary's seven this table would be due for a rebuild. Without
    // DATABASE the check answers FALSE instead of a failure, so a caller that wants to warn the
    // user has to ask DictionaryAvailable itself.
    makeOldProj({{"NAME", 'C', 20, 0}});
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"))), Check::LeftAsItWas);
    EXPECT_TRUE(script.requests().empty());
}

TEST_F(Dictionary, CreateFromDicUsesTheNameWithoutNewAndTheWorkingDirectory) {
    // Without its ending _New the name is proj, which is looked up as PROJ; the file keeps the
    // ending. The rebuild's work table PROJ_New has a name of the same form.
    EXPECT_TRUE(CREATEFROMDIC(QStringLiteral("proj_New")));
    auto t = Table::open(dir_ + "/PROJ_NEW.DBF");
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    EXPECT_EQ(names((*t)->structure()), QStringList({"DATUM", "FLAG", "KENN", "KENN2", "MEMO", "NAME", "WERT"}));
    EXPECT_FALSE(CREATEFROMDIC(QStringLiteral("NIX")));
    EXPECT_FALSE(QFile::exists(dir_ + "/NIX.DBF"));
    // The third argument takes the place of the file name in the lookup: ANDERS itself is not
    // described anywhere.
    EXPECT_TRUE(CREATEFROMDIC(QStringLiteral("ANDERS"), QStringLiteral("DBFCDX"), QStringLiteral("PROJX")));
    EXPECT_TRUE(QFile::exists(dir_ + "/ANDERS.DBF"));
}

// A table that holds records is never made anew from the dictionary: its records, memo and
// index stay, the member answers false and the log says why in one line. One without records
// is made again, as one that is missing is made.
TEST_F(Dictionary, CreateFromDicLeavesATableThatHoldsRecordsAsItIs) {
    makeOldProj({{"NAME", 'C', 20, 0}, {"MEMO", 'M', 10, 0}});
    const QByteArray table = fileBytes(dir_ + "/PROJ.DBF");
    const QByteArray memo = fileBytes(dir_ + "/PROJ.FPT");
    const QByteArray index = fileBytes(dir_ + "/PROJ.CDX");
    // Guards the later comparison: had there been no index before, two empty arrays would compare
    // equal and prove nothing.
    ASSERT_FALSE(index.isEmpty());
    // Must be set before the log is opened, since the log is read back below as PRUEF.LOG.
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    // The name is tried without and with its extension. Each refusal must write one line to the
    // log, which is why two lines are expected below.
    EXPECT_FALSE(CREATEFROMDIC(QStringLiteral("PROJ")));
    EXPECT_FALSE(CREATEFROMDIC(QStringLiteral("PROJ.DBF")));
    CloseProgramLog();
    EXPECT_EQ(fileBytes(dir_ + "/PROJ.DBF"), table);
    EXPECT_EQ(fileBytes(dir_ + "/PROJ.FPT"), memo);
    EXPECT_EQ(fileBytes(dir_ + "/PROJ.CDX"), index);
    const QStringList lines = QString::fromUtf8(fileBytes(dir_ + "/PRUEF.LOG")).split(u'\n', Qt::SkipEmptyParts);
    QStringList told;
    for (const QString& line : lines)
        if (line.contains(QStringLiteral("Tabelle PROJ"))) told << line;
    ASSERT_EQ(told.size(), 2) << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(told[0].contains(QStringLiteral("nicht angelegt: "))) << qPrintable(told[0]);
    // The deleted record counts too: three records were written and the second is marked as
    // deleted. A table whose records are all deleted still holds records.
    EXPECT_TRUE(told[0].contains(QStringLiteral("3 Datensätze"))) << qPrintable(told[0]);
    EXPECT_FALSE(told[0].contains(u'\n'));

    // The first call makes ANDERS with the one field of PROJX. It holds no records, so the second
    // call may replace it, and the seven fields found afterwards are those of PROJ.
    EXPECT_TRUE(CREATEFROMDIC(QStringLiteral("ANDERS"), QStringLiteral("DBFCDX"), QStringLiteral("PROJX")));
    EXPECT_TRUE(CREATEFROMDIC(QStringLiteral("ANDERS"), QStringLiteral("DBFCDX"), QStringLiteral("PROJ")));
    auto t = Table::open(dir_ + "/ANDERS.DBF");
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    EXPECT_EQ((*t)->fieldCount(), 7);
}

TEST(DictionaryFields, NewFieldsCompareTrimmedUpperCaseNames) {
    const Structure dic{{"NAME", 'C', 20, 0}, {"WERT", 'N', 8, 2}, {"KENN", 'C', 3, 0}};
    // The blanks after name and the mixed case of Kenn must not make these fields count as new, so
    // WERT alone is left. In the reverse direction the dictionary has both names and nothing is
    // left.
    const Structure table{{"name  ", 'C', 20, 0}, {"Kenn", 'C', 3, 0}};
    const Structure fresh = GETNEWFIELDS(dic, table);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0], dic[1]);
    EXPECT_TRUE(GETNEWFIELDS(table, dic).empty());
}

TEST_F(Dictionary, StructureCheckAddsFieldsWithDefaultsOnEveryRecordAndKeepsBackups) {
    // Three of the dictionary's seven fields are there. DATUM, FLAG, KENN2 and WERT have to be
    // added, and KENN, which has a default, already holds values that must survive.
    makeOldProj({{"NAME", 'C', 20, 0}, {"MEMO", 'M', 10, 0}, {"KENN", 'C', 3, 0}});
    bool added = false;
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ.DBF"), QStringLiteral("DBFCDX"), {}, &added)),
              Check::InLine);
    EXPECT_TRUE(added);
    EXPECT_TRUE(QFile::exists(dir_ + "/PROJ.BAK"));
    EXPECT_TRUE(QFile::exists(dir_ + "/PROJ.BA1"));
    // Record 2 is deleted and is to be looked at like the others, so hiding is off until the loop
    // is done.
    Table::setHideDeleted(false);
    auto t = Table::open(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    Table& p = **t;
    // The old index went with the old records; the rebuilt table has every tag it had, over its
    // own records.
    EXPECT_EQ(p.orderNames(), QStringList{QStringLiteral("NAME")});
    // Compares the index with the records: a tag carried over from the old file would not have to
    // fit the rebuilt table, even under the right name.
    const platform::Status sound = p.verifyIndexes();
    EXPECT_TRUE(sound.ok()) << sound.message().toStdString();
    EXPECT_EQ(p.fieldCount(), 7);
    EXPECT_EQ(p.recCount().value(), 3u);
    for (std::uint32_t r = 1; r <= 3; ++r) {
        ASSERT_TRUE(p.goTo(r).ok());
        // The mark must be copied with the record, so it is set on record 2 and on no other.
        EXPECT_EQ(p.deleted(), r == 2);
        EXPECT_EQ(p.fieldGet("NAME")->textValue().trimmed(), QStringLiteral("N%1").arg(r));
        EXPECT_EQ(p.fieldGet("KENN")->textValue().trimmed(), QStringLiteral("K%1").arg(r));  // kept, not the default
        EXPECT_EQ(p.fieldGet("MEMO")->textValue(), QStringLiteral("Notiz %1\nzweite Zeile").arg(r));
        // From here on the added fields are read, on the deleted record too. The date text
        // 01.02.2003 is day first and gives 1 February.
        EXPECT_DOUBLE_EQ(p.fieldGet("WERT")->numberValue(), 1.5);
        EXPECT_EQ(p.fieldGet("DATUM")->dateValue(), QDate(2003, 2, 1));
        EXPECT_TRUE(p.fieldGet("FLAG")->logicalValue());
        EXPECT_EQ(p.fieldGet("KENN2")->textValue(), QStringLiteral("xyz"));
    }
    Table::setHideDeleted(true);
    // A second check finds the table in line and changes nothing.
    added = false;
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"))), Check::InLine);
}

TEST_F(Dictionary, ATableWithTheDictionarysNumberOfFieldsIsNeverChanged) {
    // Seven fields as in the dictionary, but other names and another length.
    makeOldProj({{"NAME", 'C', 30, 0},
                 {"MEMO", 'M', 10, 0},
                 {"KENN", 'C', 3, 0},
                 {"EIGEN1", 'C', 5, 0},
                 {"EIGEN2", 'C', 5, 0},
                 {"EIGEN3", 'C', 5, 0},
                 {"EIGEN4", 'C', 5, 0}});
    QFile before(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();
    bool added = false;
    // The number of fields alone decides: seven against seven is in line, although WERT, DATUM,
    // FLAG and KENN2 are missing, EIGEN1 to EIGEN4 are unknown to the dictionary and NAME has 30
    // characters instead of 20.
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"), QStringLiteral("DBFCDX"), {}, &added)), Check::InLine);
    EXPECT_FALSE(added);
    // No work table and no backup may appear: the check has to stop before it begins a rebuild,
    // not undo one.
    EXPECT_FALSE(QFile::exists(dir_ + "/PROJ_New.DBF"));
    EXPECT_FALSE(QFile::exists(dir_ + "/PROJ.BAK"));
    EXPECT_TRUE(QFile::exists(dir_ + "/PROJ.CDX"));
    QFile after(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);
}

TEST_F(Dictionary, ATableWithMoreFieldsGainsTheMissingOnesAndKeepsTheDataOfItsOwn) {
    // Eight fields against the dictionary's seven; WERT and the rest are missing.
    makeOldProj({{"NAME", 'C', 20, 0},
                 {"MEMO", 'M', 10, 0},
                 {"KENN", 'C', 3, 0},
                 {"EIGEN1", 'C', 5, 0},
                 {"EIGEN2", 'C', 5, 0},
                 {"EIGEN3", 'C', 5, 0},
                 {"EIGEN4", 'C', 5, 0},
                 {"EIGEN5", 'C', 5, 0}});
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"))), Check::InLine);
    auto t = Table::open(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(t.ok());
    // The seven fields of the dictionary and the five EIGEN fields of the table's own. WERT,
    // DATUM, FLAG and KENN2 are the four that were added to the eight.
    EXPECT_EQ((*t)->fieldCount(), 12);
    ASSERT_TRUE((*t)->goTo(3).ok());
    EXPECT_EQ((*t)->fieldGet("EIGEN4")->textValue().trimmed(), QStringLiteral("E3"));
    EXPECT_EQ((*t)->fieldGet("EIGEN5")->textValue().trimmed(), QStringLiteral("E3"));
    EXPECT_DOUBLE_EQ((*t)->fieldGet("WERT")->numberValue(), 1.5);
    // Left open, the table could not be had alone by the second check, which would then answer
    // FALSE. That check sees twelve fields against seven, so the number differs and it is the
    // empty list of missing fields that decides.
    EXPECT_TRUE((*t)->close().ok());
    // Every dictionary field there and more besides: left as it is.
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"))), Check::InLine);
    auto again = Table::open(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ((*again)->fieldCount(), 12);
}

TEST_F(Dictionary, AFailedCopyBackKeepsTheOldTableAndItsIndex) {
    makeOldProj({{"NAME", 'C', 20, 0}, {"MEMO", 'M', 10, 0}});
    QFile before(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();
    // Another holder of the memo file makes its replacement fail.
    const auto token = platform::fs::registerOpenFile(QFileInfo(dir_ + "/PROJ.FPT").canonicalFilePath());
    // Stands ready before the check, so that a box shown during the failed replacement would be
    // noticed.
    platform::gui::ModalScript script;
    const platform::Result<bool> check = CHKSTRUCFROMDIC(QStringLiteral("PROJ"));
    // Released before the first expectation, so that the registration cannot outlast this test and
    // the table can be opened again below.
    platform::fs::releaseOpenFile(token);
    // A failed replacement is a failure and not FALSE: the user has to be told, and the text that
    // comes back is what the caller shows.
    EXPECT_EQ(checked(check), Check::Warning);
    EXPECT_EQ(check.message(), QStringLiteral("Ich konnte die Datei PROJ nicht aktualisieren!"));
    EXPECT_TRUE(script.requests().empty());
    EXPECT_TRUE(QFile::exists(dir_ + "/PROJ.CDX"));
    QFile after(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);
    auto t = Table::open(dir_ + "/PROJ.DBF");
    ASSERT_TRUE(t.ok());
    // The bytes of the table are the old ones, so the index must be the old one as well; an index
    // of the rebuilt table would not belong to it.
    EXPECT_TRUE((*t)->verifyIndexes().ok());
    EXPECT_EQ((*t)->fieldGet("MEMO")->textValue(), QStringLiteral("Notiz 1\nzweite Zeile"));
}

// A table named with its directory is checked there: the data directory's table of the same
// name stays as it is, even while another workstation has it open. And a table another
// workstation has open is not rebuilt under it: the check answers FALSE, logs why and deletes
// nothing.
TEST_F(Dictionary, TheStructureCheckRebuildsOnlyTheNamedTableAndOnlyWhenItHasItAlone) {
    // The data directory's PROJ is in line: seven fields, three records, an index.
    makeOldProj({{"NAME", 'C', 20, 0},
                 {"MEMO", 'M', 10, 0},
                 {"WERT", 'N', 8, 2},
                 {"DATUM", 'D', 8, 0},
                 {"FLAG", 'L', 1, 0},
                 {"KENN", 'C', 3, 0},
                 {"KENN2", 'C', 3, 0}});
    // A project's PROJ lacks five of them.
    const QString project = testing_env::scratchDir() + QStringLiteral("/Projekt/ATTRIB");
    ASSERT_TRUE(QDir().mkpath(project));
    {
        ASSERT_TRUE(Table::create(project + "/PROJ.DBF", {{"NAME", 'C', 20, 0}, {"MEMO", 'M', 10, 0}}).ok());
        auto t = Table::open(project + "/PROJ.DBF");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->append().ok());
        ASSERT_TRUE((*t)->fieldPut("NAME", Value(QStringLiteral("Projektzeile"))).ok());
        ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    // A name with a backslash is taken with its directory. The bare name PROJ would mean the table
    // in the working directory, which here is the data directory.
    const QString projectTable = platform::fs::windowsPath(project) + QStringLiteral("\\PROJ");
    const QByteArray dataBytes = fileBytes(dir_ + "/PROJ.DBF");
    const QByteArray dataIndex = fileBytes(dir_ + "/PROJ.CDX");
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    {
        // Another workstation has the project's table open: nothing of it is touched.
        marovelion::testing::TableHolder other(project + "/PROJ.DBF");
        ASSERT_TRUE(other.ok()) << qPrintable(other.error());
        // Taken while the other holder has the table open, so that the comparison shows what the
        // check did and not what opening it may have done.
        const QByteArray projectBytes = fileBytes(project + "/PROJ.DBF");
        platform::gui::ModalScript script;
        EXPECT_EQ(checked(CHKSTRUCFROMDIC(projectTable)), Check::LeftAsItWas);
        EXPECT_TRUE(script.requests().empty());
        EXPECT_EQ(fileBytes(project + "/PROJ.DBF"), projectBytes);
        EXPECT_TRUE(QFile::exists(project + "/PROJ.CDX"));
        EXPECT_FALSE(QFile::exists(project + "/PROJ.BAK"));
    }
    CloseProgramLog();
    const QString log = QString::fromUtf8(fileBytes(dir_ + "/PRUEF.LOG"));
    // The log gives the name as the caller wrote it, with the directory, so the two tables called
    // PROJ can be told apart.
    EXPECT_TRUE(log.contains(QStringLiteral("Struktur von ") + projectTable + QStringLiteral(" nicht geprüft: ")))
        << qPrintable(log);
    {
        // The data directory's table of that name is open elsewhere; the project's is alone.
        marovelion::testing::TableHolder other(dir_ + "/PROJ.DBF");
        // The holder is now on the data directory's table. A check that lost the directory on the
        // way would meet a table that is in use, or in line, and would not report added fields.
        ASSERT_TRUE(other.ok()) << qPrintable(other.error());
        bool added = false;
        EXPECT_EQ(checked(CHKSTRUCFROMDIC(projectTable, QStringLiteral("DBFCDX"), {}, &added)), Check::InLine);
        EXPECT_TRUE(added);
    }
    EXPECT_EQ(fileBytes(dir_ + "/PROJ.DBF"), dataBytes);
    EXPECT_EQ(fileBytes(dir_ + "/PROJ.CDX"), dataIndex);
    // PROJ_New.DBF stays beside the table after a rebuild that succeeded, so its presence alone
    // does not mean that one was cut off. PROJ.BA1 is there because the old table had a memo file.
    for (const char* f : {"PROJ.BAK", "PROJ.BA1", "PROJ_New.DBF"}) {
        EXPECT_FALSE(QFile::exists(dir_ + "/" + f)) << f;
        EXPECT_TRUE(QFile::exists(project + "/" + f)) << f;
    }
    auto t = Table::open(project + "/PROJ.DBF");
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    // The rebuilt table's own index, with the old one's tag over the new records.
    EXPECT_EQ((*t)->orderNames(), QStringList{QStringLiteral("NAME")});
    const platform::Status sound = (*t)->verifyIndexes();
    EXPECT_TRUE(sound.ok()) << sound.message().toStdString();
    EXPECT_EQ((*t)->fieldCount(), 7);
    EXPECT_EQ((*t)->recCount().value(), 1u);
    ASSERT_TRUE((*t)->goTo(1).ok());
    EXPECT_EQ((*t)->fieldGet("NAME")->textValue().trimmed(), QStringLiteral("Projektzeile"));
    EXPECT_EQ((*t)->fieldGet("KENN2")->textValue(), QStringLiteral("xyz"));
}

// The rebuild carries every value whole or keeps the old table: a text longer than the
// dictionary's field, or one in a field the dictionary makes numeric, is neither cut nor made 0.
TEST_F(Dictionary, TheRebuildKeepsTheOldTableWhenARecordsValueWouldBeCutOrConverted) {
    // One rebuild that must be refused: the layout of the old table, and the field of record 2
    // whose value the dictionary's layout cannot hold.
    struct Case {
        const char* what;
        Structure structure;
        const char* field;
        QString value;
    };
    // The first value has 26 letters: it fits the old field of 30 characters but not the
    // dictionary's 20. The second is a text in a C field that the dictionary describes as N 8 2.
    // Both tables have two fields against seven, so a rebuild is due in either case.
    const Case cases[] = {
        {"a text longer than the dictionary's field",
         {{"NAME", 'C', 30, 0}, {"MEMO", 'M', 10, 0}},
         "NAME",
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
        {"a text in a field the dictionary makes numeric",
         {{"NAME", 'C', 20, 0}, {"WERT", 'C', 10, 0}},
         "WERT",
         QStringLiteral("abc")},
    };
    gcComputerName = QStringLiteral("PRUEF");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before has left, the work table and the log included, since
        // otherwise its log lines could satisfy or spoil the expectations of the next.
        for (const char* f : {"PROJ.DBF", "PROJ.FPT", "PROJ.CDX", "PROJ_New.DBF", "PROJ_New.FPT", "PRUEF.LOG"})
            QFile::remove(dir_ + "/" + f);
        ASSERT_TRUE(Table::create(dir_ + "/PROJ.DBF", c.structure).ok());
        {
            auto t = Table::open(dir_ + "/PROJ.DBF");
            ASSERT_TRUE(t.ok());
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("NAME", Value(QStringLiteral("erste"))).ok());
            ASSERT_TRUE((*t)->append().ok());
            // The offending value is on the second record, so a check that looked at the first
            // record only would miss it.
            ASSERT_TRUE((*t)->fieldPut(c.field, Value(c.value)).ok());
            ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).ok());
            ASSERT_TRUE((*t)->close().ok());
        }
        const QByteArray before = fileBytes(dir_ + "/PROJ.DBF");
        OpenProgramLog(true);
        platform::gui::ModalScript script;
        EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"))), Check::LeftAsItWas);
        CloseProgramLog();
        EXPECT_TRUE(script.requests().empty());
        EXPECT_EQ(fileBytes(dir_ + "/PROJ.DBF"), before);
        EXPECT_TRUE(QFile::exists(dir_ + "/PROJ.CDX"));
        EXPECT_FALSE(QFile::exists(dir_ + "/PROJ.BAK"));
        const QString log = QString::fromUtf8(fileBytes(dir_ + "/PRUEF.LOG"));
        EXPECT_TRUE(log.contains(QStringLiteral("Tabelle PROJ, Satz 2, Feld %1: ").arg(QLatin1String(c.field))))
            << qPrintable(log);
        // Record 1 must not be named. In the second case its WERT was never filled, so a blank
        // text in a field that becomes numeric does not count as a value that would be lost.
        EXPECT_FALSE(log.contains(QStringLiteral("Satz 1, Feld"))) << qPrintable(log);
        auto t = Table::open(dir_ + "/PROJ.DBF");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->goTo(2).ok());
        EXPECT_EQ((*t)->fieldGet(c.field)->textValue().trimmed(), c.value);
    }
}

// A progress report that lets the memo file grow no further once the fill reaches a record (a
// full disk, here the process's limit on the size of files) and lifts the limit again when the
// fill ends.
class DiskFullAtRecord : public UpdateProgress {
public:
    DiskFullAtRecord(QString memoFile, int record) : memoFile_(std::move(memoFile)), record_(record) {}
    // Also covers a check that ends without close() and a test that stops at an ASSERT: the limit
    // holds for the whole process and would hit the tests that follow.
    ~DiskFullAtRecord() override { lift(); }
    bool updateLower(int n) override {
        // Arms once. Asking for the limit again after it was lowered would put the small value
        // into saved_, and lift() could no longer bring back the real one.
        if (n == record_ && !armed_) {
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets
            // the write fail with an error, which is how the code under test meets a full disk.
            previous_ = std::signal(SIGXFSZ, SIG_IGN);
            // Starts from the saved limits and lowers only the soft one. The hard limit stays as
            // it was, so the process may raise the soft one again without special rights.
            rlimit small = saved_;
            // The size the memo has at this moment: what is there can still be overwritten, but
            // nothing can be added behind it. The limit is not tied to the memo; it holds for each
            // file the process writes.
            small.rlim_cur = static_cast<rlim_t>(QFileInfo(memoFile_).size());
            armed_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
        return true;
    }
    // Lifts the limit when the progress ends, so that what is written afterwards, in any file, has
    // room again.
    void close() override { lift(); }
    bool armed() const { return armed_; }

private:
    void lift() {
        // Called from close() and from the destructor, but takes effect once. Without the test for
        // armed_ it would set the limits from saved_ while that is still all zeros, which would
        // allow no file to grow at all.
        if (!armed_ || lifted_) return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
        lifted_ = true;
    }
    QString memoFile_;
    int record_;
    bool armed_ = false;
    bool lifted_ = false;
    // Both values are filled when the limit is armed and mean nothing before that.
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// A default that cannot be written on every record (the disk full part way) leaves the old
// table in its place, whole and with its index, and the check answers FALSE with the record
// that failed; the rebuilt table short of the default is never put in its place.
TEST_F(Dictionary, ADefaultThatCannotBeWrittenOnEveryRecordKeepsTheOldTable) {
    for (const char* f : {"NOTES.DBF", "NOTES.FPT", "NOTES.CDX"}) QFile::remove(dir_ + "/" + f);
    // The old table has no memo field and so no .FPT. The memo file is new with the rebuild, which
    // is why NOTES.FPT must still be missing after the failure.
    ASSERT_TRUE(Table::create(dir_ + "/NOTES.DBF", {{"NAME", 'C', 20, 0}}).ok());
    {
        auto t = Table::open(dir_ + "/NOTES.DBF");
        ASSERT_TRUE(t.ok());
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("NAME", Value(QStringLiteral("N%1").arg(i))).ok());
        }
        ASSERT_TRUE((*t)->createOrder({QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}}).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    const QByteArray before = fileBytes(dir_ + "/NOTES.DBF");
    const QByteArray indexBefore = fileBytes(dir_ + "/NOTES.CDX");
    // Names the memo of the work table, not of NOTES itself, because the defaults are written
    // there before anything is swapped. The limit falls at record 2 of 3, so the fill breaks off
    // part way.
    DiskFullAtRecord progress(dir_ + "/NOTES_New.FPT", 2);
    QString why;
    bool added = false;
    platform::gui::ModalScript script;
    const auto answer =
        CHKSTRUCFROMDIC(QStringLiteral("NOTES"), QStringLiteral("DBFCDX"), {}, &added, &progress, nullptr, &why);
    // Shows that the fill did reach record 2 and that the limit was set. Without this, a FALSE for
    // some other reason could pass for the answer to the full disk.
    ASSERT_TRUE(progress.armed());
    EXPECT_EQ(checked(answer), Check::LeftAsItWas);
    EXPECT_TRUE(why.startsWith(QStringLiteral("Tabelle NOTES, Satz 2: Vorgabewert von NOTIZ nicht geschrieben: ")))
        << why.toStdString();
    EXPECT_EQ(fileBytes(dir_ + "/NOTES.DBF"), before);
    EXPECT_EQ(fileBytes(dir_ + "/NOTES.CDX"), indexBefore);
    EXPECT_FALSE(QFile::exists(dir_ + "/NOTES.FPT"));
    EXPECT_FALSE(QFile::exists(dir_ + "/NOTES.BAK"));
    {
        auto t = Table::open(dir_ + "/NOTES.DBF");
        ASSERT_TRUE(t.ok());
        EXPECT_EQ((*t)->fieldCount(), 1);
        EXPECT_TRUE((*t)->verifyIndexes().ok());
    }

    // With room again the same check brings the table in line, the default on every record.
    DiskFullAtRecord roomy(dir_ + "/NOTES_New.FPT", 0);
    // Record 0 lies outside the records 1 to 3 of the table. The check runs in the same directory
    // as the failed one, so whatever that left behind must not stand in its way.
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("NOTES"), QStringLiteral("DBFCDX"), {}, nullptr, &roomy)),
              Check::InLine);
    auto after = Table::open(dir_ + "/NOTES.DBF");
    ASSERT_TRUE(after.ok());
    for (std::uint32_t r = 1; r <= 3; ++r) {
        ASSERT_TRUE((*after)->goTo(r).ok());
        EXPECT_EQ((*after)->fieldGet("NOTIZ")->textValue(), QStringLiteral("Vorgabe"));
    }
}

TEST_F(Dictionary, IndexCheckCreatesTheListedOrdersAndReportsKeysThatDoNotCompile) {
    ASSERT_TRUE(CREATEFROMDIC(QStringLiteral("PROJ")));
    {
        MyServer proj(QStringLiteral("PROJ"));
        ASSERT_TRUE(proj.Used());
        // Makes the one order listed for PROJ, and SetOrder then proves that it can be used. For
        // NIX nothing is listed, which also answers FALSE, so FALSE alone does not mean that a
        // creation failed.
        EXPECT_TRUE(CHKINDEXFROMDIC(proj, QStringLiteral("PROJ")));
        EXPECT_TRUE(proj.SetOrder(QStringLiteral("NAME")));
        EXPECT_FALSE(CHKINDEXFROMDIC(proj, QStringLiteral("NIX")));
    }
    {
        auto index = Table::open(dir_ + "/INDEX.DBF");
        ASSERT_TRUE(index.ok());
        ASSERT_TRUE((*index)->append().ok());
        // NR 7 ties the row to BAD. Its key lacks the closing parenthesis and so cannot be
        // compiled.
        ASSERT_TRUE((*index)->fieldPut("NR", Value(7)).ok());
        ASSERT_TRUE((*index)->fieldPut("INDEXNAME", Value("A")).ok());
        ASSERT_TRUE((*index)->fieldPut("INDEXKEY", Value("UPPER(A")).ok());
        ASSERT_TRUE((*index)->close().ok());
    }
    // Without their index files PROJ and PROJX have to get their orders from the check itself. The
    // ASSERTs make sure that there was a file to remove.
    ASSERT_TRUE(QFile::remove(dir_ + "/PROJ.CDX"));
    ASSERT_TRUE(QFile::remove(dir_ + "/PROJX.CDX"));
    const QStringList problems = CheckIndexesFromDictionary();
    // One entry, for BAD. NOTES has no order listed, and that is not reported as a problem.
    ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("BAD: UPPER(A: "))) << problems[0].toStdString();
    for (const char* name : {"PROJ", "PROJX"}) {
        MyServer t{QString::fromLatin1(name)};
        // The table is opened anew and no order is chosen here, so a name can only come from an
        // index that the check has made.
        EXPECT_FALSE(t.OrderName().isEmpty()) << name;
    }
}

TEST_F(Dictionary, RecCountLeavesTheTableWhereItWas) {
    // Three records, the second deleted and hidden by the switch from SetUp. RECCOUNT must still
    // say 3, and the table must still stand on record 3.
    makeOldProj({{"NAME", 'C', 20, 0}});
    MyServer t(QStringLiteral("PROJ"));
    ASSERT_TRUE(t.GoTo(3));
    EXPECT_EQ(RECCOUNT(t), 3u);
    EXPECT_EQ(t.RecNo(), 3u);
}

}  // namespace

// A default is read as its author typed it: a German decimal comma is a decimal point, and a
// default that is no number or no date of the calendar fills no record (the log says why)
// instead of putting 0 or an empty date into every one.
TEST(DictionaryDefaults, ADefaultIsReadAsTypedOrLeftOutAloud) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    // The defaults of KOMMA, KEINE and UNTAG are placeholders, replaced below in STRUCTURE itself.
    // PUNKT and TAG keep theirs, so a default that needs no conversion is tested beside the ones
    // that do.
    const char* source =
        "TABLE PROJ\nDICTIONARY 5\nFIELD NAME C 20\nFIELD KOMMA N 8 2\nFIELD PUNKT N 8 2\nFIELD KEINE N 8 2\n"
        "FIELD TAG D\nFIELD UNTAG D\n"
        "DEFAULT KOMMA 1\nDEFAULT PUNKT 1.25\nDEFAULT KEINE 1\nDEFAULT TAG 01.02.2003\nDEFAULT UNTAG 01.02.2003\n";
    const platform::Status built = data.buildTables({source}, {"DATABASE", "STRUCTURE", "INDEX"});
    ASSERT_TRUE(built.ok()) << built.message().toStdString();
    const QString dir = data.dataDir();
    {
        // The defaults as a hand that edits the dictionary writes them.
        platform::xbase::OpenOptions alone;
        // The table is opened alone for the edit and closed again before the check opens the
        // dictionary.
        alone.shared = false;
        auto structure = Table::open(dir + "/STRUCTURE.DBF", alone);
        ASSERT_TRUE(structure.ok());
        const std::pair<const char*, const char*> typed[] = {
            {"KOMMA", "2,5"}, {"KEINE", "abc"}, {"UNTAG", "31.02.2003"}};
        int edited = 0;
        Table& st = **structure;
        // Goes through the fields of the dictionary and writes DEFAULT, which is part of no order
        // key, so the edits cannot change the sequence of the walk.
        for (platform::Status moved = st.goTop(); moved.ok() && !st.eof(); moved = st.skip(1))
            for (const auto& [name, text] : typed)
                if (st.fieldGet("NAME")->textValue().trimmed() == QLatin1String(name))
                    edited += st.fieldPut("DEFAULT", Value(QString::fromLatin1(text))).ok();
        // Counts the writes that succeeded: a name that was not found or a failed write would
        // otherwise leave the placeholder in force and the test would check the wrong default.
        ASSERT_EQ(edited, 3);
        ASSERT_TRUE((*structure)->close().ok());
    }
    for (const char* f : {"PROJ.DBF", "PROJ.FPT", "PROJ.CDX"}) QFile::remove(dir + "/" + f);
    ASSERT_TRUE(Table::create(dir + "/PROJ.DBF", {{"NAME", 'C', 20, 0}}).ok());
    {
        auto t = Table::open(dir + "/PROJ.DBF");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->append().ok());
        ASSERT_TRUE((*t)->fieldPut("NAME", Value(QStringLiteral("erste"))).ok());
        ASSERT_TRUE((*t)->close().ok());
    }
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    // One field against six, so a rebuild is due. The two unusable defaults do not prevent it: the
    // fields are added and the answer is still TRUE.
    EXPECT_EQ(checked(CHKSTRUCFROMDIC(QStringLiteral("PROJ"))), Check::InLine);
    CloseProgramLog();
    auto t = Table::open(dir + "/PROJ.DBF");
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->goTo(1).ok());
    // The typed text 2,5 must arrive as 2.5, neither cut to 2 at the comma nor refused.
    EXPECT_DOUBLE_EQ((*t)->fieldGet("KOMMA")->numberValue(), 2.5);
    EXPECT_DOUBLE_EQ((*t)->fieldGet("PUNKT")->numberValue(), 1.25);
    EXPECT_EQ((*t)->fieldGet("TAG")->dateValue(), QDate(2003, 2, 1));
    const QString log = QString::fromUtf8(fileBytes(dir + "/PRUEF.LOG"));
    // The text abc is no number, and 31.02.2003 has the form of a date but is no day of the
    // calendar. Both must be named in the log, since the answer of the check does not show that
    // they were left out.
    for (const char* field : {"KEINE", "UNTAG"})
        EXPECT_TRUE(log.contains(QStringLiteral("Vorgabewert von %1 nicht übernommen").arg(QLatin1String(field))))
            << field << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("Vorgabewert von KOMMA"))) << qPrintable(log);
}
