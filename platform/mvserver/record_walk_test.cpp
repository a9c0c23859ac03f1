// RecordWalk: a whole walk, and walks that a damaged index or a body that steps back would
// otherwise never end.
#include "platform/mvserver/record_walk.h"

#include "platform/mvserver/my_server.h"
#include "platform/testing/cdx_leaf_break.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

using platform::xbase::Table;
using platform::xbase::Value;

namespace {

constexpr int kRows = 2000;

class RecordWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testing_env::scratchDir() + QStringLiteral("/LISTE.DBF");
        ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 20, 0}}).ok());
        platform::xbase::OpenOptions o;
        o.shared = false;
        auto t = Table::open(path, o);
        ASSERT_TRUE(t.ok()) << t.message().toStdString();
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_TRUE((*t)->append().ok());
            ASSERT_TRUE(
                (*t)->fieldPut("NAME", Value(QStringLiteral("N%1").arg(i * 7919 % kRows, 6, 10, QLatin1Char('0'))))
                    .ok());
        }
        ASSERT_TRUE((*t)->createOrder({"NAME", "UPPER(NAME)", "", false, false}).ok());
        ASSERT_TRUE((*t)->close().ok());
    }

    // Points the right link of the first leaf that has a right neighbour past the end of the file.
    void breakLeafChain() {
        ASSERT_EQ(testing_env::linkLeavesPastTheEnd(testing_env::scratchDir() + QStringLiteral("/LISTE.CDX"), false), 1)
            << "no leaf with a right neighbour";
    }

    QString path;
};

TEST_F(RecordWalkTest, AWholeWalkMeetsEveryRecordOnce) {
    MyServer t(path);
    ASSERT_TRUE(t.Used()) << t.ErrorText().toStdString();
    ASSERT_TRUE(t.SetOrder(QStringLiteral("NAME")));
    int n = 0;
    QString last;
    RecordWalk walk(t, RecordWalk::FromTop);
    for (; walk.more(); walk.next(), ++n) {
        EXPECT_LT(last, t.FieldGetTrim(QStringLiteral("NAME")));
        last = t.FieldGetTrim(QStringLiteral("NAME"));
    }
    EXPECT_EQ(n, kRows);
    EXPECT_FALSE(walk.cutShort());
}

// A skip that fails leaves the pointer where it was: the walk ends there and says so.
TEST_F(RecordWalkTest, ASkipThatFailsEndsTheWalk) {
    breakLeafChain();
    MyServer t(path, true, true);
    ASSERT_TRUE(t.Used()) << t.ErrorText().toStdString();
    ASSERT_TRUE(t.SetOrder(QStringLiteral("NAME")));
    int n = 0;
    RecordWalk walk(t, RecordWalk::FromTop);
    for (; walk.more(); walk.next()) ++n;
    EXPECT_TRUE(walk.cutShort());
    EXPECT_FALSE(t.EoF());
    EXPECT_GT(n, 0);
    EXPECT_LT(n, kRows);
    EXPECT_FALSE(t.ErrorText().isEmpty());
}

// A walk that never gets on (its body steps back each time) stops after as many steps as the
// table has records, and one more.
TEST_F(RecordWalkTest, AWalkThatGetsNowhereStopsAtTheRecordCount) {
    MyServer t(path);
    ASSERT_TRUE(t.Used());
    int n = 0;
    RecordWalk walk(t, RecordWalk::FromTop);
    for (; walk.more(); walk.next(), ++n) t.GoTop();
    EXPECT_EQ(n, kRows + 1);
    EXPECT_TRUE(walk.cutShort());
}

// Records another work area appends during the walk count: the walk reaches the end.
TEST_F(RecordWalkTest, RecordsAppendedMeanwhileAreWalkedToo) {
    MyServer t(path);
    MyServer other(path);
    ASSERT_TRUE(t.Used() && other.Used());
    ASSERT_TRUE(t.SetOrder(0));
    int n = 0;
    RecordWalk walk(t, RecordWalk::FromTop);
    for (; walk.more(); walk.next(), ++n)
        if (n % 100 == 0) {
            ASSERT_TRUE(other.Append());
            ASSERT_TRUE(other.FieldPut(QStringLiteral("NAME"), Value(QStringLiteral("Z%1").arg(n))));
            ASSERT_TRUE(other.SaveRecord());
        }
    EXPECT_FALSE(walk.cutShort());
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(n, static_cast<int>(t.RecCount()));
}

}  // namespace
