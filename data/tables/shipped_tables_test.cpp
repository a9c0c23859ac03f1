// The installed data directory: every shipped table opens, every compound index passes the
// consistency checker, and another xBase reader (python3-dbf) reads the master catalogue.
#include "platform/testing/test_env.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace platform::xbase;

// Installs the "tables" component once into a scratch prefix, and the tests all read that one
// tree. A test that changed a table would therefore change what the tests after it see.
class InstalledTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new QString(testing_env::scratchDir() + QStringLiteral("/install"));
        QProcess install;
        install.start(QStringLiteral(KV_CMAKE_COMMAND),
                      {QStringLiteral("--install"), testing_env::binaryDir(), QStringLiteral("--component"),
                       QStringLiteral("tables"), QStringLiteral("--prefix"), *prefix_});
        // False here means the install ran past 60 seconds or did not start; the exit code says
        // something only after this has passed.
        ASSERT_TRUE(install.waitForFinished(60000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    }
    static QString dbk() { return *prefix_ + QStringLiteral("/DBK"); }
    // A pointer filled in SetUpTestSuite, so the scratch directory is asked for when the suite
    // runs and not during static initialisation.
    static QString* prefix_;
};
QString* InstalledTables::prefix_ = nullptr;

// Looks at each table in two ways: through Table with its orders, and then at the CDX file on its
// own with checkCdxFile.
TEST_F(InstalledTables, EveryTableOpensAndEveryIndexIsConsistent) {
    const QStringList expected = {"DATABASE", "INDEX", "KVNT", "KVNT0000", "KV_CODE", "OBJPROF", "STRUCTURE"};
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        auto table = Table::open(dbk() + QStringLiteral("/") + name + QStringLiteral(".DBF"));
        // This has to be an ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(table.ok()) << table.message().toStdString();
        EXPECT_GT((*table)->recCount().value(), 0u);
        // A table that came up without its index would have no order names, and the index check
        // below would then prove little.
        EXPECT_FALSE((*table)->orderNames().isEmpty());
        EXPECT_TRUE((*table)->verifyIndexes().ok());
        auto cdx = CdxFile::open(dbk() + QStringLiteral("/") + name + QStringLiteral(".CDX"), true);
        ASSERT_TRUE(cdx.ok()) << cdx.message().toStdString();
        auto summary = checkCdxFile(**cdx);
        EXPECT_TRUE(summary.ok()) << summary.message().toStdString();
    }
    EXPECT_TRUE(QFile::exists(dbk() + QStringLiteral("/Korvalin.INI")));
    EXPECT_TRUE(QFile::exists(*prefix_ + QStringLiteral("/SYS/VERSION.DAT")));
}

// Looks codes up in the same table through two orders. A seek uses the order set last, so each
// setOrder has to stand before its seek: "1.1.1" is a key of alt_code and leads to the row whose
// CODE_NR is 01110, while "09000" is a key of CODE_NR itself.
TEST_F(InstalledTables, TheCatalogueHasItsTagsAndFindsACodeOfRelease14) {
    auto table = Table::open(dbk() + QStringLiteral("/KVNT.DBF"));
    ASSERT_TRUE(table.ok());
    Table& t = **table;
    ASSERT_TRUE(t.setOrder(QStringLiteral("alt_code")).ok());
    ASSERT_TRUE(t.seek(Value(QStringLiteral("1.1.1"))).value());
    EXPECT_EQ(t.fieldGet(QStringLiteral("CODE_NR"))->textValue().trimmed(), QStringLiteral("01110"));
    EXPECT_EQ(t.fieldGet(QStringLiteral("TYPUS"))->textValue().trimmed(), QStringLiteral("Kleinsiedlungsgebiete (WS)"));
    ASSERT_TRUE(t.setOrder(QStringLiteral("CODE_NR")).ok());
    ASSERT_TRUE(t.seek(Value(QStringLiteral("09000"))).value());
    EXPECT_EQ(t.fieldGet(QStringLiteral("TYPUS"))->textValue().trimmed(), QStringLiteral("Grünflächen"));
    // Compared without trimming, unlike its neighbours, so the two leading blanks of the
    // three-character value are tested too.
    EXPECT_EQ(t.fieldGet(QStringLiteral("L_N_FAR"))->textValue(), QStringLiteral("  7"));
    EXPECT_EQ(t.fieldGet(QStringLiteral("L_G_NAM"))->textValue().trimmed(), QStringLiteral("bg-"));
}

