/*
 * Drives table objects the way an automation client does, sending each member by name and checking
 * the answer, the ERRORTEXT left behind and the files on disk. Each test starts with a new data
 * directory and an application object over it; CREATEDB and OPENDB on that object make and open
 * the tables. Within a test the calls build on one another, since orders, filters, open tables and
 * refused puts stay in force until a later call changes them. One test leaves the process and lets
 * a Python client hold a table over the bus.
 */
#include "app/core/application/automation_tables.h"
#include "app/core/application/application.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/com/bus_internal.h"
#include "platform/fs/open_files.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

using namespace marovelion;
using platform::com::AutomationObject;
using platform::com::CallKind;
using platform::com::Variant;
using platform::com::VariantList;

namespace {

// Describes ORT with NEU between the other fields' data and a default of "neu". Tests create ORT
// or T without NEU on purpose, so that a structure check has a field to add and a value to fill
// in; the tag NAME is what an index check has to build.
const char* kOrtSource =
    "TABLE ORT\nDICTIONARY 3\n"
    "FIELD NAME C 10\nFIELD PLZ N 5\nFIELD NEU C 4\nDEFAULT NEU neu\n"
    "TAG NAME UPPER(NAME)\n";

// A data directory with a dictionary describing ORT, and a table T opened through OPENDB.
class TableObjectTest : public ::testing::Test {
protected:
    // The directory and the dictionary tables must exist before the application object is made
    // over them. A failed ASSERT leaves SetUp at once, so app_ can still be null, and the test
    // body is then not run.
    void SetUp() override {
        platform::Status s = data_.create();
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        s = data_.buildTables({kOrtSource}, {"DATABASE", "STRUCTURE", "INDEX"});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        // This is set on the Table class and not on one table, so it is stated before the first
        // table of each test is opened.
        platform::xbase::Table::setHideDeleted(true);
        app_ = std::make_unique<MRV2000>(QStringList{"Marovelion"}, data_.windowsDataDir() + "Marovelion");
        // A field list is name, type, length and decimals joined by hyphens, with a semicolon
        // between fields. T gets NAME and PLZ but not NEU.
        ASSERT_EQ(call(app_.get(), "CREATEDB", {"T.DBF", "NAME-C-10-0;PLZ-N-5-0"}).integer(), 1);
    }
    // Ends the application object while the data directory fixture still exists.
    void TearDown() override { app_.reset(); }

    // Sends one member and unwraps the answer. A failed dispatch counts as a test failure but does
    // not stop the test, which goes on with an empty Variant. A refusal answered as FALSE is a
    // successful dispatch; tests that expect the dispatch itself to fail must call dispatch()
    // directly.
    static Variant call(AutomationObject* o, const QString& member, const VariantList& args = {},
                        CallKind kind = CallKind::Method) {
        platform::Result<Variant> r = o->dispatch(member, kind, args);
        EXPECT_TRUE(r.ok()) << qPrintable(member) << ": " << qPrintable(r.message());
        return r.ok() ? r.value() : Variant();
    }
    // The caller gets a plain pointer it must not delete: CLOSE ends the object. The check here
    // does not stop the test, so callers assert the pointer again before using it.
    AutomationObject* openT() {
        AutomationObject* t = call(app_.get(), "OPENDB", {"T.DBF"}).object().local();
        EXPECT_NE(t, nullptr);
        return t;
    }
    // Appends three records in an order that is sorted by neither name nor PLZ descending, so a
    // list in record order (Celle, Aachen, Bonn) differs from one in index order (Aachen, Bonn,
    // Celle).
    void fill(AutomationObject* t) {
        const std::pair<const char*, int> rows[] = {{"Celle", 29221}, {"Aachen", 52062}, {"Bonn", 53111}};
        for (const auto& [name, plz] : rows) {
            call(t, "APPEND");
            call(t, "FIELDPUT", {"NAME", name});
            call(t, "FIELDPUT", {"PLZ", plz});
        }
        call(t, "COMMIT");
    }
    // Walks the table from the top under whatever order, scope and filter are in force, so the
    // list shows their combined effect. It moves the record pointer and leaves it at EOF; a test
    // that needs a current record must position again afterwards.
    QStringList names(AutomationObject* t) {
        QStringList out;
        for (call(t, "GOTOP"); !call(t, "EOF").logical(); call(t, "SKIP"))
            out << call(t, "FIELDGETTRIM", {"NAME"}).text();
        return out;
    }

    // Declared before app_ and so destroyed after it, even when a test ends early.
    marovelion::testing::DataDirFixture data_;
    std::unique_ptr<MRV2000> app_;
};

}  // namespace

