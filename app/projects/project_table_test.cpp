// The project table: its files as other xBase software reads them, the checks at start, the
// carrying over of older tables, and finding a project by its whole name.
#include "app/projects/project_table.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/counter_table.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/drawing_designation_tables.h"
#include "app/projects/new_project.h"
#include "app/projects/older_register_test_support.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_notes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>
#include <set>

using namespace marovelion;

namespace {

using platform::xbase::Table;
using platform::xbase::Value;

const QString kPython = QStringLiteral("/usr/bin/python3");

// Anything after the script goes to it as sys.argv[1] onwards. The checks are EXPECT and not
// ASSERT because ASSERT can only stand in a function returning void; so after a failed or
// timed-out run the caller still gets whatever was printed and must cope with an empty answer.
QByteArray python(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// An unreadable or missing file gives an empty array, which differs from any real SHA-256 value,
// since that is 32 bytes long even for a file without content.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class ProjectTable : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the
    // directory being there. The deleted-record setting is static on Table and therefore holds for
    // the process, not for one table; the child process further down has to set it again for
    // itself.
    void SetUp() override {
        ASSERT_TRUE(data.create().ok());
        Table::setHideDeleted(true);  // as the start-up sets it
    }
    QString file(const QString& name) const { return data.dataDir() + u'/' + name; }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }

    // Appends projects of the current layout through the class the project window uses.
    void addProjects(const std::vector<std::pair<int, QString>>& projects, const QString& info = {}) {
        // The numbers are written exactly as the caller gives them and no counter is drawn, which
        // lets a test build a register whose counter lags behind or whose P_NR is 0. A failed
        // ASSERT leaves this helper alone, not the test that called it.
        PM_DB table;
        ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
        for (const auto& [nr, name] : projects) {
            ASSERT_TRUE(table.Append());
            table.FieldPut(QStringLiteral("P_NR"), Value(nr));
            table.FieldPut(QStringLiteral("P_NAME"), name);
            // With an empty info the memo field is not touched at all, so such a project has no
            // description rather than an empty one that was written.
            if (!info.isEmpty()) table.FieldPut(QStringLiteral("INFO"), info);
            ASSERT_TRUE(table.SaveRecord());
        }
        // Closed here, because the tests go on to hash, cut, copy or delete the files directly.
        table.Close();
    }

    // Every record's fields, read by the engine in physical order.
    std::vector<std::vector<Value>> records() {
        // This reads through the engine's Table and not through PM_DB, since opening PM_DB may
        // itself repair an index and so hide what a check left behind. Deleted records do not
        // appear, as SetUp switched them off.
        std::vector<std::vector<Value>> rows;
        auto t = Table::open(file(QStringLiteral("PROJEKTE.DBF")));
        EXPECT_TRUE(t.ok());
        // EXPECT records the failure without leaving the function, so this return is what prevents
        // the failed result from being dereferenced below.
        if (!t.ok()) return rows;
        (void)(*t)->setOrder(0);
        for ((void)(*t)->goTop(); !(*t)->eof(); (void)(*t)->skip()) {
            std::vector<Value> row;
            // fieldGet counts fields from 1 while the vector counts from 0: field 1 (P_NR) lands
            // in row[0], P_NAME in row[1] and INFO in row[2]. The tests below use these positions.
            for (int i = 1; i <= (*t)->fieldCount(); ++i) row.push_back(*(*t)->fieldGet(i));
            rows.push_back(row);
        }
        return rows;
    }

    // Two things are checked: that the index holds exactly these two orders in this sequence,
    // since QStringList compares position by position, and that the engine's own verification
    // finds the keys in agreement with the records. A missing tag fails the first check even when
    // the remaining tag is in good state.
    void expectIndexesSound() {
        auto t = Table::open(file(QStringLiteral("PROJEKTE.DBF")));
        ASSERT_TRUE(t.ok());
        EXPECT_EQ((*t)->orderNames(), (QStringList{QStringLiteral("PROJEKTE"), QStringLiteral("PROJ_NR")}));
        const platform::Status s = (*t)->verifyIndexes();
        EXPECT_TRUE(s.ok()) << s.message().toStdString();
    }

    void writeOlderTable(bool withMemo) {
        ASSERT_TRUE(marovelion::testing::writeOlderRegister(file(QStringLiteral("PROJEKTE.DBF")), withMemo));
    }

    marovelion::testing::DataDirFixture data;
};

// CHKPROJEKTDB finds nothing in the directory and has to create the files itself. No
// x_PROJEKTE.DBF may appear, because that name is kept for a table which was there before and was
// carried over.
TEST_F(ProjectTable, AnEmptyDataDirectoryGetsTableMemoAndIndexInTheRegisterLayout) {
    ASSERT_TRUE(CHKPROJEKTDB());
    for (const char* f : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX"})
        EXPECT_TRUE(exists(QString::fromLatin1(f))) << f;
    EXPECT_FALSE(exists(QStringLiteral("x_PROJEKTE.DBF")));
    auto t = Table::open(file(QStringLiteral("PROJEKTE.DBF")));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ((*t)->structure(), projectStructure());
    // The literal count stands beside the comparison with projectStructure(), so that a field
    // added to or dropped from the layout shows up here even when table and layout still agree
    // with each other.
    EXPECT_EQ((*t)->fieldCount(), 29);
    const auto byName = (*t)->orderInfo(QStringLiteral("PROJEKTE"));
    const auto byNumber = (*t)->orderInfo(QStringLiteral("PROJ_NR"));
    ASSERT_TRUE(byName && byNumber);
    EXPECT_EQ(byName->keyExpression, QStringLiteral("UPPER(P_NAME)"));
    // The key takes the full width of the name, so two long names that differ near their end still
    // get different keys. The number key is the number set right in 8 places: 1000 becomes four
    // blanks followed by 1000, which makes the text order equal the numeric order.
    EXPECT_EQ(byName->keyLength, 200);
    EXPECT_EQ(byNumber->keyExpression, QStringLiteral("STR(P_NR,8,0)"));
    EXPECT_EQ(byNumber->keyLength, 8);
}

// The table is filled through PM_DB and read back by a separate implementation of the format, so
// an error made alike in the engine's writing and reading would still come to light. Without the
// Python package the test is skipped, not failed.
TEST_F(ProjectTable, PythonDbfReadsEveryFieldAndTheCheckerWalksBothOrders) {
    if (!marovelion::testing::havePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    ASSERT_TRUE(CHKPROJEKTDB());
    {
        PM_DB table;
        ASSERT_TRUE(table.Used());
        ASSERT_TRUE(table.Append());
        // Each field gets a value fitting its type, so that no column stays blank and a wrong
        // offset or length would shift the neighbouring values. Character fields get their own
        // name in lower case, cut to the field's length: AKT_ZEICH in a field of length 3 would
        // get "akt".
        for (const auto& f : projectStructure()) {
            Value v;
            if (f.type == 'N')
                v = Value(4711);
            else if (f.type == 'D')
                v = Value(QDate(2026, 3, 1));
            else if (f.type == 'M')
                v = Value(QStringLiteral("Größe: 12 ha\r\nÄnderung"));
            else
                v = Value(f.name.left(f.length).toLower());
            ASSERT_TRUE(table.FieldPut(f.name, v)) << f.name.toStdString();
        }
        // This replaces the value the loop gave P_NAME, and must come after the loop. The umlaut
        // tests that the character set written is the one the other reader assumes.
        table.FieldPut(QStringLiteral("P_NAME"), QStringLiteral("Bebauungsplan Süd"));
        ASSERT_TRUE(table.SaveRecord());
        table.Close();
    }
    // The script reports the type letter and length of each field and then the values of the first
    // record. Dates become yyyymmdd text, as JSON has no date type, and strings lose the blanks
    // that pad a character field. json.dumps escapes non-ASCII characters by default, so the
    // umlauts cross the pipe whatever the output encoding is.
    const QByteArray out = python(QStringLiteral(R"(
import dbf, json, sys, datetime
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
fields = [[n.upper(), t.field_info(n)[0].decode() if isinstance(t.field_info(n)[0], bytes) else chr(t.field_info(n)[0]), t.field_info(n)[1]] for n in t.field_names]
r = t[0]
values = {}
for n in t.field_names:
    v = r[n]
    if isinstance(v, datetime.date): v = v.strftime('%Y%m%d')
    elif isinstance(v, str): v = v.rstrip()
    values[n.upper()] = v
print(json.dumps({'fields': fields, 'values': values}))
)"),
                                  {file(QStringLiteral("PROJEKTE.DBF"))});
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    const QJsonArray fields = doc[QStringLiteral("fields")].toArray();
    const auto layout = projectStructure();
    // If the script failed, its output does not parse, the object is empty and the size is 0; the
    // test then stops here and shows the output. The loop below indexes the layout by the same i,
    // so it needs both sizes to be equal.
    ASSERT_EQ(fields.size(), static_cast<int>(layout.size())) << out.toStdString();
    const QJsonObject values = doc[QStringLiteral("values")].toObject();
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonArray f = fields[i].toArray();
        // Fields are matched by position, so a file with the right names in another sequence fails
        // too.
        const auto& want = layout[static_cast<size_t>(i)];
        EXPECT_EQ(f[0].toString(), want.name);
        EXPECT_EQ(f[1].toString(), QString(QChar::fromLatin1(want.type))) << want.name.toStdString();
        EXPECT_EQ(f[2].toInt(), want.length) << want.name.toStdString();
        const QJsonValue v = values[want.name];
        // P_NAME is asked for before the types, because it would otherwise fall into the last
        // branch and be compared with its own lower-case name, which was overwritten above.
        if (want.name == u"P_NAME")
            EXPECT_EQ(v.toString(), QStringLiteral("Bebauungsplan Süd"));
        else if (want.type == 'N')
            EXPECT_EQ(v.toInt(), 4711);
        else if (want.type == 'D')
            EXPECT_EQ(v.toString(), QStringLiteral("20260301"));
        else if (want.type == 'M')
            EXPECT_EQ(v.toString(), QStringLiteral("Größe: 12 ha\r\nÄnderung"));
        else
            EXPECT_EQ(v.toString(), want.name.left(want.length).toLower()) << want.name.toStdString();
    }
    expectIndexesSound();
}

// The first half removes the index and expects it back with the records untouched; the second half
// runs the same check on a complete set of files and expects it to write nothing.
TEST_F(ProjectTable, AMissingIndexIsRebuiltOverTheRecordsAndACompleteTableIsLeftAlone) {
    ASSERT_TRUE(CHKPROJEKTDB());
    // Appended as Nordost, Nord, Au, numbered so that the number order is Nord, Au, Nordost. The
    // name order Au, Nord, Nordost differs from both, so the list expected below can come neither
    // from the physical sequence nor from the number order.
    addProjects({{1002, QStringLiteral("Nordost")}, {1000, QStringLiteral("Nord")}, {1001, QStringLiteral("Au")}});
    const auto before = records();
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("PROJEKTE.CDX"))));
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(records(), before);
    expectIndexesSound();
    EXPECT_EQ(ProjectNames(), (QStringList{QStringLiteral("Au"), QStringLiteral("Nord"), QStringLiteral("Nordost")}));

    // The hashes are taken after the rebuild, so they describe the repaired state. Equal hashes
    // after the next check show that neither file was changed, which a comparison of records would
    // not show for the index or the table header.
    const QByteArray dbf = fileHash(file(QStringLiteral("PROJEKTE.DBF")));
    const QByteArray cdx = fileHash(file(QStringLiteral("PROJEKTE.CDX")));
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(fileHash(file(QStringLiteral("PROJEKTE.DBF"))), dbf);
    EXPECT_EQ(fileHash(file(QStringLiteral("PROJEKTE.CDX"))), cdx);
}

