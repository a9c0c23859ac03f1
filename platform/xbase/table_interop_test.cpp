// Tables other xBase software reads and writes: the python3-dbf module as the other side.
#include "platform/xbase/table.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace platform::xbase {
namespace {

// Exchanges table files with python3-dbf in both directions: one side writes a scratch file, the
// other reads it, and the values are compared. Each script gets the file name as its first
// argument, and what Python reads comes back as JSON on standard output. The first two tests share
// the rows built here, and the second repeats them as Python literals, so a change to one needs
// the same change in the other. Wherever Python reads after the engine has written, the table
// handle sits in an inner block and is gone before the script starts.
const char* const kPython = "/usr/bin/python3";

struct Row {
    QString name;
    double amount;
    QDate date;
    bool flag;
    QString memo;
};

// The rows cover the edge cases of the format: a negative amount, a null date, an empty memo and
// characters outside ASCII. The dash and the euro sign exist in Windows-1252 but not in Latin-1,
// so mixing up the two shows. The last memo is 300 bytes in Windows-1252 but would be 600 in
// UTF-8.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {QStringLiteral("Müller"), -12.5, QDate(2020, 1, 31), true,
         QStringLiteral("Grüße\r\naus Köln, Straße 5 – 10 €")},
        {QStringLiteral("Ärger & Söhne"), 1234567.89, QDate(1999, 12, 31), false, QString()},
        {QStringLiteral("ß"), 0.0, QDate(), false, QString(300, QChar(u'ü'))},
    };
    return r;
}

// Runs a python3 script; its standard output.
QByteArray python(const QString& script, const QStringList& args) {
    QProcess p;
    // No shell is involved, so quotes and line breaks in the script arrive unchanged. After "-c"
    // the first extra argument is sys.argv[1].
    p.start(QString::fromLatin1(kPython), QStringList{QStringLiteral("-c"), script} + args);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure
    // the output so far is still returned, and the caller's own checks go on from there.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// NAME (trimmed) and NOTIZ of every row, as python3-dbf reads them.
QJsonArray namesAndNotes(const QString& file) {
    const QByteArray out = python(QStringLiteral(R"(
import dbf, json, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(json.dumps([[r.name.strip(), r.notiz] for r in t]))
)"),
                                  {file});
    // Output that is not JSON gives an empty array, so callers assert the size before they index
    // into it.
    return QJsonDocument::fromJson(out).array();
}

class TableInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() keeps the test body from running. Only the interpreter is looked for;
        // a missing dbf module appears as a nonzero exit code in python().
        if (!QFile::exists(QString::fromLatin1(kPython))) GTEST_SKIP() << "no /usr/bin/python3";
    }
    QString path(const QString& name) const { return testing_env::scratchDir() + QLatin1Char('/') + name; }
};