// Asks only whether the names are known and calls none of them but DBSTRUCT, so a member that is
// missing or renamed shows up here without its effects being run.
TEST_F(TableObjectTest, EveryMemberOfTheTableClassAndOfTheDictionaryHasItsName) {
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    for (const char* name : {"FIELDGET",
                             "FIELDPUT",
                             "FIELDGETTRIM",
                             "FIELDPOS",
                             "FIELDNAME",
                             "FCOUNT",
                             "DBSTRUCT",
                             "FULLPATH",
                             "USED",
                             "ERRORTEXT",
                             "CHANGED",
                             "SAVERECORD",
                             "REFRESH",
                             "EMPTYRECORD",
                             "GOTOP",
                             "GOBOTTOM",
                             "GOTO",
                             "SKIP",
                             "RECNO",
                             "EOF",
                             "BOF",
                             "RECCOUNT",
                             "LASTREC",
                             "COUNT",
                             "DELETED",
                             "SETORDER",
                             "ORDERNAME",
                             "CREATEORDER",
                             "SEEK",
                             "SEEKEXACT",
                             "FOUND",
                             "LOCATE",
                             "SETFILTER",
                             "SETSCOPE",
                             "CLEARSCOPE",
                             "GETLOOKUPTABLE",
                             "APPEND",
                             "DELETE",
                             "DELETERECORD",
                             "RECALL",
                             "COMMIT",
                             "PACK",
                             "ZAP",
                             "RLOCK",
                             "FLOCK",
                             "UNLOCK",
                             "APPENDDB",
                             "COPYDB",
                             "TURBOEIN",
                             "TURBOAUS",
                             "TURBO",
                             "SUSPENDNOTIFICATION",
                             "RESETNOTIFICATION",
                             "CLOSE",
                             "CREATEFROMDIC",
                             "GETNEWFIELDS",
                             "CHKSTRUCFROMDIC",
                             "CHKINDEXFROMDIC"})
        EXPECT_TRUE(t->hasMember(QString::fromLatin1(name))) << name;
    // Each row is name, type, length and decimals: the PLZ-N-5-0 given to CREATEDB comes back as
    // {"PLZ", "N", 5, 0}.
    EXPECT_EQ(call(t, "DBSTRUCT"),
              Variant(VariantList{Variant(VariantList{"NAME", "C", 10, 0}), Variant(VariantList{"PLZ", "N", 5, 0})}));
}

// The steps share one table. The order created first stays active to the end, so each later list
// of names is sorted, whatever scope or filter is set on top of it.
TEST_F(TableObjectTest, OrdersFiltersScopesAndSeeksWorkByName) {
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    fill(t);
    EXPECT_EQ(names(t), (QStringList{"Celle", "Aachen", "Bonn"}));
    // The second argument is left out with Variant::missing() to keep the key expression in third
    // place. The new order is active at once, as the next two checks show without a SETORDER.
    ASSERT_TRUE(call(t, "CREATEORDER", {"NAME", Variant::missing(), "UPPER(NAME)"}).logical());
    EXPECT_EQ(call(t, "ORDERNAME").text(), "NAME");
    EXPECT_EQ(names(t), (QStringList{"Aachen", "Bonn", "Celle"}));
    // The key is UPPER(NAME), so the value sought is given in capitals although the field holds
    // "Bonn".
    EXPECT_TRUE(call(t, "SEEK", {"BONN"}).logical());
    EXPECT_EQ(call(t, "FIELDGET", {"PLZ"}).integer(), 53111);
    // The scope limits the keys, not the field values. Of AACHEN, BONN and CELLE only BONN lies
    // between B and BZ, so one name remains.
    EXPECT_TRUE(call(t, "SETSCOPE", {"B", "BZ"}).logical());
    EXPECT_EQ(names(t), (QStringList{"Bonn"}));
    call(t, "CLEARSCOPE");
    // 52062 and 53111 pass and 29221 does not, so Celle drops out. COUNT follows the filter and
    // gives 2 of the 3 records.
    EXPECT_TRUE(call(t, "SETFILTER", {"PLZ > 50000"}).logical());
    EXPECT_EQ(names(t), (QStringList{"Aachen", "Bonn"}));
    EXPECT_EQ(call(t, "COUNT").integer(), 2);
    EXPECT_TRUE(call(t, "SETFILTER", {""}).logical());
    EXPECT_TRUE(call(t, "LOCATE", {"PLZ = 29221"}).logical());
    EXPECT_EQ(call(t, "FIELDGETTRIM", {"NAME"}).text(), "Celle");
    call(t, "GOTOP");
    // Asks for two rows, so the third record is left out. The names come padded to the field's ten
    // characters ("Aachen" plus four blanks), unlike the answers of FIELDGETTRIM.
    EXPECT_EQ(
        call(t, "GETLOOKUPTABLE", {2, "NAME", "PLZ"}),
        Variant(VariantList{Variant(VariantList{"Aachen    ", 52062}), Variant(VariantList{"Bonn      ", 53111})}));
    EXPECT_TRUE(call(t, "COPYDB", {"KOPIE.DBF"}).logical());
    EXPECT_TRUE(QFile::exists(data_.dataDir() + "/KOPIE.DBF"));
    // A member that needs a text refuses anything else and names what it wanted.
    platform::Result<Variant> wrong = t->dispatch("SETFILTER", CallKind::Method, {42});
    // Dispatched directly because call() would record the failure as an error of the test. A wrong
    // argument type fails the dispatch itself and is not a FALSE answer.
    EXPECT_FALSE(wrong.ok());
}