// Declared ahead because the definition stands further down, with the helpers for damaged
// registers; both are in the same unnamed namespace and so are one function.
QByteArray readAll(const QString& path);

// A damaged index at start is rebuilt with both orders under the table's exclusive hold, and the
// projects are there to be shown; only while another work area has the table open is the
// register busy, and the notice names the file and why.
TEST_F(ProjectTable, ADamagedIndexAtStartIsRebuiltAndOnlyATableHeldElsewhereIsBusy) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1002, QStringLiteral("Nordost")}, {1000, QStringLiteral("Nord")}, {1001, QStringLiteral("Au")}});
    const auto before = records();
    const QString cdx = file(QStringLiteral("PROJEKTE.CDX"));
    // The good index is kept in memory so that one case can use its first 700 bytes. The other
    // cases do not need it.
    const QByteArray whole = readAll(cdx);
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray(3000, 'x')},
        {"cut after its head", whole.left(700)},
        {"one order only", QByteArray()},  // made below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison goes through QByteArray to compare the text; two char pointers would be
        // compared by address.
        if (QByteArray(c.what) == "one order only") {
            ASSERT_TRUE(QFile::remove(cdx));
            auto t = Table::open(file(QStringLiteral("PROJEKTE.DBF")));
            ASSERT_TRUE(t.ok());
            // This index is readable and its one order is in good state, yet it lacks the second.
            // A check that looked just for damage would pass it by. The table is closed afterwards
            // because the rebuild needs the table for itself.
            ASSERT_TRUE((*t)->createOrder(projectOrders()[0]).ok());
            ASSERT_TRUE((*t)->close().ok());
        } else {
            ASSERT_TRUE(testing_env::writeFile(cdx, c.contents));
        }
        const ProjectRegisterCheck check = checkProjectRegister();
        EXPECT_TRUE(check.present);
        // An empty notice is part of the demand: a repair that worked is not reported to the user.
        // The records are compared as well, because rebuilding the index must not touch the
        // table's contents.
        EXPECT_TRUE(check.notice.isEmpty()) << check.notice.toStdString();
        EXPECT_EQ(records(), before);
        expectIndexesSound();
        EXPECT_EQ(ProjectNames(),
                  (QStringList{QStringLiteral("Au"), QStringLiteral("Nord"), QStringLiteral("Nordost")}));
    }
    // Another work area has the table open, with a damaged index beneath it: it is not rebuilt
    // from under it, and the start says why the register cannot be shown now.
    auto other = Table::open(file(QStringLiteral("PROJEKTE.DBF")));
    ASSERT_TRUE(other.ok());
    // The damage is written after the other handle was opened, so that handle was still opened
    // over a good index and the one thing in the way of a rebuild is that it holds the table.
    ASSERT_TRUE(testing_env::writeFile(cdx, QByteArray(3000, 'x')));
    const ProjectRegisterCheck busy = checkProjectRegister();
    // Present and a notice together mean that the register exists but cannot be shown at the
    // moment. A head that cannot be read gives present as false instead, as a later test shows.
    EXPECT_TRUE(busy.present);
    EXPECT_TRUE(busy.notice.contains(QStringLiteral("zur Zeit nicht geöffnet")) &&
                busy.notice.contains(QStringLiteral("PROJEKTE.DBF")) &&
                busy.notice.contains(QStringLiteral("ist von einem anderen")))
        << busy.notice.toStdString();
    // The damaged bytes must still be there unchanged: the check may not begin a rebuild it cannot
    // finish while someone else works with the file.
    EXPECT_EQ(readAll(cdx), QByteArray(3000, 'x'));
    ASSERT_TRUE((*other)->close().ok());
    // With the other handle closed the same damage is repaired by the next check, so the busy
    // state leaves nothing behind that would have to be cleared by hand.
    const ProjectRegisterCheck again = checkProjectRegister();
    EXPECT_TRUE(again.notice.isEmpty()) << again.notice.toStdString();
    expectIndexesSound();
}