// Walks DATABASE row by row and uses its NR to collect the matching rows of STRUCTURE and INDEX,
// then compares them with the fields and orders the opened table reports. A shipped table whose
// fields or tags change needs its dictionary rows changed as well.
TEST_F(InstalledTables, TheDictionaryDescribesTheShippedTablesAsTheyAre) {
    auto database = Table::open(dbk() + QStringLiteral("/DATABASE.DBF"));
    auto structure = Table::open(dbk() + QStringLiteral("/STRUCTURE.DBF"));
    auto index = Table::open(dbk() + QStringLiteral("/INDEX.DBF"));
    ASSERT_TRUE(database.ok() && structure.ok() && index.ok());
    // Both tables need the NR order: it makes the seeks below possible and keeps the rows of one
    // number next to each other.
    ASSERT_TRUE((*structure)->setOrder(QStringLiteral("NR")).ok());
    ASSERT_TRUE((*index)->setOrder(QStringLiteral("NR")).ok());
    int described = 0;
    ASSERT_TRUE((*database)->goTop().ok());
    for (; !(*database)->eof(); (void)(*database)->skip()) {
        ++described;
        const int nr = static_cast<int>((*database)->fieldGet("NR")->numberValue());
        const QString name = (*database)->fieldGet("DBF_NAME")->textValue().trimmed();
        SCOPED_TRACE(name.toStdString());
        auto table = Table::open(dbk() + QStringLiteral("/") + name + QStringLiteral(".DBF"));
        ASSERT_TRUE(table.ok());
        Structure fromDictionary;
        // The key is text, padded with blanks on the left to four places: number 7 is sought as
        // three blanks and a 7.
        const QString key = QString::number(nr).rightJustified(4, u' ');
        ASSERT_TRUE((*structure)->seek(Value(key)).value());
        // The seek stands on the first row of the number, and the loop gathers rows until the
        // number changes or the table ends. The test for the end comes first, so no field is read
        // behind the last row.
        while (!(*structure)->eof() && (*structure)->fieldGet("NR")->numberValue() == nr) {
            FieldDef f;
            f.name = (*structure)->fieldGet("NAME")->textValue().trimmed();
            f.type = (*structure)->fieldGet("TYPE")->textValue().at(0).toLatin1();
            f.length = static_cast<int>((*structure)->fieldGet("LENGTH")->numberValue());
            f.decimals = static_cast<int>((*structure)->fieldGet("DECS")->numberValue());
            fromDictionary.push_back(f);
            ASSERT_TRUE((*structure)->skip().ok());
        }
        Structure actual = (*table)->structure();
        const auto byName = [](const FieldDef& a, const FieldDef& b) { return a.name < b.name; };
        // Only the actual structure is sorted. The dictionary's fields are compared in the order
        // the NR order delivers them, so within one number they have to come by name.
        std::sort(actual.begin(), actual.end(), byName);
        EXPECT_EQ(fromDictionary, actual);
        QStringList orders;
        ASSERT_TRUE((*index)->seek(Value(key)).value());
        while (!(*index)->eof() && (*index)->fieldGet("NR")->numberValue() == nr) {
            orders << (*index)->fieldGet("INDEXNAME")->textValue().trimmed().toUpper();
            ASSERT_TRUE((*index)->skip().ok());
        }
        QStringList actualOrders = (*table)->orderNames();
        // Case and sequence of the tags do not matter here: both lists are upper-cased and sorted
        // before they are compared.
        for (QString& o : actualOrders) o = o.toUpper();
        orders.sort();
        actualOrders.sort();
        EXPECT_EQ(orders, actualOrders);
    }
    // Guards against a loop that passes because it saw no rows or too few; it has to change when
    // DATABASE gains or loses a row.
    EXPECT_EQ(described, 3);
}

TEST_F(InstalledTables, Python3DbfReadsTheCatalogue) {
    QProcess python;
    // The script prints the record count and two fields of code 01120, joined by "|". If no record
    // has that code, the [0] raises an error and the exit code is not 0. The bytes go out as UTF-8
    // through the buffer, so the locale's encoding cannot alter the umlauts or the "§".
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import dbf,sys\n"
                                 "t=dbf.Table(sys.argv[1], codepage='cp1252'); t.open()\n"
                                 "r=[x for x in t if x.code_nr.strip()=='01120'][0]\n"
                                 "sys.stdout.buffer.write(('%d|%s|%s' % (len(t), r.typus.strip(), "
                                 "r.legsatzung.strip())).encode('utf-8'))\n"),
                  dbk() + QStringLiteral("/KVNT.DBF")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList parts = QString::fromUtf8(python.readAllStandardOutput()).split(u'|');
    // Exactly two separators are expected, so a "|" inside one of the fields would fail here.
    ASSERT_EQ(parts.size(), 3);
    auto table = Table::open(dbk() + QStringLiteral("/KVNT.DBF"));
    ASSERT_TRUE(table.ok());
    // The count is not a fixed number but the one Table reports for the same file, so the
    // catalogue may grow without a change here.
    EXPECT_EQ(parts[0].toUInt(), (*table)->recCount().value());
    EXPECT_EQ(parts[1], QStringLiteral("Reine Wohngebiete (WR)"));
    EXPECT_EQ(parts[2], QStringLiteral("Reine Wohngebiete (WR)\n(§ 3 BauNVO)"));
}

}  // namespace