// A copy through a table object never replaces a table that holds records: the catalogue, the
// profile list and the current profile keep every record and their index, and the object
// answers FALSE and says why through ERRORTEXT. A name no table has, or one of an empty
// table, is still copied to.
TEST_F(TableObjectTest, CopyDBNeverReplacesATableThatHoldsRecords) {
    ASSERT_TRUE(data_.copyShippedTables({"KVNT", "OBJPROF", "KVNT0000"}).ok());
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    // T gets exactly one record, the number a copy that went through must show further down.
    call(t, "APPEND");
    call(t, "FIELDPUT", {"NAME", "Celle"});
    call(t, "COMMIT");
    // Counts through a table handle of its own, apart from the object under test. A table that
    // cannot be opened or counted gives -1, so the check for more than 0 catches a missing table
    // as well as an empty one.
    const auto countOf = [&](const QString& file) -> long {
        auto opened = platform::xbase::Table::open(data_.dataDir() + "/" + file);
        if (!opened.ok()) return -1;
        auto n = (*opened)->recCount();
        return n.ok() ? long(*n) : -1;
    };
    // KVNT0000 comes with and without its extension, because both spellings must lead to the same
    // refusal. The part before the first dot gives the base name: "KVNT0000.DBF" becomes
    // "KVNT0000", from which the DBF and CDX names are built.
    for (const char* target : {"KVNT", "OBJPROF", "KVNT0000", "KVNT0000.DBF"}) {
        SCOPED_TRACE(target);
        const QString base = QString::fromLatin1(target).section(u'.', 0, 0);
        const long before = countOf(base + ".DBF");
        ASSERT_GT(before, 0);
        ASSERT_TRUE(QFile::exists(data_.dataDir() + "/" + base + ".CDX"));
        EXPECT_FALSE(call(t, "COPYDB", {target}).logical());
        const QString error = call(t, "ERRORTEXT").text();
        EXPECT_TRUE(error.contains(base + ".DBF") && error.contains(QStringLiteral("Datensätze"))) << qPrintable(error);
        EXPECT_EQ(countOf(base + ".DBF"), before);
        EXPECT_TRUE(QFile::exists(data_.dataDir() + "/" + base + ".CDX"));
    }
    EXPECT_TRUE(call(t, "COPYDB", {"NEU"}).logical()) << qPrintable(call(t, "ERRORTEXT").text());
    EXPECT_EQ(countOf("NEU.DBF"), 1);
    // LEER exists but holds no records, so the copy may replace it and its count goes from 0 to
    // T's 1.
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"LEER.DBF", "NAME-C-10-0;PLZ-N-5-0"}).integer(), 1);
    EXPECT_TRUE(call(t, "COPYDB", {"LEER"}).logical()) << qPrintable(call(t, "ERRORTEXT").text());
    EXPECT_EQ(countOf("LEER.DBF"), 1);
}