// A memo file whose head is damaged is named at start as a damaged table is, and kept; the
// projects are still there, and a description put into the damaged memo is refused aloud.
TEST_F(ProjectTable, ADamagedMemoFileIsNamedAtStartAndTakesNoDescription) {
    ASSERT_TRUE(CHKPROJEKTDB());
    // Two calls are needed because the description applies to each project of one call: Nord and
    // Süd get one, Leer gets none. Both kinds are tried below, as the one has an existing memo
    // entry and the other would need its first.
    addProjects({{1000, QStringLiteral("Nord")}, {1001, QStringLiteral("Süd")}}, QStringLiteral("Hanglage"));
    addProjects({{1002, QStringLiteral("Leer")}});
    const QString fpt = file(QStringLiteral("PROJEKTE.FPT"));
    const QByteArray whole = readAll(fpt);
    // The first case keeps the file's length and everything after the first 512 bytes, so the size
    // gives no hint of the damage. The second leaves 100 bytes, too few for the head itself.
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"head of garbage", QByteArray(512, 'x') + whole.mid(512)},
        {"cut inside its head", whole.left(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testing_env::writeFile(fpt, c.contents));
        const ProjectRegisterCheck check = checkProjectRegister();
        EXPECT_TRUE(check.present);
        EXPECT_TRUE(check.notice.contains(QStringLiteral("PROJEKTE.FPT")) &&
                    check.notice.contains(QStringLiteral("Kopf der Memodatei")) &&
                    check.notice.contains(QStringLiteral("nicht durch eine leere ersetzt")))
            << check.notice.toStdString();
        // The notice must not use the wording for a table that is busy, since waiting and trying
        // again would not help with a damaged head.
        EXPECT_FALSE(check.notice.contains(QStringLiteral("zur Zeit nicht geöffnet"))) << check.notice.toStdString();
        // The memo file must be byte for byte what it was. Replacing it with an empty one would
        // make the table usable again but would throw away descriptions that may still be in the
        // file.
        EXPECT_EQ(readAll(fpt), c.contents);
        EXPECT_EQ(ProjectNames(), (QStringList{QStringLiteral("Leer"), QStringLiteral("Nord"), QStringLiteral("Süd")}));
        // Whether the project had a description or none: the new one is refused, and says why.
        for (const char* name : {"Nord", "Leer"}) {
            SCOPED_TRACE(name);
            PM_DB table;
            ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
            ASSERT_TRUE(findProject(table, QString::fromUtf8(name)));
            ASSERT_TRUE(table.RLock());
            // The refusal may come from either call. If FieldPut already fails, SaveRecord is not
            // reached because of the short circuit; if FieldPut accepts the text, SaveRecord has
            // to fail. Both succeeding would mean that the text was accepted for a file that
            // cannot hold it.
            EXPECT_FALSE(table.FieldPut(QStringLiteral("INFO"), QStringLiteral("Neu")) && table.SaveRecord());
            EXPECT_TRUE(table.ErrorText().contains(QStringLiteral("PROJEKTE.FPT"))) << table.ErrorText().toStdString();
            table.Close();
            EXPECT_EQ(readAll(fpt), c.contents);
        }
    }
}

// The old files are renamed and a new table is filled from them. The new numbers follow the
// physical sequence of the old rows, beginning at 1000 because the data directory has no counter
// yet.
TEST_F(ProjectTable, AnOlderTableIsCarriedOverWithNewNumbersAndKeptAsX_PROJEKTE) {
    if (!marovelion::testing::havePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    writeOlderTable(true);
    ASSERT_TRUE(exists(QStringLiteral("PROJEKTE.DBT")));
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_TRUE(exists(QStringLiteral("x_PROJEKTE.DBF")));
    EXPECT_TRUE(exists(QStringLiteral("x_PROJEKTE.DBT")));
    EXPECT_TRUE(exists(QStringLiteral("PROJEKTE.FPT")));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 3u);  // the deleted old record stays behind
    // These are field positions counted from 1, as the engine counts them; each use subtracts 1 to
    // get the index into the row.
    const int nr = 1, name = 2, info = 3, zPfad = 7, art = 29;
    const std::vector<std::tuple<int, QString, QString, QString, QString>> want{
        {1000, QStringLiteral("Südhang"), QStringLiteral("Hanglage am Ortsrand"), QStringLiteral("Z:\\P\\SUED\\CAD\\"),
         QStringLiteral("B")},
        {1001, QStringLiteral("Nordost"), QString(), QStringLiteral("Z:\\P\\NORDOST\\CAD\\"), QString()},
        {1002, QStringLiteral("Nord"), QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("Z:\\P\\NORD\\CAD\\"),
         QStringLiteral("F")},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(row[nr - 1].numberValue(), std::get<0>(want[i]));
        EXPECT_EQ(row[name - 1].textValue().trimmed(), std::get<1>(want[i]));
        // The memo text is compared without trimming, since a memo has no padding and the line
        // break inside it must survive. The character fields around it are padded with blanks and
        // are trimmed first.
        EXPECT_EQ(row[info - 1].textValue(), std::get<2>(want[i]));
        EXPECT_EQ(row[zPfad - 1].textValue().trimmed(), std::get<3>(want[i]));
        EXPECT_EQ(row[art - 1].textValue().trimmed(), std::get<4>(want[i]));
    }
    expectIndexesSound();
    // A second check converts nothing again.
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(records().size(), 3u);
}

// A table in the current layout whose memo file is gone is treated like an older one: it is set
// aside as x_PROJEKTE and its rows go into a new table with a new memo file.
TEST_F(ProjectTable, ATableWithoutAnyMemoFileKeepsItsProjects) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1005, QStringLiteral("Nord")}, {1006, QStringLiteral("Weiher")}}, QStringLiteral("verloren"));
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("PROJEKTE.FPT"))));
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_TRUE(exists(QStringLiteral("x_PROJEKTE.DBF")));
    const auto rows = records();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].numberValue(), 1005);  // a number it had stays its number
    EXPECT_EQ(rows[0][1].textValue().trimmed(), QStringLiteral("Nord"));
    // The text "verloren" went with the deleted memo file, so the description has to come back
    // empty and must not keep the rest of the project from being carried over.
    EXPECT_EQ(rows[0][2].textValue(), QString());
    EXPECT_EQ(rows[1][0].numberValue(), 1006);
    expectIndexesSound();
}

// An older register's name or directory longer than the new layout's field is never cut (a
// project would point at another directory): that row stays behind in x_PROJEKTE, the log
// names each row and field, and the user is told once how many rows could not come, and that
// the register had no memo file.
TEST_F(ProjectTable, AValueTheNewLayoutCannotHoldKeepsItsRowInX_PROJEKTEAndIsTold) {
    // The name has 205 characters, more than the 200 the name key covers. The path has 5 + 210 + 1
    // = 216. Both fit the older table made here, with 230 and 220 places, so the old file holds
    // them whole and the loss could come about just in the conversion.
    const QString longName = QString(205, u'N');
    const QString longPath = QStringLiteral("Z:\\P\\") + QString(210, u'D') + QStringLiteral("\\");
    ASSERT_TRUE(
        Table::create(file(QStringLiteral("PROJEKTE.DBF")), {{"NAME", 'C', 230, 0}, {"Z_PFAD", 'C', 220, 0}}).ok());
    {
        auto t = Table::open(file(QStringLiteral("PROJEKTE.DBF")));
        ASSERT_TRUE(t.ok());
        // The sequence gives the record numbers the log is searched for: record 1 fits, record 2
        // fails on its name and record 3 on its path. Each failing row breaks one field, so the
        // field named in the log is unambiguous.
        const std::pair<QString, QString> rows[] = {{QStringLiteral("Kurz"), QStringLiteral("Z:\\P\\KURZ\\")},
                                                    {longName, QStringLiteral("Z:\\P\\LANG\\")},
                                                    {QStringLiteral("Pfadlang"), longPath}};
        for (const auto& [name, path] : rows) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("NAME", Value(name)).ok());
            ASSERT_TRUE((*t)->fieldPut("Z_PFAD", Value(path)).ok());
        }
        ASSERT_TRUE((*t)->close().ok());
    }
    const QByteArray old = fileHash(file(QStringLiteral("PROJEKTE.DBF")));
    // The log file takes its name from this global, here PRUEF.LOG, so it has to be set before the
    // log is opened. Closing the log before it is read makes sure the lines are in the file.
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    const ProjectRegisterCheck check = checkProjectRegister();
    CloseProgramLog();
    EXPECT_TRUE(check.present);
    // Equal hashes mean the old file was put aside as it was, so the two rows left behind are
    // still complete in it.
    EXPECT_EQ(fileHash(file(QStringLiteral("x_PROJEKTE.DBF"))), old);
    const auto rows = records();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].textValue().trimmed(), QStringLiteral("Kurz"));
    // The count is checked, not mere presence: two rows stayed behind, but the user gets a single
    // sentence with the number 2. The details per row belong in the log.
    EXPECT_EQ(check.notice.count(QStringLiteral("2 Projekte konnten nicht übernommen werden")), 1)
        << qPrintable(check.notice);
    EXPECT_TRUE(check.notice.contains(QStringLiteral("PROJEKTE.FPT"))) << qPrintable(check.notice);
    QFile logFile(file(QStringLiteral("PRUEF.LOG")));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("PROJEKTE: Satz 2 von x_PROJEKTE nicht übernommen, Feld P_NAME: ")))
        << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("PROJEKTE: Satz 3 von x_PROJEKTE nicht übernommen, Feld Z_PFAD: ")))
        << qPrintable(log);
    // The row that was carried over must not be logged, or the log could not be used to tell which
    // projects need attention.
    EXPECT_FALSE(log.contains(QStringLiteral("Satz 1 von"))) << qPrintable(log);
}

