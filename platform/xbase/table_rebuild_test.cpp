// Tags rebuilt while other work areas of the process have the table open: a tag rebuilt alike
// (createOrder over it, reindex) leaves every other work area's walk and seeks right; a tag of
// another definition, or its removal, waits until the work area is alone with the table; and
// an unreadable index is not deleted from under another work area.
#include "platform/xbase/table.h"

#include "platform/testing/assert_ok.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <set>

namespace platform::xbase {
namespace {

constexpr int kRows = 3000;

const OrderDefinition kName{"NAME", "UPPER(NAME)", "", false, false};
const OrderDefinition kId{"ID", "ID", "", false, false};

// Row i: ID i, NAME "name<i * 7919 % kRows>", so that the NAME order is not record order.
QString nameOf(int i) { return QStringLiteral("name%1").arg(i * 7919 % kRows, 5, 10, QLatin1Char('0')); }

class TableRebuildTest : public ::testing::Test {
protected:
    QString path() const { return testing_env::scratchDir() + QStringLiteral("/ergebnis.dbf"); }

    void SetUp() override {
        ASSERT_OK(Table::create(path(), {{"ID", 'N', 8, 0}, {"NAME", 'C', 20, 0}}));
        OpenOptions o;
        o.shared = false;
        auto t = Table::open(path(), o);
        ASSERT_OK(t);
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_OK((*t)->append());
            ASSERT_OK((*t)->fieldPut("ID", Value(i)));
            ASSERT_OK((*t)->fieldPut("NAME", Value(nameOf(i))));
        }
        ASSERT_OK((*t)->createOrder(kName));
        ASSERT_OK((*t)->createOrder(kId));
        ASSERT_OK((*t)->commit());
    }

    std::unique_ptr<Table> openShared() {
        auto t = Table::open(path());
        EXPECT_TRUE(t.ok()) << t.message().toStdString();
        return t.ok() ? std::move(t).value() : nullptr;
    }
};

// The rebuilds the program makes: the result table's open rebuilds both tags, a reindex all.
using Rebuild = Status (*)(Table&);
Status createBoth(Table& t) {
    Status st = t.createOrder(kName);
    return st.ok() ? t.createOrder(kId) : st;
}
Status reindexAll(Table& t) { return t.reindex(); }

class TableRebuildAlikeTest : public TableRebuildTest, public ::testing::WithParamInterface<Rebuild> {};

// A walks by NAME and seeks by ID while B rebuilds the tags every 250 steps: A meets every
// record once, in key order, and every seek finds its record.
TEST_P(TableRebuildAlikeTest, AnotherWorkAreaWalksAndSeeksRightThroughTheRebuilds) {
    auto a = openShared();
    auto b = openShared();
    ASSERT_TRUE(a && b);
    ASSERT_OK(a->setOrder("NAME"));
    ASSERT_OK(a->goTop());
    std::set<int> seen;
    QString last;
    int steps = 0;
    while (!a->eof() && steps <= 2 * kRows) {
        const QString name = a->fieldGet("NAME")->textValue();
        EXPECT_LT(last, name);
        last = name;
        EXPECT_TRUE(seen.insert(static_cast<int>(a->fieldGet("ID")->numberValue())).second);
        if (++steps % 250 == 0) ASSERT_OK(GetParam()(*b));
        ASSERT_OK(a->skip(1));
    }
    EXPECT_EQ(seen.size(), std::size_t(kRows));
    EXPECT_EQ(steps, kRows);

    ASSERT_OK(a->setOrder("ID"));
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 0) ASSERT_OK(GetParam()(*b));
        const int id = 1 + i * 29;
        Result<bool> hit = a->seek(Value(id));
        ASSERT_OK(hit);
        EXPECT_TRUE(*hit) << id;
        EXPECT_EQ(a->fieldGet("NAME")->textValue().trimmed(), nameOf(id));
    }
    ASSERT_OK(a->verifyIndexes());
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, TableRebuildAlikeTest, ::testing::Values(&createBoth, &reindexAll));

// A tag written by another engine with blanks and another letter case in its key counts as the
// same: the result table's open may rebuild it while the table is shared.
TEST_F(TableRebuildTest, AKeyThatDiffersOnlyInBlanksAndCaseIsRebuiltAlike) {
    auto a = openShared();
    auto b = openShared();
    ASSERT_TRUE(a && b);
    ASSERT_OK(b->createOrder({"NAME", "upper( name )", "", false, false}));
    EXPECT_EQ(b->orderInfo("NAME")->keyExpression, QStringLiteral("UPPER(NAME)"));
    ASSERT_OK(a->setOrder("NAME"));
    EXPECT_TRUE(*a->seek(Value(nameOf(17).toUpper())));
    EXPECT_EQ(a->fieldGet("ID")->numberValue(), 17);
}

