/*
 * Runs dbObjVerw against copies of the shipped tables in a scratch directory, so tests may delete
 * files and append records freely. The fixture supplies the profile list and its table, which lets
 * the constructor without arguments find its way. The tests cover the open and its order,
 * whole-code look-up, the rebuilt index, the missing profile and the defaults of a new record.
 * Where the result on disk matters, the table object is closed or destroyed first, and the files
 * are then read by a second object, the index checker or a Python program.
 */
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/catalogue_record.h"

#include "app/core/testing/data_dir_fixture.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::xbase::Value;

// The shipped tables in a scratch data directory, the current directory.
class CatalogueTable : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs on a
    // half-filled directory. OBJPROF is needed as well as the catalogue table because the current
    // profile is looked up there.
    void SetUp() override {
        ASSERT_TRUE(data.create().ok());
        ASSERT_TRUE(data.copyShippedTables({QStringLiteral("OBJPROF"), QStringLiteral("KVNT0000")}).ok());
    }
    QString file(const char* name) const { return data.dataDir() + u'/' + QString::fromLatin1(name); }

    // GoogleTest builds a new fixture object for each test, so changes made to the tables in one
    // test do not reach the next.
    marovelion::testing::DataDirFixture data;
};

TEST_F(CatalogueTable, WithoutArgumentsItOpensTheCurrentProfilesTableInCodeOrder) {
    dbObjVerw table;
    ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
    EXPECT_EQ(table.TableName(), QStringLiteral("KVNT0000"));
    EXPECT_EQ(table.OrderName().toUpper(), QStringLiteral("CODE_NR"));
    // The lowest code sits in the first physical record of the shipped table, so record number 1
    // is also the top of the code order.
    EXPECT_EQ(table.RecNo(), 1u);
    EXPECT_EQ(table.FCount(), 101);
    EXPECT_EQ(table.DbStruct(), dbObjVerw::RecordStructure());
    QString previous;
    // Codes are compared in upper case because the tag's key is UPPER(CODE_NR). The empty start
    // value sorts before everything, and "less or equal" lets equal codes stand side by side.
    for (table.GoTop(); !table.EoF(); table.Skip(1)) {
        const QString code = table.CurrentCode().toUpper();
        EXPECT_LE(previous, code);
        previous = code;
    }
}

TEST_F(CatalogueTable, ACodeIsFoundOnlyWhole) {
    dbObjVerw table;
    ASSERT_TRUE(table.Used());
    struct Case {
        const char* code;
        bool found;
        const char* at;
    };
    // "0110" and "01" are mere beginnings of a stored code and "011000" is one character longer
    // than it, so all three must miss. `at` is the code expected under the pointer afterwards,
    // empty when the search ends past the last record.
    const Case cases[] = {
        {"01100", true, "01100"}, {" 01100 ", true, "01100"}, {"0110", false, ""},  {"01", false, ""},
        {"", false, ""},          {"   ", false, ""},         {"99999", false, ""}, {"011000", false, ""},
    };
    for (const Case& c : cases) {
        // Going back to a real record first means the end position checked below comes from this
        // search and not from the previous miss.
        table.GoTop();
        EXPECT_EQ(table.SeekCode(QString::fromLatin1(c.code)), c.found) << '"' << c.code << '"';
        EXPECT_EQ(table.CurrentCode(), QString::fromLatin1(c.at)) << '"' << c.code << '"';
        EXPECT_EQ(table.EoF(), !c.found) << '"' << c.code << '"';
    }
    // A lower-case code stored by a user is found in upper case and the other way round.
    ASSERT_TRUE(table.Append());
    // The field keeps "ab123" while its index key is "AB123". The search meets the key, and
    // CurrentCode still returns the text as it was entered.
    ASSERT_TRUE(table.FieldPut("CODE_NR", "ab123"));
    ASSERT_TRUE(table.SaveRecord());
    EXPECT_TRUE(table.SeekCode(QStringLiteral(" AB123")));
    EXPECT_EQ(table.CurrentCode(), QStringLiteral("ab123"));
}