// The same conversion from a table that never had a memo. The three rows get 1000, 1001 and 1002
// in physical sequence, and the last one is still Nord, so numbering does not reorder the rows.
TEST_F(ProjectTable, AnOlderTableWithoutMemoGetsNumbersFromTheCounter) {
    if (!marovelion::testing::havePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
    writeOlderTable(false);
    ASSERT_TRUE(CHKPROJEKTDB());
    const auto rows = records();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].numberValue(), 1000);
    EXPECT_EQ(rows[2][0].numberValue(), 1002);
    EXPECT_EQ(rows[2][1].textValue().trimmed(), QStringLiteral("Nord"));
}

// The missing memo file would normally start the carrying over, as an earlier test shows. The
// existing x_PROJEKTE.DBF prevents it, because the rename would need that name and would cost the
// user the earlier saved table.
TEST_F(ProjectTable, WithX_PROJEKTEPresentTheTableIsUsedUnchanged) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Nord")}});
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("PROJEKTE.FPT"))));
    // The contents need not be a table: the mere presence of the name has to be enough, and the
    // text is easy to recognise again at the end.
    ASSERT_TRUE(testing_env::writeFile(file(QStringLiteral("x_PROJEKTE.DBF")), "earlier"));
    const QByteArray dbf = fileHash(file(QStringLiteral("PROJEKTE.DBF")));
    ASSERT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(fileHash(file(QStringLiteral("PROJEKTE.DBF"))), dbf);
    QFile earlier(file(QStringLiteral("x_PROJEKTE.DBF")));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

// False stands for "no register here", and the file is left under its name. Renaming it would make
// room for an empty new register and the start would look as if there had never been any projects.
TEST_F(ProjectTable, AFileThatIsNoTableIsNeitherRenamedNorTakenForARegister) {
    ASSERT_TRUE(testing_env::writeFile(file(QStringLiteral("PROJEKTE.DBF")), "keine Tabelle"));
    EXPECT_FALSE(CHKPROJEKTDB());
    EXPECT_FALSE(exists(QStringLiteral("x_PROJEKTE.DBF")));
    QFile kept(file(QStringLiteral("PROJEKTE.DBF")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keine Tabelle"));
}

// The return value answers whether the register exists. A table in use elsewhere does exist, so it
// must not be reported in the same way as a file that is no table.
TEST_F(ProjectTable, ATableHeldElsewhereStillCountsAsPresent) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Nord")}});
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("PROJEKTE.CDX"))));
    PM_DB other;  // another work area keeps the table open, so it cannot be opened exclusively
    ASSERT_TRUE(other.Used());
    EXPECT_TRUE(CHKPROJEKTDB());
    EXPECT_EQ(records().size(), 1u);
}

// An indexed search by itself would also be content with the beginning of a key; findProject has
// to compare the whole name. Case and trailing blanks do not count, whereas leading blanks do.
TEST_F(ProjectTable, FindingAProjectComparesTheWholeName) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Nordost")},
                 {1001, QStringLiteral(" Nord")},
                 {1002, QStringLiteral("Süd")},
                 {1003, QStringLiteral("Au")},
                 {1004, QStringLiteral("Hauptstraße")}});
    // "NORD" finds nothing although Nordost begins with it, and " Nord" with its leading blank is
    // another name. Empty and blank names find nothing rather than the first record. The letter ß
    // stays one character when upper-cased, so "HAUPTSTRAßE" matches and "HAUPTSTRASSE" does not.
    struct Case {
        const char* sought;
        int number;  // 0: not found
    } cases[] = {{"NORD", 0},
                 {"nordost", 1000},
                 {"NORDOST ", 1000},
                 {"NORDO", 0},
                 {" nord", 1001},
                 {"süd", 1002},
                 {"SÜ", 0},
                 {"A", 0},
                 {"", 0},
                 {"   ", 0},
                 {"Hauptstraße", 1004},
                 {"HAUPTSTRAßE", 1004},
                 {"HAUPTSTRASSE", 0},
                 {"hauptstrasse", 0}};
    // One open table serves all cases in turn, so a search also has to work from wherever the
    // previous one left the record pointer.
    PM_DB table;
    ASSERT_TRUE(table.Used());
    for (const Case& c : cases) {
        const QString sought = QString::fromUtf8(c.sought);
        EXPECT_EQ(findProject(table, sought), c.number != 0) << c.sought;
        // After a failed search the table must stand at its end and not on a neighbouring key; a
        // caller that went on reading would otherwise get another project's data.
        if (c.number != 0)
            EXPECT_EQ(table.FieldGet(QStringLiteral("P_NR")).numberValue(), c.number) << c.sought;
        else
            EXPECT_TRUE(table.EoF()) << c.sought;
    }
}

// Names are not unique in the register, so a name alone may lead to the wrong project. With a
// number given, name and number must both match the same record.
TEST_F(ProjectTable, FindingAProjectByNumberTakesThatRecordOfTheName) {
    ASSERT_TRUE(CHKPROJEKTDB());
    // Two wizards at once, or a re-import: one name, two projects.
    addProjects({{1000, QStringLiteral("Weiher")},
                 {1001, QStringLiteral("Weiher")},
                 {1002, QStringLiteral("  Weiher")},
                 {1003, QStringLiteral("Weiherweg")},
                 {1004, QStringLiteral("Straße")}});
    // "Weiher" with 1001 has to step past the first record of the same key. With 1002 it fails
    // because that name begins with two blanks, with 1003 because Weiherweg is a longer name, and
    // with 4711 because no record has that number. A number alone is not enough either, as the
    // empty name with 1000 shows.
    struct Case {
        const char* sought;
        int number;
        bool found;
    } cases[] = {{"Weiher", 1000, true},  {"Weiher", 1001, true},    {"weiher ", 1001, true}, {"  Weiher", 1002, true},
                 {"Weiher", 1002, false}, {"  Weiher", 1000, false}, {"Weiher", 1003, false}, {"Weiher", 4711, false},
                 {"STRAßE", 1004, true},  {"STRASSE", 1004, false},  {"", 1000, false}};
    PM_DB table;
    ASSERT_TRUE(table.Used());
    for (const Case& c : cases) {
        const QString sought = QString::fromUtf8(c.sought);
        // The table is shared by the cases again, and a miss has to end at the end of the table
        // here too, even where the name exists and just the number is wrong.
        EXPECT_EQ(findProject(table, sought, c.number), c.found) << c.sought << " " << c.number;
        if (c.found)
            EXPECT_EQ(table.FieldGet(QStringLiteral("P_NR")).numberValue(), c.number) << c.sought;
        else
            EXPECT_TRUE(table.EoF()) << c.sought << " " << c.number;
    }
}

