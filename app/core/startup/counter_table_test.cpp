#include "app/core/startup/counter_table.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace marovelion;

using platform::xbase::Value;

namespace {

class CounterTableTest : public ::testing::Test {
protected:
    QString dir() const { return testing_env::scratchDir(); }
    void TearDown() override {
        if (HasFatalFailure()) return;
        auto t = platform::xbase::Table::open(dir() + QStringLiteral("/AUTOINC.DBF"));
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        const platform::Status st = (*t)->verifyIndexes();
        EXPECT_TRUE(st.ok()) << st.message().toStdString();
    }
};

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
    ASSERT_TRUE(counters->Append() && counters->FieldPut("SEARCHKEY", Value("Bil_Nr")) &&
                counters->FieldPut("COUNTER", Value(7)) && counters->Commit());
    EXPECT_EQ(counters->NewID(kBalanceSchemaCounterKey), 7);
    EXPECT_EQ(counters->NewID(QStringLiteral("bil_nr")), 8);
    EXPECT_EQ(counters->NewID(kObjectProfileCounterKey), 1);
    EXPECT_EQ(counters->RecCount(), 2u);
}

TEST_F(CounterTableTest, MissingDirectoryLeavesTheTableUnused) {
    auto counters = OpenCounterTable(dir() + QStringLiteral("/gibtsnicht"));
    EXPECT_FALSE(counters->Used());
    EXPECT_FALSE(counters->ErrorText().isEmpty());
    EXPECT_FALSE(SeedProjectCounter(*counters));
    EXPECT_EQ(counters->NewID(kProjectCounterKey), 0);
    // TearDown checks the real table of the scratch directory.
    auto real = OpenCounterTable(dir());
    ASSERT_TRUE(real->Used());
}

}  // namespace
