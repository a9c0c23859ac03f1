/*
 * Tests the source parser on its own and the builder from text to finished table. Parser cases
 * stay in memory and look at the message or the parsed values. Builder cases write into a scratch
 * directory and, where the build should succeed, open the result with Table, so that fields, memos
 * and index orders are checked through the engine that reads them.
 */
#include "tools/dbfbuild/table_builder.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace dbfbuild {
namespace {

using platform::Status;
using platform::xbase::Table;
using platform::xbase::Value;

// One refused source: the text, the line its message must name, counted from 1, and a piece of the
// message that tells this refusal from others.
struct BadSource {
    const char* text;
    int line;
    const char* fragment;
};

class MalformedSource : public ::testing::TestWithParam<BadSource> {};

TEST_P(MalformedSource, IsRefusedWithFileAndLine) {
    const BadSource& c = GetParam();
    // T.tbl is only a label for messages; no such file is opened.
    auto result = parseTableSource(QString::fromUtf8(c.text), QStringLiteral("T.tbl"));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.message().startsWith(QStringLiteral("T.tbl:%1: ").arg(c.line)))
        << result.message().toStdString();
    EXPECT_TRUE(result.message().contains(QString::fromUtf8(c.fragment))) << result.message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSource,
    ::testing::Values(BadSource{"TABLE T\nFIELD A C 3\nCOLUMNS A\nROWS\nabcd\n", 5, "länger"},
                      BadSource{"TABLE T\nFIELD A N 3 1\nCOLUMNS A\nROWS\n1.5\n12.5\n", 6, "passt nicht"},
                      BadSource{"TABLE T\nFIELD A N 3\nCOLUMNS A\nROWS\nx\n", 5, "keine Zahl"},
                      BadSource{"TABLE T\nFIELD A C 3\nFIELD B C 3\nCOLUMNS A|B\nROWS\na\n", 6, "1 Zellen"},
                      BadSource{"TABLE T\nFIELD A C 3\nCOLUMNS A|X\n", 3, "X"},
                      BadSource{"TABLE T\nFIELD A Q 3\n", 2, "A"},
                      BadSource{"TABLE T\nFIELD A D 8\nCOLUMNS A\nROWS\n31.02.2020\n", 5, "kein Datum"},
                      BadSource{"TABLE T\nFIELD A L 1\nCOLUMNS A\nROWS\nvielleicht\n", 5, "logischer"},
                      BadSource{"TABLE T\nFIELD A C 3\nFIELD A C 3\n", 3, "schon"},
                      BadSource{"TABLE T\nFIELD A C 5\nCOLUMNS A\nROWS\n\xe2\x82\xac\xe2\x86\x92\n", 5, "U+2192"},
                      BadSource{"TABLE T\nBOGUS x\n", 2, "BOGUS"},
                      BadSource{"# nothing\nFIELD A C 3\n", 3, "TABLE fehlt"},
                      BadSource{"TABLE T\nFIELD A C 3\nDEFAULT B 1\n", 3, "B"}));

TEST(TableSource, CellsAreTrimmedUnlessQuotedAndEscapesResolve) {
    auto source = parseTableSource(QStringLiteral("TABLE T\nFIELD A C 6\nFIELD B M 10\nCOLUMNS A|B\nROWS\n"
                                                  " x  |a\\|b\\nc\n\"  7\" | \"\"\n"),
                                   QStringLiteral("T.tbl"));
    ASSERT_TRUE(source.ok()) << source.message().toStdString();
    // Two rows, not three: the \n in the first row is an escape inside a cell, resolved only after
    // the text was split into lines.
    ASSERT_EQ(source->rows.size(), 2u);
    EXPECT_EQ(source->rows[0].values[0].textValue(), QStringLiteral("x"));
    EXPECT_EQ(source->rows[0].values[1].textValue(), QStringLiteral("a|b\nc"));
    EXPECT_EQ(source->rows[1].values[0].textValue(), QStringLiteral("  7"));
}