// Zeh is appended first and Au second. That the first record seen is Au shows that the table opens
// on the name order and stands on its first key.
TEST_F(ProjectTable, PM_DBOpensSharedOnOrderPROJEKTEWithTheDesignersCaptions) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1001, QStringLiteral("Zeh")}, {1000, QStringLiteral("Au")}});
    PM_DB first;
    PM_DB second;  // shared: a second handle opens beside the first
    ASSERT_TRUE(first.Used() && second.Used());
    EXPECT_EQ(first.OrderName(), QStringLiteral("PROJEKTE"));
    EXPECT_EQ(first.FieldGetTrim(QStringLiteral("P_NAME")), QStringLiteral("Au"));
    const auto rows = PM_DB_Gen::FIELDDESC();
    ASSERT_EQ(rows.size(), 29u);
    // A caption is the field name with underscores turned into blanks and each word begun with a
    // capital: AKT_ZEICH gives "Akt Zeich", while FIRSTWRITE has no underscore and stays one word.
    // The map holds samples; the loop at the end passes over names it does not list.
    const std::map<QString, QString> captions{{QStringLiteral("P_NR"), QStringLiteral("P Nr")},
                                              {QStringLiteral("FIRSTWRITE"), QStringLiteral("Firstwrite")},
                                              {QStringLiteral("INFO_1"), QStringLiteral("Info 1")},
                                              {QStringLiteral("AKT_ZEICH"), QStringLiteral("Akt Zeich")},
                                              {QStringLiteral("LW"), QStringLiteral("Lw")}};
    const auto indexes = PM_DB_Gen::INDEXLIST();
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].name, QStringLiteral("PROJEKTE"));
    ASSERT_EQ(indexes[0].orders.size(), 2u);
    EXPECT_EQ(indexes[0].orders[1].keyExpression, QStringLiteral("STR(P_NR,8,0)"));
    // A table whose index lost a tag gets it back when the class opens it.
    first.Close();
    // Both handles are closed before the tag is deleted through the engine, so `reopened` is the
    // first object of the class to meet the shortened index.
    second.Close();
    {
        auto t = Table::open(file(QStringLiteral("PROJEKTE.DBF")), {false, false, {}});
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->deleteOrder(QStringLiteral("PROJ_NR")).ok());
    }
    PM_DB reopened;
    // Selecting the order can succeed just when the tag is there again, so this one call proves
    // the repair by the constructor.
    EXPECT_TRUE(reopened.SetOrder(QStringLiteral("PROJ_NR")));
    for (const auto& row : rows) {
        if (auto it = captions.find(row.name); it != captions.end()) EXPECT_EQ(row.descriptor->Caption(), it->second);
        // Unlike the captions, the help context is checked for every row, as it follows from the
        // field name alone: the prefix pm_db_Gen_ and then the name.
        EXPECT_EQ(row.descriptor->HelpContext(), QStringLiteral("pm_db_Gen_") + row.name);
    }
}

TEST_F(ProjectTable, EachFieldHasItsDescriptorAndItsNamedProperty) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Au")}});
    const auto rows = PM_DB_Gen::FIELDDESC();
    const auto fields = projectStructure();
    ASSERT_EQ(rows.size(), fields.size());
    ASSERT_EQ(rows.size(), 29u);
    // The descriptors are compared with the layout by position. Reordering one list without the
    // other would attach a field's caption and length to its neighbour.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProjectFieldDescriptor& row = *rows[i].descriptor;
        EXPECT_EQ(rows[i].symbol, fields[i].name);
        EXPECT_EQ(row.Name(), fields[i].name);
        EXPECT_EQ(row.ValType(), fields[i].type) << row.Name().toStdString();
        EXPECT_EQ(row.Length(), fields[i].length) << row.Name().toStdString();
        EXPECT_EQ(row.Decimals(), 0);
        EXPECT_TRUE(row.Description().isEmpty() && row.Picture().isEmpty() && !row.Required());
    }
    // Each row holds a new instance of its own class.
    EXPECT_NE(dynamic_cast<const PM_DB_Gen_P_NR*>(rows[0].descriptor.get()), nullptr);
    EXPECT_NE(dynamic_cast<const PM_DB_Gen_ART*>(rows[28].descriptor.get()), nullptr);
    // This compares the pointers, not the contents. As `rows` keeps its own objects alive, a newly
    // made one cannot happen to get the same address, so a difference proves that a call makes new
    // instances.
    EXPECT_NE(PM_DB_Gen::FIELDDESC()[0].descriptor, rows[0].descriptor);
    struct Case {
        ProjectFieldDescriptor* descriptor;
        const char* caption;
        const char* help;
    };
    // These descriptors are made on their own, without an open table, and must already know their
    // caption, help context and type.
    PM_DB_Gen_P_NR nr;
    PM_DB_Gen_INFO info;
    PM_DB_Gen_FIRSTWRITE firstWrite;
    PM_DB_Gen_INFO_3 info3;
    PM_DB_Gen_AKT_ZEICH aktZeich;
    for (const Case& c :
         {Case{&nr, "P Nr", "pm_db_Gen_P_NR"}, Case{&info, "Info", "pm_db_Gen_INFO"},
          Case{&firstWrite, "Firstwrite", "pm_db_Gen_FIRSTWRITE"}, Case{&info3, "Info 3", "pm_db_Gen_INFO_3"},
          Case{&aktZeich, "Akt Zeich", "pm_db_Gen_AKT_ZEICH"}}) {
        EXPECT_EQ(c.descriptor->Caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(c.descriptor->HelpContext(), QString::fromLatin1(c.help));
    }
    EXPECT_EQ(info.ValType(), 'M');
    EXPECT_EQ(firstWrite.ValType(), 'D');

    PM_DB table;
    ASSERT_TRUE(table.Used());
    // The open table carries the specifications on its fields.
    ASSERT_NE(table.FieldDescriptor(QStringLiteral("lw")), nullptr);
    EXPECT_NE(dynamic_cast<const PM_DB_Gen_LW*>(table.FieldDescriptor(QStringLiteral("LW"))), nullptr);
    EXPECT_EQ(table.FieldDescriptor(QStringLiteral("NAME")), nullptr);
    EXPECT_EQ(table.P_NR().numberValue(), 1000);
    EXPECT_EQ(table.P_NAME().textValue().trimmed(), QStringLiteral("Au"));
    // Writing through the named properties needs the record lock first. The same name without an
    // argument reads the field and with an argument writes it; the new memo text can be read back
    // before it is saved.
    ASSERT_TRUE(table.RLock());
    EXPECT_TRUE(table.INFO(Value(QStringLiteral("Am Bach"))));
    EXPECT_TRUE(table.ERZEUGER(Value(QStringLiteral("PC-7"))));
    EXPECT_EQ(table.INFO().textValue(), QStringLiteral("Am Bach"));
    ASSERT_TRUE(table.SaveRecord());
    table.Close();
    // A new handle is opened after closing the first, so the values come from the files and not
    // from the record buffer that was just written.
    PM_DB again;
    EXPECT_EQ(again.FieldGetTrim(QStringLiteral("ERZEUGER")), QStringLiteral("PC-7"));
    EXPECT_EQ(again.INFO().textValue(), QStringLiteral("Am Bach"));
    // A missing file leaves an object that is not in use, without an exception. Asking it for a
    // descriptor must give null, as its fields were never set up.
    PM_DB closed(QStringLiteral("FEHLT.DBF"));
    EXPECT_FALSE(closed.Used());
    EXPECT_EQ(closed.FieldDescriptor(QStringLiteral("P_NR")), nullptr);
}