TEST_F(TableObjectTest, TheDictionaryMembersReachTheDictionary) {
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    fill(t);
    // RECCOUNT is read here as a property and below as a method; both ways must work.
    EXPECT_EQ(call(t, "RECCOUNT", {}, CallKind::Get).integer(), 3);
    call(t, "GOTO", {2});
    EXPECT_EQ(call(t, "RECCOUNT").integer(), 3);
    EXPECT_EQ(call(t, "RECNO").integer(), 2) << "RECCOUNT leaves the table where it was";

    // NEU stands in the middle, so PLZ is third here and second in T. Only NEU comes back as new,
    // which shows that fields are matched by name and not by position.
    const Variant dictionary(VariantList{Variant(VariantList{"NAME", "C", 10, 0}),
                                         Variant(VariantList{"NEU", "C", 4, 0}),
                                         Variant(VariantList{"PLZ", "N", 5, 0})});
    EXPECT_EQ(call(t, "GETNEWFIELDS", {dictionary, call(t, "DBSTRUCT")}),
              Variant(VariantList{Variant(VariantList{"NEU", "C", 4, 0})}));

    // The dictionary source describes only ORT. ORT_NEW still gets its table, while UNBEKANNT is
    // answered with FALSE.
    EXPECT_TRUE(call(t, "CREATEFROMDIC", {"ORT_NEW"}).logical());
    EXPECT_TRUE(QFile::exists(data_.dataDir() + "/ORT_NEW.DBF"));
    EXPECT_FALSE(call(t, "CREATEFROMDIC", {"UNBEKANNT"}).logical());

    // T lacks NEU of ORT: brought in line, its records kept and the new field filled.
    call(t, "CLOSE");
    EXPECT_TRUE(call(app_.get(), "CREATEDB", {"ORT.DBF", "NAME-C-10-0;PLZ-N-5-0"}).integer());
    AutomationObject* ort = call(app_.get(), "OPENDB", {"ORT.DBF"}).object().local();
    ASSERT_NE(ort, nullptr);
    call(ort, "APPEND");
    call(ort, "FIELDPUT", {"NAME", "Essen"});
    // ORT has to be closed before the check, which is refused while a table object holds the
    // table.
    call(ort, "CLOSE");
    // The check is called on an object that has T open, so the caller itself does not hold ORT.
    AutomationObject* any = openT();
    ASSERT_NE(any, nullptr);
    EXPECT_TRUE(call(any, "CHKSTRUCFROMDIC", {"ORT", Variant::missing(), Variant::missing(), false}).logical());
    AutomationObject* checked = call(app_.get(), "OPENDB", {"ORT.DBF"}).object().local();
    ASSERT_NE(checked, nullptr);
    // FIELDPOS gives 0 for a field the table does not have, so anything above 0 means NEU was
    // added.
    EXPECT_GT(call(checked, "FIELDPOS", {"NEU"}).integer(), 0);
    EXPECT_EQ(call(checked, "FIELDGETTRIM", {"NAME"}).text(), "Essen");
    EXPECT_EQ(call(checked, "FIELDGETTRIM", {"NEU"}).text(), "neu");
    // Unlike the structure check, the index check is called on the object that has ORT open.
    // SETORDER then finds the tag NAME, which this table had no index for when it was created.
    EXPECT_TRUE(call(checked, "CHKINDEXFROMDIC", {"ORT"}).logical());
    EXPECT_TRUE(call(checked, "SETORDER", {"NAME"}).logical());
}