TEST_F(TableInteropTest, PythonDbfReadsOurTables) {
    const QString file = path("engine.dbf");
    ASSERT_TRUE(Table::create(file, {{"NAME", 'C', 20, 0},
                                     {"BETRAG", 'N', 12, 2},
                                     {"DATUM", 'D', 8, 0},
                                     {"OK", 'L', 1, 0},
                                     {"NOTIZ", 'M', 10, 0}})
                    .ok());
    {
        auto t = Table::open(file);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        for (const Row& r : rows()) {
            // append() first flushes the previous row, so only the last one waits for commit(). It
            // also takes any record lock fieldPut() asks for, which is why no lockRecord() is
            // needed here.
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE((*t)->fieldPut("NAME", Value(r.name)).ok());
            ASSERT_TRUE((*t)->fieldPut("BETRAG", Value::number(r.amount, 2)).ok());
            ASSERT_TRUE((*t)->fieldPut("DATUM", Value::date(r.date)).ok());
            ASSERT_TRUE((*t)->fieldPut("OK", Value(r.flag)).ok());
            ASSERT_TRUE((*t)->fieldPut("NOTIZ", Value(r.memo)).ok());
        }
        ASSERT_TRUE((*t)->commit().ok());
    }
    // Dates travel as ISO text or null and amounts as float, since JSON has no type for a date or
    // a decimal.
    const QString script = QStringLiteral(R"(
import dbf, json, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
out = {"codepage": t.codepage.name, "fields": [], "rows": []}
for name in t.field_names:
    info = t.field_info(name)
    out["fields"].append([name, chr(info.field_type), info.length, info.decimal])
for r in t:
    out["rows"].append([r.name, float(r.betrag) if r.betrag is not None else None,
                        r.datum.isoformat() if r.datum else None,
                        r.ok, r.notiz])
print(json.dumps(out))
)");
    const QJsonObject o = QJsonDocument::fromJson(python(script, {file})).object();
    EXPECT_TRUE(o.value("codepage").toString().contains("1252")) << o.value("codepage").toString().toStdString();
    const QJsonArray fields = o.value("fields").toArray();
    ASSERT_EQ(fields.size(), 5);
    // BETRAG stands for the structure because it is the one field with decimals. The module
    // reports names in lower case.
    EXPECT_EQ(fields[1].toArray()[0].toString(), "betrag");
    EXPECT_EQ(fields[1].toArray()[1].toString(), "N");
    EXPECT_EQ(fields[1].toArray()[2].toInt(), 12);
    EXPECT_EQ(fields[1].toArray()[3].toInt(), 2);
    const QJsonArray got = o.value("rows").toArray();
    ASSERT_EQ(got.size(), static_cast<int>(rows().size()));
    for (size_t i = 0; i < rows().size(); ++i) {
        const QJsonArray r = got[static_cast<int>(i)].toArray();
        const Row& want = rows()[i];
        // Character fields come back padded to their width, so only the name is trimmed; the memo
        // must match exactly, line breaks included.
        EXPECT_EQ(r[0].toString().trimmed(), want.name);
        EXPECT_DOUBLE_EQ(r[1].toDouble(), want.amount);
        EXPECT_EQ(r[2].isNull() ? QDate() : QDate::fromString(r[2].toString(), Qt::ISODate), want.date);
        EXPECT_EQ(r[3].toBool(), want.flag);
        EXPECT_EQ(r[4].toString(), want.memo);
    }
}

TEST_F(TableInteropTest, WeReadPythonDbfTables) {
    const QString file = path("python.dbf");
    // The raw string hands \r\n to Python as escapes, and Python turns them into the two bytes.
    const QString script = QStringLiteral(R"(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], 'name C(20); betrag N(12,2); datum D; ok L; notiz M', dbf_type='fp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Müller', -12.5, datetime.date(2020, 1, 31), True, 'Grüße\r\naus Köln, Straße 5 – 10 €'))
t.append(('Ärger & Söhne', 1234567.89, datetime.date(1999, 12, 31), False, ''))
t.append(('ß', 0, None, False, 'ü' * 300))
t.close()
)");
    python(script, {file});
    OpenOptions o;
    o.readOnly = true;
    auto t = Table::open(file, o);
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    Table& table = **t;
    // The script declares the names in lower case; the engine is expected to report them in upper
    // case.
    EXPECT_EQ(table.structure(), (Structure{{"NAME", 'C', 20, 0},
                                            {"BETRAG", 'N', 12, 2},
                                            {"DATUM", 'D', 8, 0},
                                            {"OK", 'L', 1, 0},
                                            {"NOTIZ", 'M', 10, 0}}));
    ASSERT_EQ(*table.recCount(), rows().size());
    ASSERT_TRUE(table.goTop().ok());
    for (const Row& want : rows()) {
        ASSERT_FALSE(table.eof());
        EXPECT_EQ(table.fieldGet("NAME")->textValue().trimmed(), want.name);
        EXPECT_DOUBLE_EQ(table.fieldGet("BETRAG")->numberValue(), want.amount);
        EXPECT_EQ(table.fieldGet("DATUM")->dateValue(), want.date);
        EXPECT_EQ(table.fieldGet("OK")->logicalValue(), want.flag);
        Result<Value> memo = table.fieldGet("NOTIZ");
        ASSERT_TRUE(memo.ok()) << memo.message().toStdString();
        EXPECT_EQ(memo->textValue(), want.memo);
        // The skip after the third row moves past the last record, which the eof() check below the
        // loop relies on.
        ASSERT_TRUE(table.skip(1).ok());
    }
    EXPECT_TRUE(table.eof());
}