// A table can be named in several ways, and whichever is used, the directory and the name reported
// must fit the file that was really opened. The two registers hold different project names, so the
// contents tell which file it was.
TEST_F(ProjectTable, TheFileIsTakenApartIntoDirectoryAndName) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Hier")}});
    // A second register in a directory below, with one project of its own.
    const QString sub = data.dataDir() + QStringLiteral("/ALT");
    ASSERT_TRUE(QDir().mkpath(sub));
    // Just table and memo are copied, under a new name and without an index. The order PROJEKTE
    // expected on this table below therefore has to be supplied on opening.
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("PROJEKTE.DBF")), sub + QStringLiteral("/ALTPROJ.DBF")));
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("PROJEKTE.FPT")), sub + QStringLiteral("/ALTPROJ.FPT")));
    {
        MyServer alt(platform::fs::windowsPath(sub) + QStringLiteral("\\ALTPROJ"));
        ASSERT_TRUE(alt.Used());
        ASSERT_TRUE(alt.RLock());
        // Up to here the copy also contains "Hier"; without this change the check on the project
        // name could not tell the two files apart.
        alt.FieldPut(QStringLiteral("P_NAME"), QStringLiteral("Dort"));
        ASSERT_TRUE(alt.SaveRecord());
        alt.Close();
    }
    const QString dbk = platform::fs::withTrailingBackslash(platform::fs::windowsPath(data.dataDir()));
    const QString altDir = dbk + QStringLiteral("ALT\\");
    struct Case {
        QString file;
        QString path;
        QString name;
        QString project;
    };
    // No name gives the standard file and an empty directory. A bare name, or one relative to the
    // data directory, gets that directory filled in. A name without extension is opened but
    // reported as it was written. mid(2) drops drive letter and colon, which have to be put back,
    // and a directory alone gets the standard file name.
    const std::vector<Case> cases{
        {QString(), QString(), QStringLiteral("PROJEKTE.DBF"), QStringLiteral("Hier")},
        {QStringLiteral("PROJEKTE.DBF"), dbk, QStringLiteral("PROJEKTE.DBF"), QStringLiteral("Hier")},
        {dbk + QStringLiteral("projekte"), dbk, QStringLiteral("projekte"), QStringLiteral("Hier")},
        {altDir + QStringLiteral("ALTPROJ.DBF"), altDir, QStringLiteral("ALTPROJ.DBF"), QStringLiteral("Dort")},
        {QStringLiteral("ALT\\ALTPROJ.DBF"), altDir, QStringLiteral("ALTPROJ.DBF"), QStringLiteral("Dort")},
        {altDir.mid(2) + QStringLiteral("ALTPROJ"), altDir, QStringLiteral("ALTPROJ"), QStringLiteral("Dort")},
        {dbk, dbk, QStringLiteral("PROJEKTE.DBF"), QStringLiteral("Hier")},
    };
    for (const Case& c : cases) {
        PM_DB table(c.file);
        EXPECT_EQ(table.CDBFPATH(), c.path) << c.file.toStdString();
        EXPECT_EQ(table.CNAME(), c.name) << c.file.toStdString();
        EXPECT_FALSE(table.isDefaultFile());
        EXPECT_EQ(table.XDRIVER(), QStringLiteral("DBFCDX"));
        EXPECT_TRUE(table.LSHAREDMODE());
        EXPECT_FALSE(table.LREADONLYMODE());
        ASSERT_TRUE(table.Used()) << c.file.toStdString();
        EXPECT_EQ(table.OrderName(), QStringLiteral("PROJEKTE"));
        EXPECT_EQ(table.FieldGetTrim(QStringLiteral("P_NAME")), c.project) << c.file.toStdString();
    }
}

TEST_F(ProjectTable, TheDrawingRegisterAndTheDesignationTableComeIntoBeing) {
    EXPECT_TRUE(CHKZEICHNUNGSDB());
    // This check returns a notice for the user, so empty means success, the reverse of the true
    // returned by the line above it.
    EXPECT_TRUE(CHKDBFESTSETZ().isEmpty());
    {
        dbZeichn drawings;
        ASSERT_TRUE(drawings.Used());
        EXPECT_EQ(drawings.OrderName(), QStringLiteral("ZEICHN"));
        ASSERT_TRUE(drawings.Append());
        drawings.FieldPut(QStringLiteral("P_NR"), Value(1000));
        drawings.FieldPut(QStringLiteral("Z_NAME"), QStringLiteral("plan.dwg"));
        ASSERT_TRUE(drawings.SaveRecord());
        // The key is the project number set right in 8 places followed by the upper-case drawing
        // name: 1000 gives four blanks and 1000, and plan.dwg becomes PLAN.DWG. Seeking it right
        // after saving shows that the new record got into the index.
        EXPECT_TRUE(drawings.Seek(Value(QStringLiteral("    1000PLAN.DWG"))));
        dbFestsetz designations;
        ASSERT_TRUE(designations.Used());
        EXPECT_EQ(designations.OrderName(), QStringLiteral("CODE_NR"));
        EXPECT_GT(designations.FieldPos(QStringLiteral("WERT3")), 0);
    }
    EXPECT_TRUE(exists(QStringLiteral("ZEICHN.DBF")));
    EXPECT_TRUE(exists(QStringLiteral("KVNT.DBF")));
}

// The check creates the table where there is none, but a table that came with the program must
// pass without a byte being changed. The row count then shows that the filled table is in use and
// not an empty new one.
TEST_F(ProjectTable, TheShippedDesignationTableIsUsedAsItIs) {
    ASSERT_TRUE(data.copyShippedTables({QStringLiteral("KVNT")}).ok());
    const QByteArray dbf = fileHash(file(QStringLiteral("KVNT.DBF")));
    EXPECT_TRUE(CHKDBFESTSETZ().isEmpty());
    EXPECT_EQ(fileHash(file(QStringLiteral("KVNT.DBF"))), dbf);
    dbFestsetz designations;
    ASSERT_TRUE(designations.Used());
    EXPECT_GT(designations.RecCount(), 10u);
}

// --- Project numbers against the register ------------------------------------------------

// The counter row of "P_NR" set to `next`, as a copy put back from an older backup leaves it.
void putCounterBack(const QString& dir, qint64 next) {
    auto counters = OpenCounterTable(dir);
    ASSERT_TRUE(counters->Used()) << counters->ErrorText().toStdString();
    ASSERT_TRUE(SeedProjectCounter(*counters));
    // The qualified name leads to the support function with three arguments, not back to this one.
    // It works on the open table, whose counter row was seeded just before; the table is closed
    // afterwards so that the test draws its numbers from what was stored.
    const platform::Status put = marovelion::testing::putCounterBack(*counters, kProjectCounterKey, next);
    ASSERT_TRUE(put.ok()) << put.message().toStdString();
    ASSERT_TRUE(counters->Close());
}