// A name without extension is the table every open of that name finds; a create over a table
// that holds records, from a field list or from the dictionary, answers "not created" and
// leaves it whole; one without records is made again.
TEST_F(TableObjectTest, CreatesNameTheTableOpensFindAndLeaveTablesWithRecordsWhole) {
    // INFO is a memo field, so the create must make an FPT beside the DBF, both with the extension
    // the client left out.
    EXPECT_EQ(call(app_.get(), "CREATEDB", {"A2T1", "NAME-C-10-0;INFO-M-10-0"}).integer(), 1);
    EXPECT_TRUE(QFile::exists(data_.dataDir() + "/A2T1.DBF"));
    EXPECT_TRUE(QFile::exists(data_.dataDir() + "/A2T1.FPT"));
    EXPECT_FALSE(QFile::exists(data_.dataDir() + "/A2T1"));
    AutomationObject* a = call(app_.get(), "OPENDB", {"A2T1"}).object().local();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(call(a, "FCOUNT").integer(), 2);
    call(a, "CLOSE");
    EXPECT_EQ(call(app_.get(), "CREATEDB", {"A2T1", "NAME-C-12-0"}).integer(), 1) << "no records: made again";

    // ORT with two records and its index.
    EXPECT_EQ(call(app_.get(), "CREATEDB", {"ORT.DBF", "NAME-C-10-0;PLZ-N-5-0;NEU-C-4-0"}).integer(), 1);
    AutomationObject* ort = call(app_.get(), "OPENDB", {"ORT"}).object().local();
    ASSERT_NE(ort, nullptr);
    for (const char* name : {"Essen", "Kiel"}) {
        call(ort, "APPEND");
        call(ort, "FIELDPUT", {"NAME", name});
    }
    call(ort, "COMMIT");
    ASSERT_TRUE(call(ort, "CREATEORDER", {"NAME", Variant::missing(), "UPPER(NAME)"}).logical());
    // Closed first, so that the refusals below come from the records and not from a table object
    // that still has ORT open.
    call(ort, "CLOSE");
    // Gives an empty array when the file cannot be opened. That is why the index is checked for
    // content: two missing files would otherwise compare as equal.
    const auto bytes = [&](const char* name) {
        QFile f(data_.dataDir() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray table = bytes("ORT.DBF"), index = bytes("ORT.CDX");
    ASSERT_FALSE(index.isEmpty());

    AutomationObject* database = call(app_.get(), "OPENDB", {"DATABASE.DBF"}).object().local();
    ASSERT_NE(database, nullptr);
    EXPECT_FALSE(call(database, "CREATEFROMDIC", {"ORT"}).logical());
    call(database, "CLOSE");
    // The same refusal by the other route: CREATEDB answers 0 where CREATEFROMDIC answers FALSE.
    // The shorter field list would show in the bytes if the table had been made again.
    EXPECT_EQ(call(app_.get(), "CREATEDB", {"ORT", "NAME-C-10-0"}).integer(), 0);
    EXPECT_EQ(bytes("ORT.DBF"), table);
    EXPECT_EQ(bytes("ORT.CDX"), index);
    AutomationObject* again = call(app_.get(), "OPENDB", {"ORT"}).object().local();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(call(again, "RECCOUNT").integer(), 2);
    EXPECT_TRUE(call(again, "SETORDER", {"NAME"}).logical());
    EXPECT_TRUE(call(again, "SEEK", {"KIEL"}).logical());
    call(again, "CLOSE");
}

// A client's name with a control character, or no name at all, makes no file and answers 0;
// COPYDB to such a name answers FALSE and ERRORTEXT says why.
TEST_F(TableObjectTest, ANameWithAControlCharacterOrNoNameMakesNoTable) {
    // Compares the whole listing, hidden files included, because a bad name could leave a file
    // under some other spelling. QDir sorts by name by default, so the two lists can be compared
    // directly.
    const QStringList before = QDir(data_.dataDir()).entryList(QDir::Files | QDir::Hidden);
    // A hex escape takes in every hex digit that follows, so the dot after \x01 matters: a letter
    // from A to F in its place would become part of the escape.
    for (const char* name : {"KUNDE\x01.DBF", "ZWEI\r\nZEILEN", "", "   ", ".DBF"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(app_.get(), "CREATEDB", {name, "NAME-C-10-0"}).integer(), 0);
    }
    EXPECT_EQ(call(app_.get(), "CREATEDB", {"QUELLE", "NAME-C-10-0"}).integer(), 1);
    AutomationObject* q = call(app_.get(), "OPENDB", {"QUELLE"}).object().local();
    ASSERT_NE(q, nullptr);
    for (const char* name : {"KOPIE\x1B.DBF", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call(q, "COPYDB", {name}).logical());
        EXPECT_FALSE(call(q, "ERRORTEXT").text().isEmpty());
    }
    call(q, "CLOSE");
    QStringList after = QDir(data_.dataDir()).entryList(QDir::Files | QDir::Hidden);
    // QUELLE has no memo field, so its DBF is the one file this test may add.
    after.removeAll(QStringLiteral("QUELLE.DBF"));
    EXPECT_EQ(after, before);
}

// The dictionary gives its warnings back; the member the client called shows them, once each.
TEST_F(TableObjectTest, TheDictionaryMembersShowTheWarningsOfTheDictionary) {
    EXPECT_TRUE(call(app_.get(), "CREATEDB", {"ORT.DBF", "NAME-C-10-0"}).integer());
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    {
        // The memo-less ORT gains fields; another holder of its DBF makes the copy back fail.
        const platform::fs::OpenFileRegistration held(QFileInfo(data_.dataDir() + "/ORT.DBF").canonicalFilePath());
        // Collects the message boxes the call asks for. Each call gets a new script, so a size of
        // 1 means that this call showed exactly one box.
        platform::gui::ModalScript script;
        EXPECT_FALSE(call(t, "CHKSTRUCFROMDIC", {"ORT"}).logical());
        ASSERT_EQ(script.requests().size(), 1u);
        EXPECT_EQ(script.requests()[0].caption, QStringLiteral("Datenprüfung"));
        EXPECT_EQ(script.requests()[0].text, QStringLiteral("Ich konnte die Datei ORT nicht aktualisieren!"));
    }
    // Without DATABASE.DBF the dictionary cannot be used, so all three members must fail with the
    // same box, each showing it once.
    ASSERT_TRUE(QFile::remove(data_.dataDir() + "/DATABASE.DBF"));
    for (const char* member : {"CREATEFROMDIC", "CHKSTRUCFROMDIC", "CHKINDEXFROMDIC"}) {
        platform::gui::ModalScript script;
        EXPECT_FALSE(call(t, member, {"ORT"}).logical()) << member;
        ASSERT_EQ(script.requests().size(), 1u) << member;
        EXPECT_EQ(script.requests()[0].caption, QStringLiteral("Dateninkonsistenz")) << member;
        EXPECT_EQ(script.requests()[0].text,
                  QStringLiteral(
                      "Ich konnte die Datenbanken nicht initialisieren!\nBitte installieren Sie das Programm neu!"))
            << member;
    }
}

// A check called on a table object that has that very table open cannot have it alone: the
// answer says so, through ERRORTEXT and in the log, and not that another user has it.
TEST_F(TableObjectTest, TheStructureCheckOnTheCallersOwnTableSaysThatTheObjectHoldsIt) {
    EXPECT_TRUE(call(app_.get(), "CREATEDB", {"ORT.DBF", "NAME-C-10-0;PLZ-N-5-0"}).integer());
    AutomationObject* ort = call(app_.get(), "OPENDB", {"ORT.DBF"}).object().local();
    ASSERT_NE(ort, nullptr);
    // The computer name gives the log its file name, here PRUEF.LOG in the data directory.
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    platform::gui::ModalScript script;
    EXPECT_FALSE(call(ort, "CHKSTRUCFROMDIC", {"ORT"}).logical());
    // The log is closed before it is read back below.
    CloseProgramLog();
    // This refusal shows no box; it reaches the client through ERRORTEXT and the log alone.
    EXPECT_TRUE(script.requests().empty());
    const QString said = QStringLiteral("Die Tabelle ORT ist von diesem Tabellenobjekt selbst geöffnet");
    const QString error = call(ort, "ERRORTEXT").text();
    EXPECT_TRUE(error.startsWith(said)) << qPrintable(error);
    QFile logFile(data_.dataDir() + "/PRUEF.LOG");
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    EXPECT_TRUE(log.contains(said)) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("von einem anderen Benutzer"))) << qPrintable(log);
    // The table is as it was, and the object still reads it.
    EXPECT_EQ(call(ort, "FIELDPOS", {"NEU"}).integer(), 0);
    EXPECT_TRUE(call(ort, "USED").logical());
}