// Another key, another flag or the removal: refused while A has the table open, with A's tags
// as they were; done once A has closed it, or on an exclusive open.
TEST_F(TableRebuildTest, AnotherDefinitionOrARemovalWaitsUntilTheWorkAreaIsAlone) {
    auto a = openShared();
    auto b = openShared();
    ASSERT_TRUE(a && b);
    ASSERT_OK(a->setOrder("NAME"));
    const std::vector<OrderDefinition> others = {{"NAME", "NAME", "", false, false},
                                                 {"NAME", "UPPER(NAME)", "", false, true},
                                                 {"NAME", "UPPER(NAME)", "ID > 10", false, false},
                                                 {"NAME", "UPPER(NAME)", "", true, false}};
    for (const OrderDefinition& other : others) {
        const Status refused = b->createOrder(other);
        ASSERT_FALSE(refused.ok()) << other.keyExpression.toStdString();
        EXPECT_TRUE(refused.message().contains(QStringLiteral("exklusiv"))) << refused.message().toStdString();
    }
    const Status removal = b->deleteOrder("NAME");
    ASSERT_FALSE(removal.ok());
    EXPECT_TRUE(removal.message().contains(QStringLiteral("anderen Arbeitsbereich")));
    EXPECT_EQ(b->orderNames(), QStringList({"ID", "NAME"}));
    // A tag in another index file would take the name from the production index: refused too.
    EXPECT_FALSE(b->createOrder(kName, QStringLiteral("neben.cdx")).ok());
    ASSERT_OK(a->goTop());
    EXPECT_EQ(a->fieldGet("NAME")->textValue().trimmed(), nameOf(kRows));  // "name00000"
    ASSERT_OK(a->verifyIndexes());
    // A new tag takes nothing from anybody.
    ASSERT_OK(b->createOrder({"NAMEID", "NAME+STR(ID,8)", "", false, false}));

    a.reset();
    ASSERT_OK(b->createOrder(others[0]));
    EXPECT_EQ(b->orderInfo("NAME")->keyExpression, QStringLiteral("NAME"));
    ASSERT_OK(b->deleteOrder("NAMEID"));
    ASSERT_OK(b->verifyIndexes());
    b.reset();
    OpenOptions exclusive;
    exclusive.shared = false;
    auto x = Table::open(path(), exclusive);
    ASSERT_OK(x);
    ASSERT_OK((*x)->createOrder(kName));
    ASSERT_OK((*x)->deleteOrder("ID"));
    EXPECT_EQ((*x)->orderNames(), QStringList({"NAME"}));
    ASSERT_OK((*x)->verifyIndexes());
}

// An open that would build the orders anew finds the index unreadable: while another work area
// has the table open it fails and leaves the file; alone it builds the index anew.
TEST_F(TableRebuildTest, AnUnreadableIndexIsBuiltAnewOnlyByAWorkAreaAlone) {
    const QString cdx = testing_env::scratchDir() + QStringLiteral("/ergebnis.cdx");
    auto opened = Table::open(path(), OpenOptions{true, true, {}});
    ASSERT_OK(opened);
    std::unique_ptr<Table> holder = std::move(opened).value();
    {
        QFile f(cdx);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(1024, '\x7F')), 1024);  // the header and the tag directory
    }
    const qint64 size = QFileInfo(cdx).size();
    OpenOptions withOrders;
    withOrders.requiredOrders = {kName, kId};
    auto refused = Table::open(path(), withOrders);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("anderer Arbeitsbereich")))
        << refused.message().toStdString();
    EXPECT_EQ(QFileInfo(cdx).size(), size);
    holder.reset();
    auto rebuilt = Table::open(path(), withOrders);
    ASSERT_OK(rebuilt);
    ASSERT_OK((*rebuilt)->setOrder("NAME"));
    EXPECT_TRUE(*(*rebuilt)->seek(Value(nameOf(5).toUpper())));
    ASSERT_OK((*rebuilt)->verifyIndexes());
}

}  // namespace
}  // namespace platform::xbase
