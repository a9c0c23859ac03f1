#include "platform/mvserver/db_auto_inc.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/mvserver/mvserver_test_util.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

using platform::xbase::Value;

namespace {

class DbAutoIncTest : public ::testing::Test {
protected:
    QString file() const { return testing_env::scratchDir() + QStringLiteral("/AUTOINC"); }
    void TearDown() override {
        if (!HasFatalFailure()) mvserver_test::expectIndexesConsistent(file() + QStringLiteral(".DBF"));
    }
};

TEST_F(DbAutoIncTest, CreatesAMissingTableWithItsLayoutAndIndex) {
    dbAutoInc counters(file());
    ASSERT_TRUE(counters.Used()) << counters.ErrorText().toStdString();
    EXPECT_EQ(counters.DbStruct(), dbAutoInc::structure());
    EXPECT_EQ(counters.OrderName(), QStringLiteral("AUTOINC"));
    EXPECT_EQ(counters.RecCount(), 0u);
    // No temporary files are left behind.
    EXPECT_EQ(QDir(testing_env::scratchDir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(DbAutoIncTest, NumbersOfAKeyNeverRepeat) {
    dbAutoInc counters(file());
    ASSERT_TRUE(counters.Used());
    // Seeded as the application seeds the project counter.
    ASSERT_TRUE(counters.Append() && counters.FieldPut("SEARCHKEY", Value("P_NR")) &&
                counters.FieldPut("COUNTER", Value(1000)) && counters.Commit());
    struct Step {
        const char* key;
        qint64 expected;
    } steps[] = {
        {"P_NR", 1000}, {"p_nr", 1001}, {"OBJPROF", 1}, {"P_NR", 1002}, {"OBJPROF", 2}, {" BIL_NR ", 1}, {"bil_nr", 2},
    };
    for (const Step& s : steps) EXPECT_EQ(counters.NewID(QString::fromLatin1(s.key)), s.expected) << s.key;
    EXPECT_EQ(counters.RecCount(), 3u);
    // The counter names the next free number, and a second object over the table continues it.
    ASSERT_TRUE(counters.SeekExact(Value("P_NR")));
    EXPECT_EQ(counters.FieldGet("COUNTER").numberValue(), 1003);
    dbAutoInc again(file());
    EXPECT_EQ(again.NewID("P_NR"), 1003);
    EXPECT_EQ(counters.NewID("P_NR"), 1004);
}

// The lowest free number a caller names wins over a counter that fell behind it, on a row that
// exists and on a row made now; one it cannot name takes no number and leaves the counter.
TEST_F(DbAutoIncTest, TheLowestFreeNumberTheCallerNamesIsNeverUndercut) {
    dbAutoInc counters(file());
    ASSERT_TRUE(counters.Used());
    ASSERT_TRUE(counters.Append() && counters.FieldPut("SEARCHKEY", Value("P_NR")) &&
                counters.FieldPut("COUNTER", Value(1000)) && counters.Commit());
    const auto lowest = [](qint64 n) { return [n] { return platform::Result<qint64>(n); }; };
    struct Step {
        const char* key;
        qint64 lowestFree;  // -1: the caller cannot tell
        qint64 expected;
    } steps[] = {{"P_NR", 1005, 1005}, {"P_NR", 0, 1006},  {"P_NR", 1003, 1007}, {"P_NR", -1, 0},
                 {"P_NR", 0, 1008},    {"BIL_NR", 40, 40}, {"BIL_NR", 0, 41}};
    for (const Step& st : steps) {
        const qint64 got =
            st.lowestFree < 0
                ? counters.NewID(QString::fromLatin1(st.key),
                                 [] { return platform::Result<qint64>::failure(QStringLiteral("nicht lesbar")); })
                : counters.NewID(QString::fromLatin1(st.key), lowest(st.lowestFree));
        EXPECT_EQ(got, st.expected) << st.key << " " << st.lowestFree;
        if (st.lowestFree < 0) EXPECT_EQ(counters.ErrorText(), QStringLiteral("nicht lesbar"));
    }
    // The refused call left its row unlocked: another object takes the next number at once.
    dbAutoInc other(file());
    EXPECT_EQ(other.NewID(QStringLiteral("P_NR")), 1009);
}

TEST_F(DbAutoIncTest, KeyThatIsAPrefixOfAnotherGetsItsOwnRow) {
    dbAutoInc counters(file());
    EXPECT_EQ(counters.NewID("TB_DM_PRIO"), 1);
    EXPECT_EQ(counters.NewID("TB_DM"), 1);
    EXPECT_EQ(counters.NewID("TB_DM_PRIO"), 2);
    EXPECT_EQ(counters.RecCount(), 2u);
}

TEST_F(DbAutoIncTest, RefusedKeysAndLocks) {
    dbAutoInc counters(file());
    EXPECT_EQ(counters.NewID(""), 0);
    EXPECT_EQ(counters.NewID("VIEL_ZU_LANG"), 0);
    EXPECT_FALSE(counters.ErrorText().isEmpty());
    EXPECT_EQ(counters.RecCount(), 0u);
    EXPECT_EQ(counters.NewID("X"), 1);
    // The row is held by another object: NewID waits and does not hand out a number twice.
    dbAutoInc holder(file());
    ASSERT_TRUE(holder.SeekExact(Value("X")));
    ASSERT_TRUE(holder.RLock());
    ASSERT_TRUE(holder.Unlock());
    EXPECT_EQ(counters.NewID("X"), 2);
    dbAutoInc readOnly(file(), true, true);
    ASSERT_TRUE(readOnly.Used());
    EXPECT_EQ(readOnly.NewID("X"), 0);
}

TEST_F(DbAutoIncTest, WithoutArgumentsUsesTheCurrentDirectory) {
    // The current directory of the file layer, which relative table names are taken from
    // (QDir::setCurrent alone would not move it once it was read).
    const QString before = platform::fs::currentDirectory();
    ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(testing_env::scratchDir())).ok());
    {
        dbAutoInc counters;
        EXPECT_TRUE(counters.Used()) << counters.ErrorText().toStdString();
        EXPECT_EQ(counters.NewID("P_NR"), 1);
    }
    ASSERT_TRUE(platform::fs::setCurrentDirectory(before).ok());
    EXPECT_TRUE(QFile::exists(file() + QStringLiteral(".DBF")));
}

}  // namespace