// ERRORTEXT tells what the last call did: a call that succeeds leaves it empty, whatever the
// call before left there, and every refusal leaves its reason.
TEST_F(TableObjectTest, ErrorTextTellsWhatTheLastCallDid) {
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    call(t, "APPEND");
    // The text has 21 characters and NAME takes 10. The dispatch still succeeds, so call() reports
    // nothing, and the refusal can be seen only in ERRORTEXT.
    call(t, "FIELDPUT", {"NAME", "viel zu lang für zehn"});
    ASSERT_FALSE(call(t, "ERRORTEXT").text().isEmpty());
    EXPECT_FALSE(call(t, "ERRORTEXT").text().isEmpty()) << "asking does not clear it";
    // A successful call of a quite different kind is enough to empty the text.
    EXPECT_TRUE(call(t, "GOTOP").logical());
    EXPECT_EQ(call(t, "ERRORTEXT").text(), QString());

    // A structure in line answers 1 with no text, after a check that failed.
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"KEINE", "NAME-C-10-0"}).integer(), 1);
    EXPECT_FALSE(call(t, "CHKSTRUCFROMDIC", {"KEINE"}).logical());
    EXPECT_EQ(call(t, "ERRORTEXT").text(), QStringLiteral("Das Datenwörterbuch beschreibt die Tabelle KEINE nicht."));
    // These fields match the dictionary's ORT exactly, so the check has nothing to change and must
    // also clear the text the failed check on KEINE left.
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"ORT", "NAME-C-10-0;PLZ-N-5-0;NEU-C-4-0"}).integer(), 1);
    EXPECT_TRUE(call(t, "CHKSTRUCFROMDIC", {"ORT"}).logical());
    EXPECT_EQ(call(t, "ERRORTEXT").text(), QString());

    // A create over a table that holds records is refused with why.
    AutomationObject* ort = call(app_.get(), "OPENDB", {"ORT"}).object().local();
    ASSERT_NE(ort, nullptr);
    call(ort, "APPEND");
    call(ort, "FIELDPUT", {"NAME", "Kiel"});
    ASSERT_TRUE(call(ort, "COMMIT").logical());
    call(ort, "CLOSE");
    EXPECT_FALSE(call(t, "CREATEFROMDIC", {"ORT"}).logical());
    EXPECT_TRUE(
        call(t, "ERRORTEXT").text().contains(QStringLiteral("enthält 1 Datensätze und wird nicht neu angelegt")))
        << qPrintable(call(t, "ERRORTEXT").text());

    // An index check the dictionary lists nothing for, and one whose key the table cannot take.
    EXPECT_FALSE(call(t, "CHKINDEXFROMDIC", {"KEINE"}).logical());
    EXPECT_EQ(call(t, "ERRORTEXT").text(), QStringLiteral("Das Datenwörterbuch nennt keinen Index für KEINE."));
    // LEER has only the field X, so the key UPPER(NAME) cannot be built on it. The argument ORT
    // picks the dictionary's entry, while the index is meant for the table the object has open;
    // the text therefore starts with ORT and the key.
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"LEER", "X-C-5-0"}).integer(), 1);
    AutomationObject* leer = call(app_.get(), "OPENDB", {"LEER"}).object().local();
    ASSERT_NE(leer, nullptr);
    EXPECT_FALSE(call(leer, "CHKINDEXFROMDIC", {"ORT"}).logical());
    EXPECT_TRUE(call(leer, "ERRORTEXT").text().startsWith(QStringLiteral("ORT: UPPER(NAME): ")))
        << qPrintable(call(leer, "ERRORTEXT").text());
    call(leer, "CLOSE");

    // A malformed call tells why there too.
    EXPECT_FALSE(t->dispatch(QStringLiteral("FIELDPOS"), CallKind::Method, {Variant(3)}).ok());
    EXPECT_FALSE(call(t, "ERRORTEXT").text().isEmpty());
}