// A register whose counter was lost or put back from an older copy: the next project still gets
// a number above every P_NR the register holds, deleted records counted (their drawings keep it).
TEST_F(ProjectTable, ANewNumberIsAboveTheRegistersHighestWhateverTheCounterSays) {
    ASSERT_EQ(DBZAEHLER, nullptr);  // the counter table of the current directory serves
    const struct {
        const char* what;
        qint64 counter;  // 0: the counter table is lost
    } cases[] = {{"lost", 0}, {"put back", 1001}, {"ahead", 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass begins without register and counter. The results of the removals are ignored,
        // because not all of these files exist on the first pass.
        for (const char* f : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX", "AUTOINC.DBF", "AUTOINC.CDX"})
            QFile::remove(file(QString::fromLatin1(f)));
        ASSERT_TRUE(CHKPROJEKTDB());
        addProjects({{1000, QStringLiteral("Nord")}, {1003, QStringLiteral("Süd")}, {1007, QStringLiteral("Alt")}});
        {
            PM_DB table;
            // The project with the highest number, 1007, is marked as deleted, which leaves 1003
            // as the highest visible one. Looking at visible records alone would give 1004 as the
            // next number. The chain stops at the first step that fails, so nothing is deleted
            // without the lock.
            ASSERT_TRUE(findProject(table, QStringLiteral("Alt")) && table.RLock() && table.Delete() && table.Commit());
            table.Close();
        }
        if (c.counter > 0) putCounterBack(data.dataDir(), c.counter);
        // With the counter lost or put back to 1001, the register decides: 1007 + 1 = 1008. With
        // the counter at 1500 the counter decides, since numbers below it may already have been
        // given out.
        const qint64 expected = std::max<qint64>(1008, c.counter);
        EXPECT_EQ(nextProjectNumber().valueOr(0), expected);
        // The second call checks that the corrected value was stored in the counter; otherwise
        // 1008 would be handed out twice, as no project with that number has been added in
        // between.
        EXPECT_EQ(nextProjectNumber().valueOr(0), expected + 1);
    }
}

// A register that cannot be read gives no number: nothing can say which are free.
TEST_F(ProjectTable, NoNumberIsTakenWhileTheRegisterCannotBeRead) {
    // Ten bytes are too few for a table head. The counter could still supply a value here, but it
    // could not be compared with the register, so the call has to fail with a reason.
    ASSERT_TRUE(testing_env::writeFile(file(QStringLiteral("PROJEKTE.DBF")), QByteArray(10, 'x')));
    const platform::Result<qint64> number = nextProjectNumber();
    EXPECT_FALSE(number.ok());
    EXPECT_TRUE(number.message().contains(QStringLiteral("kann nicht gelesen werden")))
        << number.message().toStdString();
}

// A row the conversion can give no number (the counter table is damaged) is carried over
// without one, and the log says why.
TEST_F(ProjectTable, ARowTheCounterGivesNoNumberIsCarriedOverAndLogged) {
    ASSERT_TRUE(CHKPROJEKTDB());
    // Nord has a number and keeps it, so it does not need the counter. Ohne has 0, which counts as
    // no number, and is the row that would have to draw one.
    addProjects({{1005, QStringLiteral("Nord")}, {0, QStringLiteral("Ohne")}});
    // The missing memo file is what sets off the conversion. The counter table is then overwritten
    // with bytes that are no table, so the drawing of a number fails in the middle of the carrying
    // over.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("PROJEKTE.FPT"))));
    QFile::remove(file(QStringLiteral("AUTOINC.CDX")));
    ASSERT_TRUE(testing_env::writeFile(file(QStringLiteral("AUTOINC.DBF")), QByteArray(10, 'x')));
    gcComputerName = QStringLiteral("PRUEF");
    OpenProgramLog(true);
    // The check still has to succeed: a project without a number can be given one later, whereas a
    // row dropped because of the counter would be lost to the user.
    ASSERT_TRUE(CHKPROJEKTDB());
    CloseProgramLog();
    const auto rows = records();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].numberValue(), 1005);
    EXPECT_EQ(rows[1][1].textValue().trimmed(), QStringLiteral("Ohne"));
    QFile log(file(QStringLiteral("PRUEF.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("PROJEKTE: P_NR nicht übernommen: ")));
}

// One of the creators of the test below, started by it.
KV_TEST_CHILD_ENTRY(ProjectNumberChild) {
    const QString dir = qEnvironmentVariable("KORVALIN_NUMBERS_DBK");
    // Exit code 2 tells a start without the needed environment from a failure in the work itself,
    // which gives 1.
    if (dir.isEmpty()) return 2;
    // The current directory has to be set before PM_DB is made, because the table is opened below
    // without a path.
    if (!(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok())) return 1;
    Table::setHideDeleted(true);
    const QString prefix = qEnvironmentVariable("KORVALIN_NUMBERS_PREFIX");
    PM_DB table;
    if (!table.Used()) {
        std::fprintf(stderr, "%s\n", qPrintable(table.ErrorText()));
        return 1;
    }
    // The one open table is used for all fifteen projects, named "A 0" to "A 14" or "B 0" to "B
    // 14", so that the two processes differ in their names and compete just for the numbers. The
    // first failure ends the process with its message on stderr.
    for (int i = 0; i < 15; ++i) {
        const NewProject project{QStringLiteral("%1 %2").arg(prefix, QString::number(i)), {}, {}};
        const platform::Result<qint64> added = addProject(table, project);
        if (!added.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(added.message()));
            return 1;
        }
    }
    return 0;
}

// Two workstations create projects at once on a register whose counter was put back below its
// numbers: every project gets a number of its own, all above the register's old ones.
TEST_F(ProjectTable, TwoCreatorsWithAPutBackCounterNeverMakeTwoRowsOfOneNumber) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Nord")},
                 {1001, QStringLiteral("Süd")},
                 {1002, QStringLiteral("Ost")},
                 {1003, QStringLiteral("West")},
                 {1004, QStringLiteral("Mitte")}});
    // The counter would give out 1000 next, though 1000 to 1004 are taken. Both processes meet
    // this state at their start, so the correction itself has to withstand two users at once.
    putCounterBack(data.dataDir(), 1000);
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char* prefix : {"A", "B"}) {
        auto p = std::make_unique<QProcess>();
        // The child's environment begins as a copy of this process's own, so that it finds its
        // libraries and settings; the two added variables tell it where to work and which names to
        // use.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVALIN_NUMBERS_DBK"), data.dataDir());
        env.insert(QStringLiteral("KORVALIN_NUMBERS_PREFIX"), QString::fromLatin1(prefix));
        p->setProcessEnvironment(env);
        // The child writes its errors to stderr; with the channels merged, the readAll in the
        // failure message below includes them.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), testing_env::childArguments("ProjectNumberChild"));
        children.push_back(std::move(p));
    }
    // Waiting begins after both processes were started. Waiting inside the first loop would run
    // them one after the other, and they would not compete.
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    std::set<qint64> numbers;
    const auto rows = records();
    for (const auto& row : rows) numbers.insert(static_cast<qint64>(row[0].numberValue()));
    // Five old projects and two times fifteen new ones make 35 rows. The set drops duplicates, so
    // equal sizes mean that no number occurs twice. The highest is 1004 + 30 = 1034, so no number
    // was skipped either.
    EXPECT_EQ(rows.size(), 35u);
    EXPECT_EQ(numbers.size(), rows.size());
    EXPECT_EQ(*numbers.rbegin(), 1034);
    expectIndexesSound();
}

// --- A damaged register at start -------------------------------------------------------------

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The size is changed by name, without opening the file first. Nothing is written over, so what
// remains is the untouched beginning of the file.
bool cutTo(const QString& path, qint64 size) {
    QFile f(path);
    return f.resize(size);
}

// The pattern asks for an underscore directly after PROJEKTE, so neither the register's own files
// nor x_PROJEKTE.DBF are counted.
QStringList datedCopies(const QString& dir) { return QDir(dir).entryList({QStringLiteral("PROJEKTE_*")}, QDir::Files); }