// FAR is declared with a default but left out of COLUMNS, so its value can only come from DEFAULT.
// The row a1 leaves N blank, and the rows are given in the opposite order to their keys.
TEST(TableBuilder, BuildsRowsDefaultsMemosAndTagsThatTheEngineReads) {
    const QString dir = testing_env::scratchDir();
    const Status s = buildFromText(QStringLiteral("TABLE KVX\nFIELD CODE C 5\nFIELD NAME C 20\nFIELD N N 6 2\n"
                                                  "FIELD MEMO M\nFIELD FLAG L\nFIELD FAR C 3\n"
                                                  "TAG CODE UPPER(CODE)\nTAG NAME UPPER(NAME)\nDEFAULT FAR \"  7\"\n"
                                                  "COLUMNS CODE|NAME|N|MEMO|FLAG\nROWS\n"
                                                  "b1|Grünfläche|2.5|Zeile 1\\nZeile 2|T\n"
                                                  "a1|Straße||x|F\n"),
                                   dir);
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    QFile dbf(dir + QStringLiteral("/KVX.DBF"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
    // The literal is broken after \xe4 because the c of "che" is a hexadecimal digit and would be
    // read as part of the escape.
    EXPECT_TRUE(
        dbf.readAll().contains(QByteArray("Gr\xfc"
                                          "nfl\xe4"
                                          "che")));  // Windows-1252 on disk
    auto table = Table::open(dir + QStringLiteral("/KVX.DBF"));
    ASSERT_TRUE(table.ok()) << table.message().toStdString();
    Table& t = **table;
    EXPECT_TRUE(t.verifyIndexes().ok());
    // In CODE order a1 comes before b1 although it was written second, so goTop() lands on the
    // Straße row and skip() moves on to Grünfläche.
    ASSERT_TRUE(t.setOrder(QStringLiteral("CODE")).ok());
    ASSERT_TRUE(t.goTop().ok());
    EXPECT_EQ(t.fieldGet(QStringLiteral("NAME"))->textValue().trimmed(), QStringLiteral("Straße"));
    EXPECT_EQ(t.fieldGet(QStringLiteral("FAR"))->textValue(), QStringLiteral("  7"));
    EXPECT_FALSE(t.fieldGet(QStringLiteral("FLAG"))->logicalValue());
    ASSERT_TRUE(t.skip().ok());
    EXPECT_EQ(t.fieldGet(QStringLiteral("MEMO"))->textValue(), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_DOUBLE_EQ(t.fieldGet(QStringLiteral("N"))->numberValue(), 2.5);
    EXPECT_TRUE(t.fieldGet(QStringLiteral("FLAG"))->logicalValue());
}

// The key lacks its closing parenthesis. The parser stores keys as plain text, so the refusal
// comes from the build step, which must use the line kept with the tag.
TEST(TableBuilder, ABadTagKeyIsReportedWithItsLine) {
    const Status s =
        buildFromText(QStringLiteral("TABLE KVY\nFIELD CODE C 5\nTAG CODE UPPER(CODE\n"), testing_env::scratchDir());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().startsWith(QStringLiteral("<text>:3: "))) << s.message().toStdString();
}

TEST(TableBuilder, DictionaryRowsComeFromTheOtherSources) {
    const QString dir = testing_env::scratchDir();
    QFile a(dir + QStringLiteral("/a.tbl")), d(dir + QStringLiteral("/db.tbl"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && d.open(QIODevice::WriteOnly));
    a.write("TABLE AAA\nDICTIONARY 7\nFIELD X C 2\nFIELD Y N 5 2\nDEFAULT Y 1.5\nTAG X UPPER(X)\n");
    d.write(
        "TABLE STRUCTURE\nFIELD NR N 4\nFIELD NAME C 10\nFIELD TYPE C 1\nFIELD LENGTH N 3\nFIELD DECS N 2\n"
        "FIELD DEFAULT C 40\nTAG NR STR(NR)+UPPER(NAME)\nROWS DICTIONARY\n");
    // Closing writes out buffered data, so buildFiles() reads complete sources.
    a.close();
    d.close();
    ASSERT_TRUE(buildFiles({a.fileName(), d.fileName()}, dir).ok());
    auto table = Table::open(dir + QStringLiteral("/STRUCTURE.DBF"));
    ASSERT_TRUE(table.ok());
    ASSERT_TRUE((*table)->setOrder(QStringLiteral("NR")).ok());
    // The key joins the number, right-aligned to four places, with the field name, so this finds
    // field Y of table 7. STRUCTURE itself has no DICTIONARY number and adds no rows of its own.
    ASSERT_TRUE((*table)->seek(Value(QStringLiteral("   7Y"))).value());
    auto def = (*table)->fieldGet(QStringLiteral("DEFAULT"));
    ASSERT_TRUE(def.ok()) << def.message().toStdString() << " rec " << (*table)->recNo();
    EXPECT_EQ((*table)->fieldGet(QStringLiteral("DEFAULT"))->textValue().trimmed(), QStringLiteral("1.5"));
    EXPECT_EQ((*table)->fieldGet(QStringLiteral("DECS"))->numberValue(), 2);
}

}  // namespace
}  // namespace dbfbuild