// A table another table object of this program holds is refused as such, not as another
// user's, and the refusal of every dictionary member reaches ERRORTEXT.
TEST_F(TableObjectTest, ATableHeldByAnotherTableObjectIsNamedSo) {
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"ORT", "NAME-C-10-0;PLZ-N-5-0"}).integer(), 1);
    AutomationObject* held = call(app_.get(), "OPENDB", {"ORT"}).object().local();
    ASSERT_NE(held, nullptr);
    AutomationObject* t = openT();
    ASSERT_NE(t, nullptr);
    platform::gui::ModalScript script;
    EXPECT_FALSE(call(t, "CHKSTRUCFROMDIC", {"ORT"}).logical());
    const QString refused = call(t, "ERRORTEXT").text();
    EXPECT_TRUE(refused.contains(QStringLiteral("von einem anderen Tabellenobjekt dieses Programms geöffnet")))
        << qPrintable(refused);
    EXPECT_FALSE(refused.contains(QStringLiteral("anderen Benutzer"))) << qPrintable(refused);
    // ORT has no records here, so the refusal cannot be the one that protects filled tables; it
    // comes from the object that still holds ORT.
    EXPECT_FALSE(call(t, "CREATEFROMDIC", {"ORT"}).logical());
    EXPECT_TRUE(call(t, "ERRORTEXT").text().contains(QStringLiteral("ORT"))) << qPrintable(call(t, "ERRORTEXT").text());
    call(held, "CLOSE");
}

TEST_F(TableObjectTest, CloseReleasesTheObject) {
    // A QPointer becomes null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<AutomationObject> t = openT();
    ASSERT_TRUE(t);
    EXPECT_TRUE(call(t, "CLOSE").logical());
    // No event loop runs in the test, so deferred deletions have to be delivered by hand. The same
    // call further down must leave an object that was not closed alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t) << "the closed table object still lives";
    // Another one stays until it is closed.
    QPointer<AutomationObject> other = openT();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(other);
}

// A CLOSE that would drop what the client put (the record holds a refused put) says so: it
// answers FALSE, the table stays open and ERRORTEXT tells why; COMMIT then stores the values the
// table took, or REFRESH drops them, and CLOSE closes. Never a TRUE over a record gone unsaid.
TEST_F(TableObjectTest, ACloseOverARefusedPutSaysThatNothingWasStored) {
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"K.DBF", "NAME-C-10-0;BETRAG-N-8-2"}).integer(), 1);
    // Opens K.DBF anew through a separate MyServer, so the count is taken outside the table object
    // whose record is still pending.
    const auto records = [&] {
        MyServer other(QStringLiteral("K.DBF"));
        return other.RecCount();
    };
    for (const char* then : {"COMMIT", "REFRESH"}) {
        SCOPED_TRACE(then);
        QPointer<AutomationObject> k = call(app_.get(), "OPENDB", {"K.DBF"}).object().local();
        ASSERT_TRUE(k);
        // Taken anew in each round because the COMMIT round leaves a record behind: the count goes
        // from 0 to 1 there, and stays at 1 in the REFRESH round.
        const std::uint32_t before = records();
        ASSERT_TRUE(call(k, "APPEND").logical());
        call(k, "FIELDPUT", {"NAME", "Essen"});
        // BETRAG is numeric and refuses "abc", while NAME has already been accepted. The record
        // now holds both a good value and a refused put.
        call(k, "FIELDPUT", {"BETRAG", "abc"});
        EXPECT_FALSE(call(k, "CLOSE").logical());
        EXPECT_TRUE(call(k, "ERRORTEXT").text().contains(QStringLiteral("nicht gespeichert")))
            << qPrintable(call(k, "ERRORTEXT").text());
        // Delivers any deletion the refused CLOSE might have queued; without this the pointer
        // check would pass even if the object were about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(k) << "the table stays open for the client's word";
        EXPECT_TRUE(call(k, "USED").logical());
        EXPECT_TRUE(call(k, QString::fromLatin1(then)).logical());
        EXPECT_TRUE(call(k, "CLOSE").logical());
        EXPECT_EQ(records(), before + (QLatin1String(then) == QLatin1String("COMMIT") ? 1 : 0));
    }
}

