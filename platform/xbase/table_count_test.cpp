// The record count a file cut short or cut off in a write holds: the indexes of a repaired
// table, what a write that ran out of space leaves past the last record, and what create()
// does over a table that is there.
#include "platform/xbase/table.h"

#include "platform/testing/assert_ok.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table_notes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace platform::xbase {
namespace {

const Structure kFields{{"NAME", 'C', 10, 0}, {"NR", 'N', 6, 0}, {"INFO", 'M', 10, 0}};

QString file(const QString& name = QStringLiteral("projekte.dbf")) {
    return testing_env::scratchDir() + QLatin1Char('/') + name;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int le16(const QByteArray& b, int at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

std::unique_ptr<Table> openTable(const QString& path, bool shared) {
    OpenOptions o;
    o.shared = shared;
    Result<std::unique_ptr<Table>> t = Table::open(path, o);
    EXPECT_TRUE(t.ok()) << t.message().toStdString();
    return t.ok() ? std::move(t).value() : nullptr;
}

Status appendRow(Table& t, const QString& name, int nr) {
    Status st = t.append();
    if (st.ok()) st = t.fieldPut("NAME", Value(name));
    if (st.ok()) st = t.fieldPut("NR", Value(nr));
    if (st.ok()) st = t.fieldPut("INFO", Value(QStringLiteral("Notiz ") + name));
    if (st.ok()) st = t.commit();
    if (st.ok()) st = t.unlockAll();
    return st;
}

// A table of `n` rows N1..Nn (NR 1..n) with the tags NAME and NR in its production index.
void makeTable(const QString& path, int n) {
    ASSERT_OK(Table::create(path, kFields));
    auto t = openTable(path, false);
    ASSERT_TRUE(t);
    ASSERT_OK(t->createOrder({"NAME", "UPPER(NAME)", "", false, false}));
    ASSERT_OK(t->createOrder({"NR", "NR", "", false, false}));
    for (int i = 1; i <= n; ++i) ASSERT_OK(appendRow(*t, QStringLiteral("N%1").arg(i), i));
    ASSERT_OK(t->close());
}

// The file cut to `records` whole records and `extra` bytes of the next one.
void cutTo(const QString& path, int records, int extra) {
    const QByteArray whole = contents(path);
    const int header = le16(whole, 8), record = le16(whole, 10);
    ASSERT_TRUE(testing_env::writeFile(path, whole.left(header + records * record + extra)));
}

// A table cut short (as a file copied off a full share is) keeps its header's count; the open
// that lowers the count also takes the entries of the records that are gone out of every tag,
// so that their keys find nothing, and a record made again under a lost key is found.
struct CutCase {
    const char* name;
    bool shared;
    int rows;   // before the cut
    int kept;   // whole records left
    int extra;  // bytes of the next record left
};

class CountRepairTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CountRepairTest, TheLostRecordsLeaveEveryTag) {
    const CutCase& c = GetParam();
    makeTable(file(), c.rows);
    cutTo(file(), c.kept, c.extra);
    (void)takeCountRepairs();
    auto t = openTable(file(), c.shared);
    ASSERT_TRUE(t);
    const std::vector<CountRepair> repairs = takeCountRepairs();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].recordsInFile, std::uint32_t(c.kept));
    EXPECT_EQ(*t->recCount(), std::uint32_t(c.kept));
    ASSERT_OK(t->verifyIndexes());