// dBASE III tables with DBT memos are read, and appended to.
TEST_F(TableInteropTest, WeReadAndExtendDbaseIIITables) {
    const QString file = path("alt.dbf");
    // The first memo is 7 * 200 = 1400 bytes, more than two of the 512-byte blocks of a DBT file,
    // so reading it must run across block borders.
    python(QStringLiteral(R"(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], 'name C(20); betrag N(10,2); datum D; notiz M', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Müller', -12.5, datetime.date(2020, 1, 31), 'Grüße\r\n' * 200))
t.append(('Ärger', 3, None, ''))
t.close()
)"),
           {file});
    {
        auto t = Table::open(file);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        Table& table = **t;
        ASSERT_TRUE(table.goTop().ok());
        EXPECT_EQ(table.fieldGet("NAME")->textValue().trimmed(), QStringLiteral("Müller"));
        EXPECT_EQ(table.fieldGet("NOTIZ")->textValue(), QStringLiteral("Grüße\r\n").repeated(200));
        ASSERT_TRUE(table.skip(1).ok());
        EXPECT_EQ(table.fieldGet("NOTIZ")->textValue(), QString());
        EXPECT_EQ(*table.fieldGet("BETRAG"), Value::number(3, 2));
        ASSERT_TRUE(table.append().ok());
        ASSERT_TRUE(table.fieldPut("NAME", Value(QStringLiteral("Neu"))).ok());
        ASSERT_TRUE(table.fieldPut("NOTIZ", Value(QStringLiteral("dritte Zeile"))).ok());
        ASSERT_TRUE(table.commit().ok());
    }
    const QJsonArray rowsRead = namesAndNotes(file);
    ASSERT_EQ(rowsRead.size(), 3);
    // The old memo is read again to show that appending a new one left it intact.
    EXPECT_EQ(rowsRead[0].toArray()[1].toString(), QStringLiteral("Grüße\r\n").repeated(200));
    EXPECT_EQ(rowsRead[2].toArray()[0].toString(), QStringLiteral("Neu"));
    EXPECT_EQ(rowsRead[2].toArray()[1].toString(), QStringLiteral("dritte Zeile"));
}

// A table python3-dbf wrote stays readable for it after we changed and extended it.
TEST_F(TableInteropTest, PythonReadsWhatWeChangedInItsTable) {
    const QString file = path("gemischt.dbf");
    python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'name C(10); notiz M', dbf_type='fp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('eins', 'kurz'))
t.close()
)"),
           {file});
    {
        auto t = Table::open(file);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        ASSERT_TRUE((*t)->goTop().ok());
        // fieldPut() refuses an existing record this handle has not locked, unlike one it has just
        // appended.
        ASSERT_TRUE(*(*t)->lockRecord());
        // The memo grows from 4 to 230 bytes. fieldPut() only keeps it pending; the flush inside
        // append() writes it and puts the block number it gets back into the record.
        ASSERT_TRUE((*t)->fieldPut("NOTIZ", Value(QStringLiteral("viel länger als vorher ").repeated(10))).ok());
        ASSERT_TRUE((*t)->append().ok());
        ASSERT_TRUE((*t)->fieldPut("NAME", Value(QStringLiteral("zwei"))).ok());
        ASSERT_TRUE((*t)->fieldPut("NOTIZ", Value(QStringLiteral("Öl"))).ok());
        ASSERT_TRUE((*t)->commit().ok());
    }
    const QJsonArray rowsRead = namesAndNotes(file);
    ASSERT_EQ(rowsRead.size(), 2);
    // Python finds the longer text only if the record names the right block.
    EXPECT_EQ(rowsRead[0].toArray()[1].toString(), QStringLiteral("viel länger als vorher ").repeated(10));
    EXPECT_EQ(rowsRead[1].toArray()[0].toString(), QStringLiteral("zwei"));
    EXPECT_EQ(rowsRead[1].toArray()[1].toString(), QStringLiteral("Öl"));
}

}  // namespace
}  // namespace platform::xbase