TEST_F(TableObjectTest, AClientOverTheBusReleasesItsTableByReleaseOrByLeaving) {
    auto& bus = platform::com::internal::Bus::instance();
    ASSERT_TRUE(bus.isConnected());
    platform::Result<QString> appPath = app_->exportedPath();
    ASSERT_TRUE(appPath.ok()) << qPrintable(appPath.message());
    const QString script = testing_env::scratchDir() + "/client.py";
    // The client opens T, prints the table's object path and its field count, then waits on its
    // input. The line "release" makes it call Release on the table; any other line, or the end of
    // the input, ends it. The test reads the two printed lines in that order.
    testing_env::writeFile(script, R"(import sys, dbus
bus = dbus.SessionBus()
def invoke(path, member, args):
    o = bus.get_object(sys.argv[1], path, introspect=False)
    return o.Invoke(member, 0, dbus.Array(args, signature='v'), dbus_interface='de.korvalin.Automation',
                    signature='siav')
table = invoke(sys.argv[2], 'OPENDB', [dbus.String('T.DBF')])
print(str(table), flush=True)
print(int(invoke(table, 'FCOUNT', [])), flush=True)
for line in sys.stdin:
    if line.strip() == 'release':
        bus.get_object(sys.argv[1], table, introspect=False).Release(dbus_interface='de.korvalin.Automation')
        print('released', flush=True)
    else:
        break
)");
    for (const char* way : {"release", "quit"}) {
        QProcess client;
        client.start("/usr/bin/python3", {script, bus.ownName(), appPath.value()});
        // Also stops waiting when the process has ended, so a client that fails to start or breaks
        // off does not use up the whole wait.
        ASSERT_TRUE(
            testing_env::waitFor([&] { return client.canReadLine() || client.state() == QProcess::NotRunning; }));
        const QString path = QString::fromUtf8(client.readLine()).trimmed();
        ASSERT_TRUE(
            testing_env::waitFor([&] { return client.canReadLine() || client.state() == QProcess::NotRunning; }));
        EXPECT_EQ(QString::fromUtf8(client.readLine()).trimmed(), "2") << way;
        // Looks up the object in this process by the path the client printed, so its lifetime can
        // be watched from here.
        QPointer<AutomationObject> table = bus.objectAt(path);
        ASSERT_TRUE(table) << way << " " << qPrintable(path);
        EXPECT_EQ(bus.holdersOf(table).size(), 1) << way;
        // Lets events run for a while, so that an object released too early would be gone before
        // the next check.
        testing_env::settle(50);
        EXPECT_TRUE(table) << way << ": released before the client let go";
        client.write(QByteArray(way) + "\n");
        // The end of the input takes the client out of its loop after "release" too, so the
        // process ends in both rounds.
        client.closeWriteChannel();
        EXPECT_TRUE(testing_env::waitFor([&] { return !table; })) << way << ": the table object still lives";
        EXPECT_TRUE(testing_env::processEnded(client));
    }
    // The application object itself is not released by its clients.
    EXPECT_NE(bus.objectAt(appPath.value()), nullptr);
}

// A put of a text that is no date or number keeps what the field held and tells the client
// why through ERRORTEXT; the record's other values are committed as they were.
TEST_F(TableObjectTest, AFieldPutOfNoDateOrNumberKeepsTheOldValueAndErrorTextSaysWhy) {
    ASSERT_EQ(call(app_.get(), "CREATEDB", {"D.DBF", "AM-D-8-0;BETRAG-N-8-2"}).integer(), 1);
    AutomationObject* d = call(app_.get(), "OPENDB", {"D.DBF"}).object().local();
    ASSERT_NE(d, nullptr);
    call(d, "APPEND");
    // The first values are accepted in German notation, day.month.year and a decimal comma, and
    // are committed as the state each refused put must leave alone.
    call(d, "FIELDPUT", {"AM", "04.03.2021"});
    call(d, "FIELDPUT", {"BETRAG", "2,4"});
    EXPECT_EQ(call(d, "ERRORTEXT").text(), QString());
    call(d, "COMMIT");
    // A date in another notation, a day that does not exist in February, and letters for a number.
    // The text must name both the value sent and the field.
    const struct {
        const char* field;
        const char* sent;
    } cases[] = {{"AM", "2021-03-04"}, {"AM", "31.02.2021"}, {"BETRAG", "abc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        call(d, "FIELDPUT", {c.field, c.sent});
        const QString why = call(d, "ERRORTEXT").text();
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.sent)) && why.contains(QString::fromLatin1(c.field)))
            << why.toStdString();
        // Commits after the refused put, so the values read next are those of the stored record:
        // still 04.03.2021 and 2.4.
        call(d, "COMMIT");
        EXPECT_EQ(call(d, "FIELDGET", {"AM"}).text(), "04.03.2021");
        EXPECT_DOUBLE_EQ(call(d, "FIELDGET", {"BETRAG"}).number(), 2.4);
    }
    call(d, "CLOSE");
}