    ASSERT_OK(t->setOrder("NAME"));
    for (int i = 1; i <= c.rows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*t->seek(Value(QStringLiteral("N%1").arg(i))), i <= c.kept);
        if (i <= c.kept) {
            EXPECT_EQ(t->recNo(), std::uint32_t(i));
        }
    }
    ASSERT_OK(t->setOrder("NR"));
    EXPECT_FALSE(*t->seek(Value(c.kept + 1)));

    // The first lost name made again, under another number, and a new one in the next record.
    const QString lost = QStringLiteral("N%1").arg(c.kept + 1);
    ASSERT_OK(appendRow(*t, QStringLiteral("NEU"), 900));
    ASSERT_OK(appendRow(*t, lost, 901));
    ASSERT_OK(t->setOrder("NAME"));
    ASSERT_TRUE(*t->seek(Value(lost)));
    EXPECT_EQ(t->recNo(), std::uint32_t(c.kept + 2));
    EXPECT_EQ(t->fieldGet("NR")->numberValue(), 901);
    ASSERT_TRUE(*t->seek(Value(QStringLiteral("NEU"))));
    EXPECT_EQ(t->recNo(), std::uint32_t(c.kept + 1));
    ASSERT_OK(t->verifyIndexes());
    ASSERT_OK(t->close());

    // Mended once, the next open finds nothing to mend and the same index.
    auto again = openTable(file(), true);
    ASSERT_TRUE(again);
    EXPECT_TRUE(takeCountRepairs().empty());
    ASSERT_OK(again->verifyIndexes());
    EXPECT_EQ(*again->recCount(), std::uint32_t(c.kept + 2));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CountRepairTest,
                         ::testing::Values(CutCase{"SharedOneAndAHalfOfTwo", true, 2, 1, 20},
                                           CutCase{"ExclusiveOneAndAHalfOfTwo", false, 2, 1, 20},
                                           CutCase{"SharedFiftyOfOneHundredSixteen", true, 116, 50, 0},
                                           CutCase{"ExclusiveNoneLeft", false, 3, 0, 7}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// A write that ran out of space leaves part of a record past the header's count. The next
// exclusive open, and the repair of a count the file cannot hold while nobody else has the file
// open, cut the file to its records and their end-of-file mark; a shared open beside another
// work area leaves the file's length alone (another's reads must not find it shorter).
TEST(CountTailTest, WhatAWriteOutOfSpaceLeftPastTheCountIsCut) {
    makeTable(file(), 4);
    const QByteArray whole = contents(file());
    const int header = le16(whole, 8), record = le16(whole, 10);
    const qint64 due = header + 4 * record + 1;
    ASSERT_EQ(whole.size(), due);
    // Most of a fifth record, the count still 4.
    const QByteArray partial = whole.mid(header, record).left(record - 3);
    ASSERT_TRUE(testing_env::writeFile(file(), whole.left(header + 4 * record) + partial));

    {
        auto beside = openTable(file(), true);
        ASSERT_TRUE(beside);
        auto shared = openTable(file(), true);
        ASSERT_TRUE(shared);
        EXPECT_EQ(*shared->recCount(), 4u);
    }
    EXPECT_EQ(QFileInfo(file()).size(), header + 4 * record + partial.size());

    {
        auto alone = openTable(file(), false);
        ASSERT_TRUE(alone);
        EXPECT_EQ(*alone->recCount(), 4u);
    }
    const QByteArray after = contents(file());
    ASSERT_EQ(after.size(), due);
    EXPECT_EQ(after.left(header + 4 * record), whole.left(header + 4 * record));
    EXPECT_EQ(after.back(), '\x1A');

    // Cut in the middle of the third record with the count at 4: the repair cuts too.
    cutTo(file(), 2, record / 2);
    (void)takeCountRepairs();
    {
        auto t = openTable(file(), true);
        ASSERT_TRUE(t);
        EXPECT_EQ(*t->recCount(), 2u);
        ASSERT_OK(t->verifyIndexes());
    }
    EXPECT_EQ(takeCountRepairs().size(), 1u);
    EXPECT_EQ(QFileInfo(file()).size(), header + 2 * record + 1);
}

// create() over a file that is there: refused unless the caller asks for the replacement, and
// a table that holds records is emptied only by the caller who names that.
struct CreateCase {
    const char* name;
    int rows;  // of the table there; -1: a file that is no table; -2: no file
    Table::CreateMode mode;
    bool replaced;
};

class CreateOverTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateOverTest, ReplacesOnlyWhatTheModeAllows) {
    const CreateCase& c = GetParam();
    const QString path = file(QStringLiteral("ziel.dbf"));
    if (c.rows >= 0) makeTable(path, c.rows);
    if (c.rows == -1) ASSERT_TRUE(testing_env::writeFile(path, QByteArray("keine Tabelle, nur Text")));
    const QByteArray before = contents(path);
    const QByteArray memoBefore = contents(file(QStringLiteral("ziel.fpt")));
    const bool indexBefore = QFileInfo::exists(file(QStringLiteral("ziel.cdx")));
    const Structure other{{"ANDERS", 'C', 5, 0}};

    const Status st = Table::create(path, other, c.mode);
    EXPECT_EQ(st.ok(), c.replaced) << st.message().toStdString();
    if (c.replaced) {
        auto t = openTable(path, true);
        ASSERT_TRUE(t);
        EXPECT_EQ(*t->recCount(), 0u);
        EXPECT_EQ(t->fieldName(1), QStringLiteral("ANDERS"));
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ziel.cdx"))));
        return;
    }
    EXPECT_FALSE(st.message().isEmpty());
    EXPECT_FALSE(st.message().contains(u'\n'));
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(contents(file(QStringLiteral("ziel.fpt"))), memoBefore);
    EXPECT_EQ(QFileInfo::exists(file(QStringLiteral("ziel.cdx"))), indexBefore);
    if (c.rows > 0) {
        auto t = openTable(path, true);
        ASSERT_TRUE(t);
        EXPECT_EQ(*t->recCount(), std::uint32_t(c.rows));
        ASSERT_OK(t->verifyIndexes());
    }
}

using M = Table::CreateMode;
INSTANTIATE_TEST_SUITE_P(Modes, CreateOverTest,
                         ::testing::Values(CreateCase{"NewWhereNoneIs", -2, M::New, true},
                                           CreateCase{"NewOverAnEmptyTable", 0, M::New, false},
                                           CreateCase{"NewOverRecords", 3, M::New, false},
                                           CreateCase{"ReplaceEmptyOverAnEmptyTable", 0, M::ReplaceEmpty, true},
                                           CreateCase{"ReplaceEmptyOverRecords", 3, M::ReplaceEmpty, false},
                                           CreateCase{"ReplaceEmptyOverAFileThatIsNoTable", -1, M::ReplaceEmpty, false},
                                           CreateCase{"ReplaceEmptyWhereNoneIs", -2, M::ReplaceEmpty, true},
                                           CreateCase{"ReplaceOverRecords", 3, M::Replace, true}),
                         [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// A header whose count says nothing while the file holds records (a writer killed before it
// raised the count) is no empty table either.
TEST(CreateTest, RecordsTheHeaderDoesNotCountYetAreNotReplaced) {
    const QString path = file(QStringLiteral("ziel.dbf"));
    makeTable(path, 2);
    QByteArray bytes = contents(path);
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    ASSERT_TRUE(testing_env::writeFile(path, bytes));
    EXPECT_FALSE(Table::create(path, kFields, Table::CreateMode::ReplaceEmpty).ok());
    EXPECT_EQ(contents(path), bytes);
}

}  // namespace
}  // namespace platform::xbase