// Damaged heads are no register: the start is told which file and why, and nothing replaces
// the file or renames it away.
TEST_F(ProjectTable, ARegisterWithADamagedHeadIsNeverReplacedAndTheReasonNamesTheFile) {
    const struct {
        const char* what;
        std::function<void(const QString&)> damage;
        const char* reason;
    } cases[] = {
        {"header cut short", [](const QString& p) { ASSERT_TRUE(cutTo(p, 200)); }, "Tabellenkopf ist unvollständig"},
        {"no table", [](const QString& p) { ASSERT_TRUE(testing_env::writeFile(p, QByteArray(2000, 'x'))); },
         "keine dBASE-Tabelle"},
        {"empty file", [](const QString& p) { ASSERT_TRUE(cutTo(p, 0)); }, "Die Datei ist leer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged table of the previous pass has to go first, since the check would otherwise
        // refuse it and no new register could be made for this pass.
        for (const char* f : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX"})
            QFile::remove(file(QString::fromLatin1(f)));
        ASSERT_TRUE(CHKPROJEKTDB());
        addProjects({{1000, QStringLiteral("Nord")}, {1001, QStringLiteral("Süd")}, {1002, QStringLiteral("Ost")}});
        c.damage(file(QStringLiteral("PROJEKTE.DBF")));
        const QByteArray before = readAll(file(QStringLiteral("PROJEKTE.DBF")));
        // The check runs once with the index in place and once without. A missing index normally
        // leads to a rebuild, and it must not tempt the check into treating a damaged table as one
        // to be made anew.
        for (bool withIndex : {true, false}) {
            if (!withIndex) QFile::remove(file(QStringLiteral("PROJEKTE.CDX")));
            const ProjectRegisterCheck check = checkProjectRegister();
            // Present is false here, unlike for a table that is merely held elsewhere, so the
            // start can tell a register it cannot use at all from one that is busy.
            EXPECT_FALSE(check.present);
            EXPECT_TRUE(check.notice.contains(QStringLiteral("PROJEKTE.DBF"))) << check.notice.toStdString();
            EXPECT_TRUE(check.notice.contains(QString::fromUtf8(c.reason))) << check.notice.toStdString();
            EXPECT_EQ(readAll(file(QStringLiteral("PROJEKTE.DBF"))), before);
            EXPECT_FALSE(exists(QStringLiteral("x_PROJEKTE.DBF")));
        }
    }
}

// A file cut inside its records: its count falls to what it holds only with a dated copy of the
// file as it was beside it, and the repair is there for the start to tell. The usual repair
// after a killed writer (a file longer than its header says) raises the count and keeps no copy.
TEST_F(ProjectTable, ACountTheFileCannotHoldFallsOnlyWithADatedCopyALongerFileWithout) {
    ASSERT_TRUE(CHKPROJEKTDB());
    addProjects({{1000, QStringLiteral("Nord")}, {1001, QStringLiteral("Süd")}, {1002, QStringLiteral("Ost")}});
    (void)platform::xbase::takeCountRepairs();
    const QString dbf = file(QStringLiteral("PROJEKTE.DBF"));
    const QByteArray whole = readAll(dbf);
    // A dBASE header holds its own length in bytes 8 and 9 and the record length in bytes 10 and
    // 11, low byte first: 0x61 and 0x01 give 0x0161, which is 353. The casts matter because char
    // may be signed, and a byte of 0x80 or more would then turn negative and spoil the sum.
    const int headerLength = static_cast<unsigned char>(whole[8]) | (static_cast<unsigned char>(whole[9]) << 8);
    const int recordLength = static_cast<unsigned char>(whole[10]) | (static_cast<unsigned char>(whole[11]) << 8);

    // A killed writer: a fourth record in the file, the header still counting three.
    {
        // Head and three records are taken over, the third record is added once more, starting at
        // head + 2 records, and the end mark 0x1A closes the file. The header is not changed and
        // still says three.
        const QByteArray longer = whole.left(headerLength + 3 * recordLength) +
                                  whole.mid(headerLength + 2 * recordLength, recordLength) + '\x1A';
        ASSERT_TRUE(testing_env::writeFile(dbf, longer));
        const ProjectRegisterCheck check = checkProjectRegister();
        EXPECT_TRUE(check.present);
        EXPECT_TRUE(check.notice.isEmpty()) << check.notice.toStdString();
        // Raising the count loses nothing, so it is neither put on the list of repairs nor saved
        // in a copy. All four records can be read afterwards.
        EXPECT_TRUE(platform::xbase::takeCountRepairs().empty());
        EXPECT_TRUE(datedCopies(data.dataDir()).isEmpty());
        EXPECT_EQ(records().size(), 4u);
    }
    // Cut inside the first record.
    ASSERT_TRUE(testing_env::writeFile(dbf, whole));
    // Half a record after the head means that no complete record is left, so the count has to fall
    // from 3 to 0. The cut file is read before the check, to be compared with the copy later.
    ASSERT_TRUE(cutTo(dbf, headerLength + recordLength / 2));
    const QByteArray cut = readAll(dbf);
    const ProjectRegisterCheck check = checkProjectRegister();
    EXPECT_TRUE(check.present);
    const std::vector<platform::xbase::CountRepair> repairs = platform::xbase::takeCountRepairs();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].headerCount, 3u);
    EXPECT_EQ(repairs[0].recordsInFile, 0u);
    EXPECT_EQ(QFileInfo(repairs[0].path).fileName(), QStringLiteral("PROJEKTE.DBF"));
    // Exactly one copy is expected, and it must be the one named in the repair. The start can then
    // tell the user where the file is, and its ending .DBF lets it be opened as a table.
    const QStringList copies = datedCopies(data.dataDir());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(repairs[0].copy).fileName(), copies[0]);
    EXPECT_TRUE(copies[0].endsWith(QStringLiteral(".DBF"))) << copies[0].toStdString();
    EXPECT_EQ(readAll(repairs[0].copy), cut);  // the file as it was, header count 3 and all
    EXPECT_EQ(records().size(), 0u);
}

// After a reorganisation removed the index of the designation table, the first to open it is
// the start's designation check, whose table class relies on CODE_NR alone: the index comes back
// with every tag the dictionary lists for KVNT, so that the designation server finds its codes
// of release 14 (alt_code) too.
TEST_F(ProjectTable, AnIndexRebuiltByTheFirstOpenerHasEveryTagTheDictionaryLists) {
    // KVNT is the designation table; the other three are the dictionary's own tables. They have to
    // be there, as the full list of tags is taken from them and not from the class that opens the
    // table.
    ASSERT_TRUE(data.copyShippedTables({"KVNT", "DATABASE", "STRUCTURE", "INDEX"}).ok());
    const QString cdx = file(QStringLiteral("KVNT.CDX"));
    QStringList shipped;
    {
        auto t = Table::open(file(QStringLiteral("KVNT.DBF")));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        // The tag names are noted before any damage is done and serve as the measure for the
        // rebuilt index, so the test does not repeat them.
        shipped = (*t)->orderNames();
    }
    ASSERT_EQ(shipped.size(), 2);
    for (const char* damage : {"missing", "unreadable"}) {
        SCOPED_TRACE(damage);
        if (QByteArray(damage) == "missing")
            ASSERT_TRUE(QFile::remove(cdx));
        else
            ASSERT_TRUE(testing_env::writeFile(cdx, QByteArray(4000, 'x')));
        // This is the first opening after the damage. An index made with just the tag this class
        // needs would be accepted by later openers as complete, and the second tag would stay
        // missing.
        EXPECT_TRUE(CHKDBFESTSETZ().isEmpty());
        auto t = Table::open(file(QStringLiteral("KVNT.DBF")));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        QStringList names = (*t)->orderNames();
        // The names are compared in upper case, since the case of tag names carries no meaning
        // here; their sequence has to match, as they are joined into one text.
        EXPECT_EQ(names.join(u',').toUpper(), shipped.join(u',').toUpper());
        const platform::Status v = (*t)->verifyIndexes();
        EXPECT_TRUE(v.ok()) << v.message().toStdString();
    }
}

// A designation table whose head is damaged is kept as it is, and the start is told which file
// and why; one the start cannot open now is named with the engine's reason.
TEST_F(ProjectTable, ADamagedOrBusyDesignationTableIsKeptAndNamedWithItsReason) {
    // In the empty directory this call creates KVNT.DBF, which the cases below then damage.
    EXPECT_TRUE(CHKDBFESTSETZ().isEmpty());
    const QString dbf = file(QStringLiteral("KVNT.DBF"));
    const QByteArray whole = readAll(dbf);
    const struct {
        const char* what;
        QByteArray contents;
        const char* reason;
    } cases[] = {
        {"header cut short", whole.left(20), "Tabellenkopf ist unvollständig"},
        {"no table", QByteArray(2000, 'x'), "keine dBASE-Tabelle"},
        {"empty file", QByteArray(), "Die Datei ist leer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testing_env::writeFile(dbf, c.contents));
        const QString notice = CHKDBFESTSETZ();
        EXPECT_TRUE(notice.contains(QStringLiteral("KVNT.DBF"))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.reason))) << notice.toStdString();
        // The damaged file must not be replaced by a newly created table, which would hide that
        // the user's designations are gone.
        EXPECT_EQ(readAll(dbf), c.contents);
    }
    // Held exclusively elsewhere: named, and left as it is.
    ASSERT_TRUE(testing_env::writeFile(dbf, whole));
    platform::xbase::OpenOptions exclusive;
    exclusive.shared = false;
    auto held = platform::xbase::Table::open(dbf, exclusive);
    ASSERT_TRUE(held.ok()) << held.message().toStdString();
    const QString notice = CHKDBFESTSETZ();
    EXPECT_TRUE(notice.contains(QStringLiteral("KVNT.DBF"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("zur Zeit nicht geöffnet"))) << notice.toStdString();
    // This read goes past the engine, so it works although the table is held, and shows that the
    // check did not write to the file.
    EXPECT_EQ(readAll(dbf), whole);
}

}  // namespace