TEST_F(CatalogueTable, AMissingIndexIsRebuiltWithBothTags) {
    ASSERT_TRUE(QFile::remove(file("KVNT0000.CDX")));
    {
        // The inner block ends the table object's life before the index file is opened directly
        // below.
        dbObjVerw table;
        ASSERT_TRUE(table.Used()) << table.ErrorText().toStdString();
        EXPECT_EQ(table.OrderName().toUpper(), QStringLiteral("CODE_NR"));
        EXPECT_TRUE(table.SetOrder(QStringLiteral("alt_code")));
        // "15.13" is the old code in ALT_CODE of the designation 15013; finding it shows that the
        // new tag has keys and leads to the right record.
        EXPECT_TRUE(table.Seek(Value(QStringLiteral("15.13"))));
        EXPECT_EQ(table.CurrentCode(), QStringLiteral("15013"));
    }
    auto cdx = platform::xbase::CdxFile::open(file("KVNT0000.CDX"), true);
    ASSERT_TRUE(cdx.ok());
    auto summary = platform::xbase::checkCdxFile(**cdx);
    ASSERT_TRUE(summary.ok()) << summary.status().message().toStdString();
    // The two tags arrive by different routes: CODE_NR through the required orders at the open,
    // alt_code through CheckIndex.
    EXPECT_EQ(summary->tags.size(), 2);
}

TEST_F(CatalogueTable, WithoutACurrentProfileTheTableIsNotOpen) {
    // KVNT0000 stays in the directory, so the failure is due to the profile list alone, and the
    // constructor must not fall back on the table it could still find.
    for (const char* f : {"OBJPROF.DBF", "OBJPROF.CDX", "OBJPROF.FPT"}) QFile::remove(file(f));
    dbObjVerw table;
    EXPECT_FALSE(table.Used());
    EXPECT_EQ(table.ErrorText(),
              QStringLiteral("Ich habe kein aktuelles Objektprofil gefunden (Objektprofilliste OBJPROF)!"));
    // A caller may go on asking an object without a table: searches answer FALSE and the current
    // code is empty.
    EXPECT_FALSE(table.SeekCode(QStringLiteral("01100")));
    EXPECT_EQ(table.CurrentCode(), QString());
}

