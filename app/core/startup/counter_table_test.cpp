/*
 * Checks that the counter table hands out each number once and does not fall behind the tables it
 * numbers. The fixture tests work on AUTOINC.DBF in the scratch directory, whose indexes are
 * verified after each test. The CounterFloor tests run the same steps for each pair of key and
 * numbered table, in a directory of its own, with AUTOINC.DBF missing, outdated, or facing a table
 * that cannot be read. They call only NewID, without seeding first, so the number they get shows
 * the floor that OpenCounterTable attached to the key.
 */
#include "app/core/startup/counter_table.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

using namespace marovelion;

using platform::xbase::Value;

namespace {

class CounterTableTest : public ::testing::Test {
protected:
    QString dir() const { return testing_env::scratchDir(); }
    void TearDown() override {
        // A test that broke off may have left no table to open, and a second failure here would
        // only hide the first.
        if (HasFatalFailure()) return;
        auto t = platform::xbase::Table::open(dir() + QStringLiteral("/AUTOINC.DBF"));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        const platform::Status st = (*t)->verifyIndexes();
        EXPECT_TRUE(st.ok()) << st.message().toStdString();
    }
};

// Reads the stored counter without taking a number; -1 means that the key has no row. It moves the
// record pointer of `counters`.
qint64 counterOf(dbAutoInc& counters, const QString& key) {
    if (!counters.SeekExact(Value(key))) return -1;
    return static_cast<qint64>(counters.FieldGet("COUNTER").numberValue());
}

TEST_F(CounterTableTest, FirstStartSeedsTheProjectCounterAndASecondLeavesIt) {
    {
        auto counters = OpenCounterTable(dir());
        ASSERT_TRUE(counters->Used()) << counters->ErrorText().toStdString();
        EXPECT_EQ(counters->RecCount(), 0u);
        ASSERT_TRUE(SeedProjectCounter(*counters)) << counters->ErrorText().toStdString();
        EXPECT_EQ(counterOf(*counters, kProjectCounterKey), kFirstProjectNumber);
        // NewID answers the stored value and then advances it: it gives 1000 and leaves 1001 in
        // the row, which the second start below must find unchanged.
        EXPECT_EQ(counters->NewID(kProjectCounterKey), kFirstProjectNumber);
        EXPECT_TRUE(counters->Close());
    }
    auto again = OpenCounterTable(dir());
    ASSERT_TRUE(SeedProjectCounter(*again));
    EXPECT_EQ(again->RecCount(), 1u);
    EXPECT_EQ(counterOf(*again, kProjectCounterKey), kFirstProjectNumber + 1);
    // The seed row is not left locked: another object can take numbers at once.
    auto other = OpenCounterTable(dir());
    EXPECT_EQ(other->NewID(QStringLiteral("p_nr")), kFirstProjectNumber + 1);
}

TEST_F(CounterTableTest, KeysAreFoundWithoutRegardToCase) {
    auto counters = OpenCounterTable(dir());
    // The row is written in mixed case and asked for in two other spellings. Both must reach it,
    // giving 7 and then 8, instead of adding a row of their own.
    ASSERT_TRUE(counters->Append() && counters->FieldPut("SEARCHKEY", Value("Bil_Nr")) &&
                counters->FieldPut("COUNTER", Value(7)) && counters->Commit());
    EXPECT_EQ(counters->NewID(kBalanceSchemaCounterKey), 7);
    EXPECT_EQ(counters->NewID(QStringLiteral("bil_nr")), 8);
    // This key has no row and its table does not exist, so there is no floor: NewID adds the row
    // and starts at 1, which makes two records in all.
    EXPECT_EQ(counters->NewID(kObjectProfileCounterKey), 1);
    EXPECT_EQ(counters->RecCount(), 2u);
}

TEST_F(CounterTableTest, MissingDirectoryLeavesTheTableUnused) {
    auto counters = OpenCounterTable(dir() + QStringLiteral("/gibtsnicht"));
    EXPECT_FALSE(counters->Used());
    EXPECT_FALSE(counters->ErrorText().isEmpty());
    EXPECT_FALSE(SeedProjectCounter(*counters));
    // 0 is the answer for "no number given".
    EXPECT_EQ(counters->NewID(kProjectCounterKey), 0);
    // TearDown checks the real table of the scratch directory.
    auto real = OpenCounterTable(dir());
    ASSERT_TRUE(real->Used());
}

// A table `name` in `dir` with the numeric field `field`, one record per number; the numbers in
// `deleted` are only marked deleted.
void tableWithNumbers(const QString& dir, const QString& name, const QString& field, const std::vector<int>& numbers,
                      const std::vector<int>& deleted = {}) {
    // A failed ASSERT leaves only this helper, not the test that called it, so callers have to
    // look at HasFatalFailure() afterwards.
    const QString path = dir + QLatin1Char('/') + name;
    ASSERT_TRUE(platform::xbase::Table::create(path, {{field, 'N', 4, 0}, {QStringLiteral("NAME"), 'C', 10, 0}}).ok());
    auto t = platform::xbase::Table::open(path);
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    for (int n : numbers) {
        ASSERT_TRUE((*t)->append().ok());
        ASSERT_TRUE((*t)->fieldPut(field, Value(n)).ok());
        if (std::find(deleted.begin(), deleted.end(), n) != deleted.end()) ASSERT_TRUE((*t)->deleteRecord().ok());
        ASSERT_TRUE((*t)->commit().ok());
    }
    ASSERT_TRUE((*t)->close().ok());
}

// One counter key with one table and field it numbers. BIL_NR appears twice because two tables
// carry its number; each case creates just one of them, so each must raise the floor alone.
struct FloorCase {
    const char* key;
    const char* table;
    const char* field;
};

// Every key and every table it numbers: the highest number there, a deleted row's among them.
const FloorCase kFloorCases[] = {
    {"P_NR", "PROJEKTE.DBF", "P_NR"},
    {"BIL_NR", "FLBIL.DBF", "BIL_NR"},
    {"BIL_NR", "FLBILDEF.DBF", "BIL_NR"},
    {"OBJPROF", "OBJPROF.DBF", "NR"},
};

TEST(CounterFloor, ALostCounterTableGivesNoNumberItsTableHolds) {
    for (const FloorCase& c : kFloorCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.table);
        const QString here = testing_env::freshDir(QString::fromLatin1(c.table));
        // The highest number, 1200, is neither in the last record nor in a live one, so a scan
        // that took the last row or skipped deleted rows would miss it. The floor is 1200 + 1 =
        // 1201.
        tableWithNumbers(here, QString::fromLatin1(c.table), QString::fromLatin1(c.field), {1003, 1200, 1100}, {1200});
        if (HasFatalFailure()) return;
        auto counters = OpenCounterTable(here);
        ASSERT_TRUE(counters->Used()) << counters->ErrorText().toStdString();
        EXPECT_EQ(counters->NewID(QString::fromLatin1(c.key)), 1201) << counters->ErrorText().toStdString();
        EXPECT_EQ(counters->NewID(QString::fromLatin1(c.key)), 1202);
    }
}