TEST_F(CatalogueTable, ANewRecordTakesTheDefaultsAndOtherProgramsReadIt) {
    {
        // This object is gone before the record is read again, so the second one gets its values
        // from the files and not from a record buffer.
        dbObjVerw table;
        ASSERT_TRUE(table.Used());
        ASSERT_TRUE(table.Append());
        ASSERT_TRUE(table.FieldPut("CODE_NR", "99010"));
        ASSERT_TRUE(table.SetDefaults());
        ASSERT_TRUE(table.SaveRecord());
    }
    dbObjVerw table;
    ASSERT_TRUE(table.SeekCode(QStringLiteral("99010")));
    // The values of a new record, in the order they are written, as the system defines them
    // (not as our own table source or code states them).
    struct Default {
        // A null `text` marks a number field, and only then is `number` compared; in the text rows
        // the 0 is a filler.
        const char* field;
        const char* text;  // a text field's stored value, its blanks included
        double number;     // a number field's
    };
    const Default expected[] = {
        {"L_N_NAM", "bn-", 0},
        {"L_S_NAM", "bs-", 0},
        {"L_F_NAM", "bf-", 0},
        {"L_G_NAM", "bg-", 0},
        {"L_N_LTP", "continuous", 0},
        {"L_S_LTP", "continuous", 0},
        {"L_F_LTP", "continuous", 0},
        {"L_G_LTP", "continuous", 0},
        {"LTSCALE", "1", 0},
        {"LTSCALE_S", "1", 0},
        {"LTSCALE_F", "1", 0},
        {"LTSCALE_N", "1", 0},
        {"L_N_FAR", "  7", 0},
        {"L_S_FAR", "  7", 0},
        {"L_F_FAR", "  7", 0},
        {"L_G_FAR", "  7", 0},
        {"S_X_FACT", "1", 0},
        {"S_Y_FACT", "1", 0},
        {"S_WIN", "0", 0},
        {"RS_EINH", "2", 0},
        {"RS_MIN", "1", 0},
        {"RS_VSZ", "1", 0},
        {"RS_EINH_F", "2", 0},
        {"RS_MIN_F", "1", 0},
        {"RS_VSZ_F", "1", 0},
        {"HPANG", "0", 0},
        {"HPANG_F", "0", 0},
        {"HPSCALE", "1.0", 0},
        {"HPSCALE_F", "1.0", 0},
        {"MODE", "MARKI", 0},
        {"ST_MINBR", nullptr, 2.3},
        {"ST_MAXBR", nullptr, 2.5},
        {"ST_IDLBR", nullptr, 2.5},
        {"ST_ANPASS", "1", 0},
    };
    // This has to stop the test on a mismatch, because the loop uses the same index for both
    // lists.
    ASSERT_EQ(catalogue::newRecordDefaults().size(), std::size(expected));
    QStringList written;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Default& d = expected[i];
        SCOPED_TRACE(d.field);
        EXPECT_EQ(catalogue::newRecordDefaults()[i].field, QString::fromLatin1(d.field));  // the order of writing
        written << QString::fromLatin1(d.field);
        if (d.text) {
            // Only trailing blanks are removed. Trimming both ends would turn "  7" into "7" and
            // hide a colour index stored with the wrong alignment.
            QString stored = table.FieldGet(d.field).textValue();
            while (stored.endsWith(u' ')) stored.chop(1);  // the field's padding, not the value's blanks
            EXPECT_EQ(stored, QString::fromLatin1(d.text));
        } else {
            EXPECT_DOUBLE_EQ(table.FieldGet(d.field).numberValue(), d.number);
        }
    }
    // Every other field but the code stays blank: the kind, lineweights, plot flags, hatch
    // names and colours, blocks and yes/no fields. A blank number reads as 0, a blank logical
    // as false (the other program below sees FLAECHE as blank).
    for (int n = 1; n <= table.FCount(); ++n) {
        // Fields are numbered from 1 to FCount inclusive. The fields checked above and the code
        // are passed over; names are compared without regard to case.
        const QString name = table.FieldName(n);
        if (written.contains(name, Qt::CaseInsensitive) ||
            name.compare(QLatin1String("CODE_NR"), Qt::CaseInsensitive) == 0)
            continue;
        const Value v = table.FieldGet(name);
        if (v.isNumber())
            EXPECT_EQ(v.numberValue(), 0) << name.toStdString();
        else if (v.isLogical())
            EXPECT_FALSE(v.logicalValue()) << name.toStdString();
        else
            EXPECT_EQ(table.FieldGetTrim(name), QString()) << name.toStdString();
    }
    // The record number is taken while the table is open; the Python program needs it to find the
    // same row.
    const std::uint32_t recno = table.RecNo();
    table.Close();

    // Appending and saving had to add a key to the index, so its structure is checked after the
    // write, not just the field values.
    auto cdx = platform::xbase::CdxFile::open(file("KVNT0000.CDX"), true);
    ASSERT_TRUE(cdx.ok());
    auto summary = platform::xbase::checkCdxFile(**cdx);
    EXPECT_TRUE(summary.ok()) << summary.status().message().toStdString();

    // A trial import finds out whether the Python module is there. Without it the test is reported
    // as skipped, but only from here on: the checks above have already run, and a failure among
    // them still counts.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbf")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) GTEST_SKIP() << "python3-dbf is not installed";
    QProcess p;
    // RecNo counts from 1 and the Python table from 0, hence the subtraction. The colour field is
    // printed without strip() so that its two leading blanks show.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
r = t[int(sys.argv[2]) - 1]
print('|'.join([r.code_nr.strip(), r.mode.strip(), r.l_g_far, str(r.st_minbr), str(r.flaeche), str(len(t.field_names))]))
)"),
                                                 file("KVNT0000.DBF"), QString::number(recno)});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // In order: the code, the drawing mode text, the colour with its blanks, one number default,
    // the logical left blank, which Python shows as None, and the field count, the same 101 that
    // FCount gives.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("99010|MARKI|  7|2.3|None|101"));
}

}  // namespace