TEST(CounterFloor, ACounterPutBackFromAnOlderCopyJumpsOverTheNumbersInUse) {
    for (const FloorCase& c : kFloorCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.table);
        const QString here = testing_env::freshDir(QString::fromLatin1(c.table));
        {
            // The scope destroys this object before the floor is tested through a newly opened
            // one. The row says that 2 is next, while the table already holds 7, so NewID has to
            // answer 8.
            auto older = OpenCounterTable(here);
            ASSERT_TRUE(older->Append() && older->FieldPut("SEARCHKEY", Value(QString::fromLatin1(c.key))) &&
                        older->FieldPut("COUNTER", Value(2)) && older->Commit());
        }
        tableWithNumbers(here, QString::fromLatin1(c.table), QString::fromLatin1(c.field), {1, 2, 7});
        if (HasFatalFailure()) return;
        auto counters = OpenCounterTable(here);
        EXPECT_EQ(counters->NewID(QString::fromLatin1(c.key)), 8) << counters->ErrorText().toStdString();
    }
}

TEST(CounterFloor, ATableThatCannotBeReadGivesNoNumberAndTheReason) {
    for (const FloorCase& c : kFloorCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.table);
        const QString here = testing_env::freshDir(QString::fromLatin1(c.table));
        QFile broken(here + QLatin1Char('/') + QString::fromLatin1(c.table));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The file must exist: a missing table counts as having no numbers and gives the floor 0,
        // while one that exists but does not open must stop the numbering.
        broken.write("keine Tabelle");
        broken.close();
        auto counters = OpenCounterTable(here);
        ASSERT_TRUE(counters->Used());
        EXPECT_EQ(counters->NewID(QString::fromLatin1(c.key)), 0);
        EXPECT_TRUE(counters->ErrorText().contains(QStringLiteral("kann nicht gelesen werden")))
            << counters->ErrorText().toStdString();
        // The refusal took no number: the key has no row yet.
        EXPECT_FALSE(counters->SeekExact(Value(QString::fromLatin1(c.key))));
    }
}

}  // namespace
