// The work area: files, navigation, records, locks between work areas, orders, bulk copies.
#include "platform/xbase/table.h"

#include "platform/base/byte_order.h"
#include "platform/fs/open_files.h"
#include "platform/testing/assert_ok.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/known_tags.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/table_notes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <cmath>
#include <csignal>
#include <functional>

namespace platform::xbase {
namespace {

// Fixture for the table tests. Files live under testing_env::scratchDir(), by default as
// kunden.dbf. makeTable builds a table with predictable rows, so the expected values further down
// (dates, amounts, memo sizes, walk orders) can be computed from the row number alone. Changing
// what makeTable writes shifts many of those numbers.
class TableTest : public ::testing::Test {
protected:
    // setHideDeleted is a static switch shared by all tables of the process. A test that turns it
    // on may leave through a failed ASSERT before turning it off again; TearDown still runs then
    // and keeps the setting from leaking into the next test.
    void TearDown() override { Table::setHideDeleted(false); }

    QString path(const QString& name = QStringLiteral("kunden.dbf")) const {
        return testing_env::scratchDir() + QLatin1Char('/') + name;
    }

    // The order of the fields matters: tests address them by 1-based position too, such as 3 for
    // BETRAG and 6 for NOTIZ. The widths add up to 55 and a record takes one more byte for the
    // deletion mark, so 56 bytes. The 'M' field is what gives the table a memo file.
    static Structure structure() {
        return {{"ID", 'N', 6, 0},    {"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2},
                {"DATUM", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}};
    }

    // Sets both options explicitly because a default-made OpenOptions is shared, while most tests
    // here want exclusive use. A failed open is reported without ending the test and gives null,
    // so callers check the pointer with ASSERT_TRUE before they use it.
    std::unique_ptr<Table> openTable(const QString& p, bool shared = false, bool readOnly = false) {
        OpenOptions o;
        o.shared = shared;
        o.readOnly = readOnly;
        Result<std::unique_ptr<Table>> t = Table::open(p, o);
        EXPECT_TRUE(t.ok()) << t.message().toStdString();
        return t.ok() ? std::move(t).value() : nullptr;
    }

    // A table of `n` rows: ID i, NAME "Name<i>", BETRAG i * -1.25, memo on even rows.
    std::unique_ptr<Table> makeTable(int n, bool shared = false, const QString& name = QStringLiteral("kunden.dbf")) {
        // Create only writes the files; the work area comes from the separate open that follows,
        // in the mode the caller asked for.
        EXPECT_TRUE(Table::create(path(name), structure()).ok());
        std::unique_ptr<Table> t = openTable(path(name), shared);
        for (int i = 1; t && i <= n; ++i) {
            EXPECT_TRUE(t->append().ok());
            // The puts below name fields in different ways on purpose: upper case, lower case
            // ("name") and by position (3). Each table built here thereby also exercises the
            // lookup without regard to case.
            EXPECT_TRUE(t->fieldPut("ID", Value(i)).ok());
            EXPECT_TRUE(t->fieldPut("name", Value(QStringLiteral("Name%1").arg(i))).ok());
            // Row 2 gets -2.50 and row 3 gets -3.75. The factor is an exact binary fraction, so
            // comparing the stored number with a literal later is reliable.
            EXPECT_TRUE(t->fieldPut(3, Value::number(i * -1.25, 2)).ok());
            // The date is the row number in days after 1 January 2020, so row 2 holds 3 January.
            EXPECT_TRUE(t->fieldPut("DATUM", Value(QDate(2020, 1, 1).addDays(i))).ok());
            EXPECT_TRUE(t->fieldPut("AKTIV", Value(i % 2 == 1)).ok());
            // Odd rows are active and have no memo, even rows are inactive and have one. The memo
            // tests depend on this: with four rows exactly two memos are written, the one of row 2
            // first and that of row 4 behind it.
            if (i % 2 == 0) {
                EXPECT_TRUE(t->fieldPut("NOTIZ", Value(QStringLiteral("Notiz für %1").arg(i))).ok());
            }
        }
        if (t) {
            // Writes out the last appended row, so that tests which reopen the table, read its raw
            // files or look at it through a second work area find it complete. In a shared table
            // the appended records can still be locked afterwards, which is why some tests call
            // unlockAll next.
            EXPECT_TRUE(t->commit().ok());
        }
        return t;
    }

    // Dereferences the result without checking it, so the table must stand where ID can be read.
    // At the end of the file it gives 0, the blank value of a number.
    static int id(Table& t) { return static_cast<int>(t.fieldGet("ID")->numberValue()); }

    // The IDs met walking from the top to the end.
    static std::vector<int> walk(Table& t) {
        // Goes through goTop and skip, so the result reflects the active order, the scope, the
        // filter and the hide-deleted switch, not the physical order. It moves the table:
        // afterwards the position is at the end of the file, and a test that needs a record must
        // go there again.
        std::vector<int> out;
        EXPECT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            out.push_back(id(t));
            EXPECT_TRUE(t.skip(1).ok());
        }
        return out;
    }
};

TEST_F(TableTest, CreateAndStructure) {
    auto t = makeTable(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->fieldCount(), 6);
    EXPECT_EQ(t->fieldPos("betrag"), 3);
    EXPECT_EQ(t->fieldPos("Notiz"), 6);
    // Positions start at 1, which leaves 0 free to mean that there is no such field.
    EXPECT_EQ(t->fieldPos("FEHLT"), 0);
    EXPECT_EQ(t->fieldName(2), "NAME");
    // One past the last of the six fields: an out-of-range position yields an empty name instead
    // of an error.
    EXPECT_EQ(t->fieldName(7), "");
    // structure() is a plain vector counted from 0, so index 5 is the field that fieldPos reports
    // as 6.
    EXPECT_EQ(t->structure()[5], (FieldDef{"NOTIZ", 'M', 10, 0}));
    EXPECT_TRUE(QFile::exists(path("kunden.fpt")));
    EXPECT_FALSE(t->fieldGet("FEHLT").ok());
}

// A name with a control character (which Windows takes into no path), or one that is only an
// extension (an empty name completed with ".DBF"), makes no file and says why; the tree's own
// hidden scratch names (".NAME.1234.dbf") stay possible.
TEST_F(TableTest, ANameWithAControlCharacterOrOnlyAnExtensionMakesNoTable) {
    const QString dir = testing_env::scratchDir();
    // The names cover control characters, a line break among them, and stems that are missing or
    // consist of blanks only. Each one must fail on its own, since the directory is checked after
    // every attempt.
    for (const char* name : {"A\x01B.DBF", "ZEILE\nZWEI.DBF", ".DBF", "  .DBF"}) {
        SCOPED_TRACE(name);
        const Status created = Table::create(path(QString::fromLatin1(name)), structure());
        EXPECT_FALSE(created.ok());
        EXPECT_FALSE(created.message().contains(QChar(1))) << "the reason is one line of visible text";
        // Hidden files have to be listed as well: a file called ".DBF" starts with a dot and would
        // otherwise go unnoticed on Unix. The comparison with an empty list also needs a scratch
        // directory that holds nothing when the test starts.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no file made";
    }
    EXPECT_TRUE(Table::create(path(QStringLiteral(".KUNDEN.4711.dbf")), structure()).ok());
}

// A pipe or a device under a table's name is no table: opening it neither waits for a writer
// nor reads what the device makes up, and says why (a client names tables by any path).
TEST_F(TableTest, APipeOrDeviceUnderATablesNameIsRefusedWithoutWaiting) {
    const QString fifo = path(QStringLiteral("PIPE.DBF"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A writer of our own, so that a blocking open would return and show what it read instead.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // On Linux, opening a FIFO with O_RDWR does not wait for a peer, and the descriptor counts as
    // both reader and writer. It has to stay open through the loop below to do its work.
    ASSERT_GE(writer, 0);
    const QString device = path(QStringLiteral("NULL.DBF"));
    // The device is reached through a symbolic link, so the check has to judge the target of the
    // name and not the directory entry itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    for (const QString& p : {fifo, device})
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(p.toStdString() + (readOnly ? " read-only" : " read-write"));
            OpenOptions o;
            o.shared = true;
            o.readOnly = readOnly;
            Result<std::unique_ptr<Table>> t = Table::open(p, o);
            ASSERT_FALSE(t.ok());
            EXPECT_TRUE(t.message().contains(QStringLiteral("keine gewöhnliche Datei"))) << t.message().toStdString();
        }
    // Permission to replace covers tables only: a pipe under the name is refused even with
    // CreateMode::Replace.
    EXPECT_FALSE(Table::create(fifo, structure(), Table::CreateMode::Replace).ok());
    ::close(writer);

    // A pipe under the name of a table's index is no index either.
    auto t = makeTable(2);
    ASSERT_TRUE(t);
    ASSERT_OK(t->createOrder({"NAME", "UPPER(NAME)", {}}));
    // Gives up the exclusive work area before its index is swapped on disk; the shared open
    // further down would otherwise be refused for that reason and not because of the pipe.
    t.reset();
    const QString cdx = path(QStringLiteral("kunden.cdx"));
    // That the removal succeeds also shows that createOrder, given no file name, put the tag into
    // kunden.cdx beside the table.
    ASSERT_TRUE(QFile::remove(cdx));
    ASSERT_EQ(::mkfifo(QFile::encodeName(cdx).constData(), 0600), 0);
    const int indexWriter = ::open(QFile::encodeName(cdx).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(indexWriter, 0);
    OpenOptions shared;
    shared.shared = true;
    Result<std::unique_ptr<Table>> opened = Table::open(path(), shared);
    // No order was asked for, yet the whole open fails: the production index belongs to the table
    // and is opened with it, so an index that is no regular file cannot be passed over in silence.
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.message().contains(QStringLiteral("keine gewöhnliche Datei"))) << opened.message().toStdString();
    ::close(indexWriter);
}

// The same for an index file a caller names for an order: a control character or a bare
// extension makes no file beside the table, and the order is not made.
TEST_F(TableTest, AnIndexFileNamedWithAControlCharacterOrOnlyAnExtensionIsNotMade) {
    auto t = makeTable(2, false);
    const QString dir = testing_env::scratchDir();
    // The table's own files are already there, so the check compares with this snapshot and not
    // with an empty directory. Hidden files are included because ".CDX" would be one.
    const QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const char* name : {"I\x01X", "I\x01X.CDX", "ZEILE\nZWEI.IDX", ".CDX", "  .CDX"}) {
        SCOPED_TRACE(name);
        // The second argument of createOrder names the index file; the order definition itself is
        // valid in each round, so a refusal can only come from the file name.
        const Status made =
            t->createOrder({QStringLiteral("NEU"), QStringLiteral("NAME"), {}}, QString::fromLatin1(name));
        EXPECT_FALSE(made.ok());
        EXPECT_FALSE(made.message().contains(QChar(1))) << "the reason is one line of visible text";
        EXPECT_FALSE(made.message().contains(u'\n')) << "the reason is one line of visible text";
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), before) << "no file made";
    }
    // The same definition with an ordinary name works, and no extension is needed. This shows that
    // the refusals above were not caused by the tag or its key.
    EXPECT_TRUE(t->createOrder({QStringLiteral("NEU"), QStringLiteral("NAME"), {}}, QStringLiteral("EIGEN")).ok());
}

TEST_F(TableTest, WindowsPathsFindTheFilesWithoutRegardToCase) {
    makeTable(2, false).reset();
    // Builds a path as a Windows client would send it: a drive letter in front, backslashes as
    // separators and, at the open, everything in upper case, the directories included. Each part
    // of the path therefore has to be matched to its real spelling on disk.
    QString windows = QStringLiteral("Z:") + path(QStringLiteral("KUNDEN.DBF"));
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    auto t = openTable(windows.toUpper());
    ASSERT_TRUE(t);
    // path() reports the file as it is really spelled on disk, with the drive letter gone, not the
    // text the caller passed in.
    EXPECT_EQ(t->path(), path());
    ASSERT_OK(t->goBottom());
    // Reading a memo proves that the companion kunden.fpt was found as well, although the table
    // was named in upper case.
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 2"));
}

TEST_F(TableTest, ValuesSurviveReopen) {
    {
        auto t = makeTable(3);
        ASSERT_TRUE(t);
        // Row 2 is rewritten with umlauts, a sharp s, a line break and the euro sign. All of these
        // have a place in Windows-1252, so they must come back unchanged after the file has been
        // closed and opened again.
        ASSERT_OK(t->goTo(2));
        ASSERT_OK(t->fieldPut("NAME", Value(QStringLiteral("Müller-Lüdenscheidt"))));
        ASSERT_OK(t->fieldPut("NOTIZ", Value(QStringLiteral("Straße\r\nÄnderung € 5"))));
        ASSERT_OK(t->close());
    }
    auto t = openTable(path(), true, true);
    ASSERT_TRUE(t);
    ASSERT_EQ(*t->recCount(), 3u);
    ASSERT_OK(t->goTo(2));
    // Character fields come back in full width: the name has 19 characters and the field 20, so
    // one blank is added. The memo below comes back exactly as it was put, with no padding.
    EXPECT_EQ(t->fieldGet("NAME")->textValue(), QStringLiteral("Müller-Lüdenscheidt "));
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), QStringLiteral("Straße\r\nÄnderung € 5"));
    EXPECT_EQ(*t->fieldGet("BETRAG"), Value::number(-2.5, 2));
    EXPECT_EQ(t->fieldGet("BETRAG")->decimals(), 2);
    EXPECT_EQ(t->fieldGet("DATUM")->dateValue(), QDate(2020, 1, 3));
    EXPECT_EQ(*t->fieldGet("AKTIV"), Value(false));
    ASSERT_OK(t->goTo(1));
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), QString());
    EXPECT_FALSE(t->fieldPut("NAME", Value(QStringLiteral("x"))).ok());  // read-only
}

TEST_F(TableTest, NavigationAndPhantomRecord) {
    auto t = makeTable(3);
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTop());
    EXPECT_FALSE(t->bof());
    EXPECT_EQ(t->recNo(), 1u);
    // Moving back from the first record sets bof but does not leave the record, so the record
    // number stays 1 and the fields stay readable.
    ASSERT_OK(t->skip(-1));
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recNo(), 1u);
    // Skipping past the end stops on the phantom record, numbered one above the count: 4 for three
    // records, no matter how far the skip would have gone.
    ASSERT_OK(t->skip(5));
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recNo(), 4u);
    // The phantom record reads as a blank one, each field by its type: 20 blanks for NAME, 0 for
    // ID. It cannot be written, as the refused put shows.
    EXPECT_EQ(t->fieldGet("NAME")->textValue(), QString(20, QLatin1Char(' ')));
    EXPECT_EQ(*t->fieldGet("ID"), Value(0));
    EXPECT_FALSE(t->fieldPut("ID", Value(1)).ok());
    // One step back from the phantom record lands on the last real record, so the phantom counts
    // as a position of its own.
    ASSERT_OK(t->skip(-1));
    EXPECT_EQ(t->recNo(), 3u);
    ASSERT_OK(t->goBottom());
    EXPECT_EQ(id(*t), 3);
    // A record number outside the table is no error; it leads to the end of the file just as
    // skipping too far does.
    ASSERT_OK(t->goTo(99));
    EXPECT_TRUE(t->eof());
    ASSERT_OK(t->goTo(2));
    EXPECT_EQ(id(*t), 2);
    EXPECT_EQ(*t->recCount(), 3u);
    EXPECT_EQ(t->recNo(), 2u);  // RecCount keeps the position
}

TEST_F(TableTest, EmptyTableIsAtBothEnds) {
    auto t = makeTable(0);
    ASSERT_TRUE(t);
    // Both member functions have the same signature, otherwise the list would not compile. With no
    // records, either move ends with eof and bof both set and on record 1, which is the count of 0
    // plus 1.
    for (auto move : {&Table::goTop, &Table::goBottom}) {
        ASSERT_OK(((*t).*move)());
        EXPECT_TRUE(t->eof());
        EXPECT_TRUE(t->bof());
        EXPECT_EQ(t->recNo(), 1u);
    }
}

TEST_F(TableTest, DeletedRecordsAndPack) {
    auto t = makeTable(5);
    ASSERT_TRUE(t);
    // Deleting only marks a record. Until the hide switch is set, the walk still meets all five
    // rows, the marked ones included.
    for (std::uint32_t r : {2u, 4u}) {
        ASSERT_OK(t->goTo(r));
        ASSERT_OK(t->deleteRecord());
        EXPECT_TRUE(t->deleted());
    }
    EXPECT_EQ(walk(*t), (std::vector<int>{1, 2, 3, 4, 5}));
    Table::setHideDeleted(true);
    EXPECT_EQ(walk(*t), (std::vector<int>{1, 3, 5}));
    // goTo reaches a record by its number even while deleted records are hidden. Without that, a
    // hidden record could never be recalled.
    ASSERT_OK(t->goTo(4));
    ASSERT_OK(t->recall());
    EXPECT_EQ(walk(*t), (std::vector<int>{1, 3, 4, 5}));
    // Only record 2 still carries the mark, since record 4 was recalled, so the pack removes one
    // of five.
    ASSERT_OK(t->pack());
    EXPECT_EQ(*t->recCount(), 4u);
    // The pack gives the memo file new contents; afterwards the file under that name must again
    // count as held open, or other users of it would not know that this table is using it.
    EXPECT_TRUE(fs::isHeldOpen(path("kunden.fpt")));
    Table::setHideDeleted(false);
    EXPECT_EQ(walk(*t), (std::vector<int>{1, 3, 4, 5}));
    // Packing renumbers what follows the removed record: the row with ID 4 is now record 3, and
    // its memo has to have moved along with it.
    ASSERT_OK(t->goTo(3));
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 4"));
    // Closed first so that the length on disk is final. One memo is left: its 11 characters plus
    // an 8-byte block header fit into one 64-byte block behind the 512-byte head, which makes 576
    // bytes.
    ASSERT_OK(t->close());
    // The memo file lost the memos of the removed records and nothing else.
    EXPECT_EQ(QFileInfo(path("kunden.fpt")).size(), 512 + 64);
    t = openTable(path());
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(3));
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 4"));
    // zap removes all the records at once, and the work area ends up at the end of the now empty
    // file.
    ASSERT_OK(t->zap());
    EXPECT_EQ(*t->recCount(), 0u);
    EXPECT_TRUE(t->eof());
}

TEST_F(TableTest, PackKeepsTheTypeOfMemoBlocks) {
    // The head takes 512 bytes and a block 64, so the first memo starts at block 512 / 64 = 8.
    // Each of the two short memos fills one block.
    auto t = makeTable(4);  // memos on rows 2 and 4, in blocks 8 and 9
    ASSERT_TRUE(t);
    ASSERT_OK(t->close());
    {
        // Row 4's memo becomes a binary block, as another engine may have written it.
        QFile fpt(path("kunden.fpt"));
        ASSERT_TRUE(fpt.open(QIODevice::ReadWrite));
        // Block 9 starts at byte 576. The first four bytes of a block hold its type, followed by
        // the length and the data, so overwriting these four changes the type and leaves the text
        // intact.
        ASSERT_TRUE(fpt.seek(9 * 64));
        ASSERT_EQ(fpt.write(QByteArray(4, '\0')), 4);
    }
    t = openTable(path());
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(1));
    // Row 1 has no memo. Removing it makes the pack rewrite the files while both memos survive,
    // and they are expected in blocks 8 and 9 again.
    ASSERT_OK(t->deleteRecord());
    ASSERT_OK(t->pack());
    ASSERT_OK(t->close());
    // Opens the memo file directly, below the table, because the type of a block cannot be read
    // through fieldGet.
    Result<std::unique_ptr<MemoFile>> memo = openFptFile(path("kunden.fpt"), true);
    ASSERT_OK(memo);
    struct Expected {
        std::uint32_t block;
        QString text;
        std::uint32_t type;
    };
    for (const Expected& e : {Expected{8, QStringLiteral("Notiz für 2"), MemoFile::kTextBlock},
                              Expected{9, QStringLiteral("Notiz für 4"), MemoFile::kBinaryBlock}}) {
        Result<MemoFile::Block> b = (*memo)->readBlock(e.block);
        ASSERT_OK(b);
        EXPECT_EQ(b->data, toWindows1252(e.text)) << e.block;
        EXPECT_EQ(b->type, e.type) << e.block;
    }
}

TEST_F(TableTest, PackAndZapNeedExclusiveUse) {
    auto t = makeTable(2, true);
    ASSERT_TRUE(t);
    // Both operations renumber or remove records under the feet of anyone else in the file, so a
    // shared work area is refused even when nobody else has the table open. The count afterwards
    // shows that the refusal changed nothing.
    EXPECT_FALSE(t->pack().ok());
    EXPECT_FALSE(t->zap().ok());
    EXPECT_EQ(*t->recCount(), 2u);
}

TEST_F(TableTest, Filter) {
    auto t = makeTable(6);
    ASSERT_TRUE(t);
    // Odd rows are active, and ID > 1 takes away row 1, which leaves 3 and 5. goBottom obeys the
    // filter too and stops on 5, not on the physical last record 6.
    ASSERT_OK(t->setFilter("AKTIV .AND. ID > 1"));
    EXPECT_EQ(walk(*t), (std::vector<int>{3, 5}));
    ASSERT_OK(t->goBottom());
    EXPECT_EQ(id(*t), 5);
    // A filter has to compile and has to yield a logical value. The first text breaks off after an
    // operator, the second one is a valid expression of the wrong type.
    EXPECT_FALSE(t->setFilter("ID +").ok());
    EXPECT_FALSE(t->setFilter("NAME").ok());  // not a logical
    ASSERT_OK(t->setFilter(""));
    EXPECT_EQ(walk(*t).size(), 6u);
}

TEST_F(TableTest, ExclusiveAndSharedOpensExcludeEachOther) {
    ASSERT_OK(Table::create(path(), structure()));
    // Left as it is made: the default of OpenOptions is a shared open, and only the exclusive one
    // has to be set.
    OpenOptions shared;
    OpenOptions exclusive;
    exclusive.shared = false;
    {
        // The work areas a and b both live until the end of this block, so the three refusals
        // below meet a table that is held twice. Shared opens do not disturb each other.
        auto a = Table::open(path(), shared);
        ASSERT_OK(a);
        auto b = Table::open(path(), shared);
        ASSERT_OK(b);
        auto c = Table::open(path(), exclusive);
        EXPECT_FALSE(c.ok());
        EXPECT_TRUE(c.message().contains(QStringLiteral("geöffnet"))) << c.message().toStdString();
        // A caller that waits for another workstation tells this refusal by its kind.
        EXPECT_EQ(c.kind(), ErrorKind::HeldElsewhere);
        // Taking a hold without opening the table, and replacing the table by a new one, meet the
        // same refusal with the same kind, so a caller can handle all of them in one way.
        EXPECT_EQ(TableHold::take(path()).kind(), ErrorKind::HeldElsewhere);
        EXPECT_EQ(Table::create(path(), structure(), Table::CreateMode::Replace).kind(), ErrorKind::HeldElsewhere);
    }
    // The holds ended with the block above, when the results and the tables in them were
    // destroyed. Only then can the exclusive open succeed.
    auto e = Table::open(path(), exclusive);
    ASSERT_OK(e);
    // All of these opens come from one process, in which plain POSIX record locks do not conflict
    // with each other. The hold must therefore tell work areas apart and not merely processes.
    EXPECT_EQ(Table::open(path(), shared).kind(), ErrorKind::HeldElsewhere);
    EXPECT_EQ(Table::open(path(), exclusive).kind(), ErrorKind::HeldElsewhere);
    // What is not there is no held table.
    EXPECT_NE(Table::open(path("fehlt.dbf"), shared).kind(), ErrorKind::HeldElsewhere);
}

TEST_F(TableTest, RecordLocksBetweenWorkAreas) {
    auto a = makeTable(3, true);
    ASSERT_TRUE(a);
    // makeTable leaves its appended records locked in a shared table; without this call the lock
    // attempts of b further down would fail for the wrong reason.
    ASSERT_OK(a->unlockAll());
    auto b = openTable(path(), true);
    ASSERT_TRUE(b);
    ASSERT_OK(b->goTo(2));
    // In a shared table a record can be written only under a lock. The put is refused before
    // anything reaches the file.
    EXPECT_FALSE(b->fieldPut("NAME", Value(QStringLiteral("ohne Sperre"))).ok());
    ASSERT_OK(a->goTo(2));
    // The result has two levels: an error if locking itself failed, and otherwise true or false
    // for whether the lock was obtained. A record held by someone else is the ordinary answer
    // false, not an error.
    EXPECT_TRUE(*a->lockRecord());
    EXPECT_FALSE(*b->lockRecord());
    // A file lock covers all records, so one record locked elsewhere is enough to deny it, while
    // record 3 is still free for b.
    EXPECT_FALSE(*b->lockFile());
    EXPECT_TRUE(*b->lockRecord(3));
    // The order is put, commit, unlock. Were the lock given up before the change is written, b
    // could obtain it and read the old record.
    ASSERT_OK(a->fieldPut("NAME", Value(QStringLiteral("von A"))));
    ASSERT_OK(a->commit());
    ASSERT_OK(a->unlock());
    // B sees A's change once it holds the lock (the lock re-reads the record).
    EXPECT_TRUE(*b->lockRecord());
    EXPECT_EQ(b->fieldGet("NAME")->textValue().trimmed(), QStringLiteral("von A"));
    ASSERT_OK(b->unlockAll());
    // Possible only because b has just released records 2 and 3. While a holds the file, b gets no
    // single record either, not even one that a never locked by number.
    EXPECT_TRUE(*a->lockFile());
    EXPECT_FALSE(*b->lockRecord(1));
    {
        auto c = openTable(path(), true);  // opening does not wait for the file lock
        ASSERT_TRUE(c);
        EXPECT_EQ(*c->recCount(), 3u);
    }
    ASSERT_OK(a->unlock(2));  // a record unlock leaves the file lock whole
    EXPECT_FALSE(*b->lockRecord(2));
    ASSERT_OK(a->unlockAll());
    EXPECT_TRUE(*b->lockRecord(2));
}

TEST_F(TableTest, AppendIsVisibleToOtherWorkAreasAtOnce) {
    auto a = makeTable(1, true);
    ASSERT_TRUE(a);
    auto b = openTable(path(), true);
    ASSERT_TRUE(b);
    ASSERT_OK(b->goTo(1));
    ASSERT_OK(a->append());
    ASSERT_OK(a->fieldPut("ID", Value(77)));
    ASSERT_OK(a->commit());
    // b was opened when the table had one record. The count is taken afresh from the file and not
    // from the time of opening, and asking for it does not move b from its record.
    EXPECT_EQ(*b->recCount(), 2u);
    EXPECT_EQ(b->recNo(), 1u);
    ASSERT_OK(b->goBottom());
    EXPECT_EQ(id(*b), 77);
    // The new record stays locked for its writer.
    EXPECT_FALSE(*b->lockRecord(2));
}

TEST_F(TableTest, CountIsReconciledWithFileLength) {
    makeTable(4).reset();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // In the dBASE header the record count stands at bytes 4 to 7, the header length at 8 and 9
    // and the record length at 10 and 11, all little-endian. Twelve bytes are therefore enough
    // here.
    const QByteArray header = f.read(12);
    const int headerLength = byte_order::readLe16(header, 8);
    const int recordLength = byte_order::readLe16(header, 10);
    // A count far too high, and a half-written last record.
    f.seek(4);
    // Read as little-endian these bytes are 0x2710, a count of 10000, while the file is cut to
    // three and a half records. Neither the header's number nor the half record may be believed,
    // so 3 is expected.
    f.write(QByteArray("\x10\x27\x00\x00", 4));
    f.resize(headerLength + 3 * recordLength + recordLength / 2);
    f.close();
    auto t = openTable(path());
    ASSERT_TRUE(t);
    EXPECT_EQ(*t->recCount(), 3u);
    EXPECT_EQ(walk(*t), (std::vector<int>{1, 2, 3}));
    // The new record has to go where the half-written one began. Appended behind the fragment
    // instead, it would be out of step with the record length and could not be read back as record
    // 4.
    ASSERT_OK(t->append());
    ASSERT_OK(t->fieldPut("ID", Value(9)));
    ASSERT_OK(t->close());
    auto again = openTable(path());
    EXPECT_EQ(walk(*again), (std::vector<int>{1, 2, 3, 9}));
}

TEST_F(TableTest, DamagedFilesGiveGermanErrors) {
    makeTable(2).reset();
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Bytes 10 and 11 hold the record length. The value 5 contradicts the field widths, which
        // need 56 bytes, so the open has to refuse the file instead of reading records at wrong
        // offsets.
        f.seek(10);
        f.write(QByteArray("\x05\x00", 2));  // record length
    }
    Result<std::unique_ptr<Table>> t = Table::open(path());
    EXPECT_FALSE(t.ok());
    EXPECT_TRUE(t.message().contains(QStringLiteral("beschädigt"))) << t.message().toStdString();

    QFile junk(path("junk.dbf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Ten bytes are less than the 32 of a dBASE header's fixed part, so this file ends before its
    // header does.
    junk.write("kein dBASE");
    junk.close();
    EXPECT_FALSE(Table::open(path("junk.dbf")).ok());
    EXPECT_FALSE(Table::open(path("fehlt.dbf")).ok());
}

// Random damage to the table and memo files: every open, walk and read ends with a value or
// an error, never a crash or an endless walk.
TEST_F(TableTest, RandomDamageNeverCrashes) {
    makeTable(6).reset();
    QFile dbf(path()), fpt(path("kunden.fpt"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadOnly) && fpt.open(QIODevice::ReadOnly));
    const QByteArray goodDbf = dbf.readAll(), goodFpt = fpt.readAll();
    dbf.close();
    fpt.close();
    // A fixed seed and a small generator make the damage the same on every run, so the round
    // number in a failure message is enough to reproduce it. The low bits of such a generator
    // repeat quickly, hence the shift by 8.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 150; ++round) {
        // Fresh copies of the undamaged files in each round, so damage does not pile up. Every
        // third round (2, 5, 8 and so on) hits the memo file, the others the table.
        QByteArray d = goodDbf, m = goodFpt;
        QByteArray& target = round % 3 == 2 ? m : d;
        const int hits = 1 + static_cast<int>(next() % 6);
        for (int i = 0; i < hits; ++i) {
            // Mostly the headers, where the counts and lengths live.
            const int limit = (round % 2 == 0) ? std::min<int>(target.size(), 600) : target.size();
            // With C++17 the right side of the assignment is evaluated first: the byte's new value
            // is drawn before its position. Splitting the statement the other way round would
            // change all the damage that follows.
            target[static_cast<int>(next() % static_cast<std::uint32_t>(limit))] = static_cast<char>(next());
        }
        // In one round out of five the damaged file is cut as well, to anything from 0 bytes to
        // one less than its full size. This comes after the hits because their positions are drawn
        // from the full length.
        if (round % 5 == 4) target.truncate(static_cast<int>(next() % static_cast<std::uint32_t>(target.size())));
        // Both files are written each time, also the one that is not damaged in this round, since
        // the round before may have left it broken.
        for (auto [name, bytes] : {std::pair{path(), &d}, std::pair{path("kunden.fpt"), &m}}) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(*bytes);
        }
        Result<std::unique_ptr<Table>> t = Table::open(path());
        // A refusal is a valid end of the round, but it must come with a reason for the user.
        if (!t.ok()) {
            EXPECT_FALSE(t.message().isEmpty());
            continue;
        }
        Table& table = **t;
        if (!table.goTop().ok()) continue;
        int steps = 0;
        // The cap of 20 ends a walk that never reaches the end of the file; steps is then 21 and
        // fails the check below. The undamaged table has six records, and a walk may visit at most
        // seven.
        while (!table.eof() && steps++ < 20) {
            // The results are thrown away because a value and an error are equally acceptable
            // here. What counts is that each field can be asked for without a crash.
            for (int i = 1; i <= table.fieldCount(); ++i) (void)table.fieldGet(i);
            if (!table.skip(1).ok()) break;
        }
        EXPECT_LE(steps, 7) << "round " << round;
    }
}

TEST_F(TableTest, TruncatedMemoFileGivesErrorNotCrash) {
    makeTable(4).reset();
    QFile f(path("kunden.fpt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file has 512 + 2 * 64 = 640 bytes, and 570 remain. That removes block 9 with row 4's
    // memo and only the last 6 bytes of block 8, which are padding: row 2's memo ends at byte 531
    // and stays readable.
    f.resize(f.size() - 70);
    f.close();
    auto t = openTable(path());
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(2));
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 2"));
    ASSERT_OK(t->goTo(4));
    Result<Value> v = t->fieldGet("NOTIZ");
    EXPECT_FALSE(v.ok());
    EXPECT_TRUE(v.message().contains(QStringLiteral("Memo"))) << v.message().toStdString();
    // The failed memo does not spoil the record: its other fields live in the table file and are
    // still read.
    EXPECT_EQ(*t->fieldGet("ID"), Value(4));
}

// A memo file whose head is damaged is named as such, and takes no new memo: the put is refused
// with the file's name while the other fields and the file stay as they are.
TEST_F(TableTest, AMemoFileWithADamagedHeadIsNamedAndRefusesEveryPut) {
    makeTable(4).reset();
    const QString memo = path("kunden.fpt");
    // The undamaged file has to pass first, or the failures below would say nothing about the
    // damage.
    ASSERT_OK(checkFptFile(memo));
    QFile f(memo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // An FPT head begins with the number of the next free block, four bytes with the highest
    // first. The third case sets it to 0x7F000000, far beyond this small file, and the fourth to
    // 0, which lies in the head itself. Writing a memo at either place would leave a huge gap or
    // destroy the head.
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"head of garbage", QByteArray(512, 'x') + whole.mid(512)},
        {"cut inside the head", whole.left(300)},
        {"next free block past the end", QByteArray("\x7f\x00\x00\x00", 4) + whole.mid(4)},
        {"next free block inside the head", QByteArray(4, '\0') + whole.mid(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testing_env::writeFile(memo, c.contents));
        const Status named = checkFptFile(memo);
        EXPECT_FALSE(named.ok());
        EXPECT_TRUE(named.message().contains(QStringLiteral("Kopf der Memodatei")) &&
                    named.message().contains(QStringLiteral("kunden.fpt")))
            << named.message().toStdString();
        // The table opens in spite of the damage, so its other fields remain usable. Only the memo
        // put has to be refused.
        auto t = openTable(path());
        ASSERT_TRUE(t);
        ASSERT_OK(t->goTo(1));
        const PutStatus put = t->fieldPut("NOTIZ", Value(QStringLiteral("neu")));
        EXPECT_FALSE(put.ok());
        EXPECT_TRUE(put.message().contains(QStringLiteral("kunden.fpt")) &&
                    put.message().contains(QStringLiteral("NOTIZ")))
            << put.message().toStdString();
        // Saves a change in another field after the refused put. This is the moment at which a
        // memo left pending by mistake would reach the file, so the comparison of the bytes
        // follows only after commit and close.
        ASSERT_OK(t->fieldPut("NAME", Value(QStringLiteral("Anders"))));
        ASSERT_OK(t->commit());
        ASSERT_OK(t->close());
        QFile after(memo);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), c.contents);
    }
}

// An open that builds the production index anew builds every tag the table has: the known ones
// (a key the table cannot compile passed over), then the opener's; an index that is there only
// gets the opener's tags it lacks.
TEST_F(TableTest, AnIndexBuiltAnewGetsEveryKnownTagBesidesTheOpeners) {
    makeTable(3).reset();
    // The source of known tags is set for the whole process. The destructor takes it away however
    // the test ends, a failed ASSERT included, so later tests do not get extra tags in their
    // indexes.
    struct Forget {
        ~Forget() { setKnownTagsSource({}); }
    } forget;
    // Answers only for tables named kunden. FEHLT has a key over a field the table does not have;
    // it must be left out without making the open fail.
    setKnownTagsSource([](const QString& dbf, const Structure&) -> std::vector<OrderDefinition> {
        if (QFileInfo(dbf).completeBaseName().compare(QStringLiteral("kunden"), Qt::CaseInsensitive) != 0) return {};
        return {{QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)"), {}},
                {QStringLiteral("FEHLT"), QStringLiteral("UPPER(GIBTSNICHT)"), {}},
                {QStringLiteral("ID"), QStringLiteral("ID"), {}}};
    });
    // ID is both a known tag and one of the opener's and must appear once. BETRAG comes from the
    // opener alone, NAME from the known tags alone, so the expected list shows that both sources
    // were used.
    OpenOptions o;
    o.requiredOrders = {{QStringLiteral("ID"), QStringLiteral("ID"), {}},
                        {QStringLiteral("BETRAG"), QStringLiteral("BETRAG"), {}}};
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"missing", [&] { QFile::remove(path("kunden.cdx")); }},
        {"unreadable", [&] { ASSERT_TRUE(testing_env::writeFile(path("kunden.cdx"), QByteArray(2000, 'x'))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The work area of the round before is already destroyed here, so the index file is not in
        // use when it is removed or overwritten. An ASSERT inside the lambda leaves only the
        // lambda, not the test.
        c.damage();
        auto t = Table::open(path(), o);
        ASSERT_OK(t);
        EXPECT_EQ((*t)->orderNames(),
                  (QStringList{QStringLiteral("BETRAG"), QStringLiteral("ID"), QStringLiteral("NAME")}));
        ASSERT_OK((*t)->verifyIndexes());
    }
    // There, without a known tag: it keeps what it has and gets the opener's missing one only.
    {
        // Starts from no index and creates just ID in the ordinary way. Creating an order does not
        // bring in the known tags, so NAME is still missing when the table is opened again below.
        QFile::remove(path("kunden.cdx"));
        auto t = openTable(path());
        ASSERT_TRUE(t);
        ASSERT_OK(t->createOrder({QStringLiteral("ID"), QStringLiteral("ID"), {}}));
    }
    auto t = Table::open(path(), o);
    ASSERT_OK(t);
    EXPECT_EQ((*t)->orderNames(), (QStringList{QStringLiteral("BETRAG"), QStringLiteral("ID")}));
}

TEST_F(TableTest, CopyToAllAndNext) {
    auto t = makeTable(5);
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(2));
    ASSERT_OK(t->deleteRecord());
    // Without a count all records are copied, although the table stands on record 2. That record
    // is marked as deleted and goes along with its mark, since deleted records are not hidden
    // here.
    ASSERT_OK(t->copyTo(path("alle.dbf")));
    ASSERT_OK(t->goTo(3));
    // With a count the copy starts at the current record: from record 3 the next two are 3 and 4.
    // The source is put back on its record afterwards.
    ASSERT_OK(t->copyTo(path("zwei.dbf"), 2));
    EXPECT_EQ(t->recNo(), 3u);
    auto all = openTable(path("alle.dbf"));
    ASSERT_TRUE(all);
    EXPECT_EQ(walk(*all), (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_OK(all->goTo(2));
    EXPECT_TRUE(all->deleted());
    ASSERT_OK(all->goTo(4));
    EXPECT_EQ(all->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 4"));
    EXPECT_TRUE(all->orderNames().isEmpty());
    auto two = openTable(path("zwei.dbf"));
    EXPECT_EQ(walk(*two), (std::vector<int>{3, 4}));
}

// COPY TO never empties a table that holds records, unless its caller names the replacement: a
// table with records is refused (its records and index kept), an empty one and a new name are
// written.
TEST_F(TableTest, CopyToReplacesATableWithRecordsOnlyWhenTheCallerNamesIt) {
    auto t = makeTable(2);
    ASSERT_TRUE(t);
    {
        // This work area has to close before the copy. While it is open exclusively, the copy
        // would be refused because the file is held and not because of the records in it.
        auto other = makeTable(5, false, QStringLiteral("andere.dbf"));
        ASSERT_TRUE(other);
        ASSERT_OK(other->createOrder({QStringLiteral("ID"), QStringLiteral("ID"), {}}));
    }
    const Status refused = t->copyTo(path("andere.dbf"));
    EXPECT_FALSE(refused.ok());
    // The message has to name the file and how many records would be lost, so the user can judge
    // what a replacement costs.
    EXPECT_TRUE(refused.message().contains(QStringLiteral("andere.dbf")) &&
                refused.message().contains(QStringLiteral("5 Datensätze")))
        << refused.message().toStdString();
    {
        auto kept = openTable(path("andere.dbf"));
        ASSERT_TRUE(kept);
        EXPECT_EQ(walk(*kept), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(kept->orderNames(), QStringList{QStringLiteral("ID")});
    }
    makeTable(0, false, QStringLiteral("leer.dbf")).reset();
    ASSERT_OK(t->copyTo(path("leer.dbf")));
    // std::nullopt stands for all records; it is given only to reach the third argument, which
    // permits the replacement.
    ASSERT_OK(t->copyTo(path("andere.dbf"), std::nullopt, Table::CreateMode::Replace));
    for (const char* name : {"leer.dbf", "andere.dbf"}) {
        auto copy = openTable(path(QString::fromLatin1(name)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(walk(*copy), (std::vector<int>{1, 2})) << name;
    }
}

TEST_F(TableTest, AppendFromMatchesFieldsByName) {
    auto source = makeTable(3);
    ASSERT_TRUE(source);
    // The target has other field positions, types and widths. NAME, DATUM and AKTIV have no
    // counterpart and are dropped, EXTRA has no source and stays blank. Matching by position would
    // put values into the wrong fields.
    const Structure other = {{"NOTIZ", 'M', 10, 0}, {"ID", 'C', 8, 0}, {"EXTRA", 'L', 1, 0}, {"BETRAG", 'N', 12, 3}};
    ASSERT_OK(Table::create(path("ziel.dbf"), other));
    auto target = openTable(path("ziel.dbf"));
    ASSERT_TRUE(target);
    ASSERT_OK(source->goTo(2));
    // The whole source is read although it stands on record 2, and it is put back there
    // afterwards.
    ASSERT_OK(target->appendFrom(*source));
    EXPECT_EQ(source->recNo(), 2u);
    ASSERT_EQ(*target->recCount(), 3u);
    ASSERT_OK(target->goTo(2));
    // The number becomes text aligned to the left and filled with blanks to the 8 characters of
    // the field, without the leading blanks it has in its numeric column.
    EXPECT_EQ(target->fieldGet("ID")->textValue(), QStringLiteral("2       "));
    EXPECT_EQ(*target->fieldGet("BETRAG"), Value::number(-2.5, 3));
    EXPECT_EQ(target->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 2"));
    EXPECT_EQ(*target->fieldGet("EXTRA"), Value(false));
    // A table cannot be its own source: the append would keep lengthening what it is reading.
    EXPECT_FALSE(target->appendFrom(*target).ok());
}

TEST_F(TableTest, ATextLongerThanItsFieldIsStoredCutAndSaysSo) {
    auto t = makeTable(1);
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(1));
    struct Case {
        QString text;
        QString stored;
        bool cut;
    };
    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const Case cases[] = {
        {twenty, twenty, false},                            // exactly the width
        {twenty + QStringLiteral("     "), twenty, false},  // only blanks past it
        {twenty + QLatin1Char('U'), twenty, true},          // one character more
        {twenty + QStringLiteral("  X"), twenty, true},     // a character after blanks
        {QStringLiteral("Straße"), QStringLiteral("Straße              "), false},
    };
    for (const Case& c : cases) {
        // A cut is neither a plain success nor a plain refusal: ok() is false, yet the shortened
        // text is in the record. A caller who reads a failed put as "nothing stored" has to ask
        // cut() as well.
        const PutStatus put = t->fieldPut("NAME", Value(c.text));
        EXPECT_EQ(put.ok(), !c.cut) << c.text.toStdString();
        EXPECT_EQ(put.cut(), c.cut) << c.text.toStdString();
        if (c.cut) {
            // The message names the field and its width, so the user learns where the text was
            // shortened and how much would have fitted.
            EXPECT_TRUE(put.message().contains(QStringLiteral("NAME"))) << put.message().toStdString();
            EXPECT_TRUE(put.message().contains(QStringLiteral("Länge 20"))) << put.message().toStdString();
        }
        EXPECT_EQ(t->fieldGet("NAME")->textValue(), c.stored) << c.text.toStdString();
    }
    // Other refusals store nothing and are no cut.
    const PutStatus number = t->fieldPut("ID", Value(1234567));
    EXPECT_FALSE(number.ok());
    EXPECT_FALSE(number.cut());
    EXPECT_EQ(id(*t), 1);
    // NaN has no representation as digits in a numeric field, so it is refused in the same way as
    // a number that is too wide.
    const PutStatus nan = t->fieldPut("BETRAG", Value::number(std::nan(""), 2));
    EXPECT_FALSE(nan.ok());
    EXPECT_FALSE(nan.cut());
}

// The xBase cut of APPEND FROM happens only when the caller asks for it by name; without, the
// copy is refused before any record arrives, and every value it would cut is reported.
TEST_F(TableTest, AppendFromCutsTextsToANarrowerFieldOnlyWhenAskedByName) {
    auto source = makeTable(2);
    ASSERT_TRUE(source);
    // "Name1" and "Name2" have five characters and the field four, so both rows would lose their
    // digit.
    ASSERT_OK(Table::create(path("schmal.dbf"), {{"NAME", 'C', 4, 0}}));
    auto target = openTable(path("schmal.dbf"));
    ASSERT_TRUE(target);
    std::vector<AppendLoss> losses;
    AppendOptions refuse;
    refuse.losses = &losses;
    const Status refused = target->appendFrom(*source, refuse);
    EXPECT_FALSE(refused.ok());
    // The message names the first loss, while the list receives both. The source is thus examined
    // to its end before anything is written, and the target stays at 0 records.
    EXPECT_TRUE(refused.message().contains(QStringLiteral("Satz 1, Feld NAME"))) << refused.message().toStdString();
    EXPECT_EQ(*target->recCount(), 0u) << "a refused copy appends nothing";
    ASSERT_EQ(losses.size(), 2u);
    for (std::uint32_t r = 1; r <= 2; ++r) {
        EXPECT_EQ(losses[r - 1].field, QStringLiteral("NAME"));
        EXPECT_EQ(losses[r - 1].record, r);
        EXPECT_TRUE(losses[r - 1].cut);
    }
    // Emptied so that the two entries expected below can only come from the second call.
    losses.clear();
    AppendOptions cut;
    cut.cutTexts = true;
    cut.losses = &losses;
    ASSERT_OK(target->appendFrom(*source, cut));
    EXPECT_EQ(losses.size(), 2u) << "a cut asked for is reported all the same";
    ASSERT_EQ(*target->recCount(), 2u);
    ASSERT_OK(target->goTo(2));
    EXPECT_EQ(target->fieldGet("NAME")->textValue(), QStringLiteral("Name"));
}

// Each value that would not arrive as it is, by the type it meets; values that arrive whole
// pass. A conversion is refused unless asked for, and a cut asked for does not admit it.
TEST_F(TableTest, AppendFromReportsEveryValueItWouldConvert) {
    // One value on its way from one field into another. loses says whether it would arrive
    // changed; cut tells a shortened text from a conversion and so decides which of the two
    // options admits it.
    struct Case {
        const char* what;
        FieldDef from;
        Value value;
        FieldDef to;
        bool loses;
        bool cut;
    };
    // The cases come in pairs around a limit: 1.125 loses digits in a field with one decimal while
    // 1.5 fits, and 12.5 fits a text of 8 while 12345.50 does not fit one of 3. That last one
    // counts as a cut, since it is the written text that is shortened.
    const Case cases[] = {
        {"text, no number", {"X", 'C', 5, 0}, Value(QStringLiteral("abc")), {"X", 'N', 5, 0}, true, false},
        {"text, number then letters", {"X", 'C', 5, 0}, Value(QStringLiteral("12ab")), {"X", 'N', 5, 0}, true, false},
        {"text, a number", {"X", 'C', 5, 0}, Value(QStringLiteral(" 12.5")), {"X", 'N', 6, 1}, false, false},
        {"blank text into a number", {"X", 'C', 5, 0}, Value(QStringLiteral("")), {"X", 'N', 5, 0}, false, false},
        {"number too wide", {"X", 'N', 8, 0}, Value(1234567), {"X", 'N', 4, 0}, true, false},
        {"decimals lost", {"X", 'N', 8, 3}, Value::number(1.125, 3), {"X", 'N', 8, 1}, true, false},
        {"decimals kept", {"X", 'N', 8, 3}, Value::number(1.5, 3), {"X", 'N', 8, 1}, false, false},
        {"number into a text", {"X", 'N', 8, 2}, Value::number(12.5, 2), {"X", 'C', 8, 0}, false, false},
        {"number into a short text", {"X", 'N', 8, 2}, Value::number(12345.5, 2), {"X", 'C', 3, 0}, true, true},
        {"text, no date", {"X", 'C', 10, 0}, Value(QStringLiteral("morgen")), {"X", 'D', 8, 0}, true, false},
        {"text, a date", {"X", 'C', 10, 0}, Value(QStringLiteral("01.02.2003")), {"X", 'D', 8, 0}, false, false},
        {"an empty date", {"X", 'D', 8, 0}, Value::emptyDate(), {"X", 'D', 8, 0}, false, false},
        {"an empty date into a text", {"X", 'D', 8, 0}, Value::emptyDate(), {"X", 'C', 8, 0}, false, false},
        {"a date into a text", {"X", 'D', 8, 0}, Value(QDate(2003, 2, 1)), {"X", 'C', 8, 0}, false, false},
        {"text, no logical", {"X", 'C', 5, 0}, Value(QStringLiteral("vllt")), {"X", 'L', 1, 0}, true, false},
        {"text, a logical", {"X", 'C', 5, 0}, Value(QStringLiteral(".T.")), {"X", 'L', 1, 0}, false, false},
        {"date into a number", {"X", 'D', 8, 0}, Value(QDate(2003, 2, 1)), {"X", 'N', 8, 0}, true, false},
        {"memo into a short text",
         {"X", 'M', 10, 0},
         Value(QStringLiteral("eine lange Notiz")),
         {"X", 'C', 4, 0},
         true,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own pair of files. The number is raised only in the second name, so
        // both names carry the same one.
        const QString from = path(QStringLiteral("von%1.dbf").arg(n));
        const QString to = path(QStringLiteral("nach%1.dbf").arg(n++));
        ASSERT_OK(Table::create(from, {c.from}));
        ASSERT_OK(Table::create(to, {c.to}));
        auto source = openTable(from);
        auto target = openTable(to);
        ASSERT_TRUE(source && target);
        ASSERT_OK(source->append());
        ASSERT_OK(source->fieldPut(1, c.value));
        ASSERT_OK(source->commit());
        std::vector<AppendLoss> losses;
        AppendOptions plain;
        plain.losses = &losses;
        // First without any permission: a value that arrives whole makes one record, one that does
        // not leaves the target empty and exactly one entry in the list.
        EXPECT_EQ(target->appendFrom(*source, plain).ok(), !c.loses);
        ASSERT_EQ(losses.size(), c.loses ? 1u : 0u);
        EXPECT_EQ(*target->recCount(), c.loses ? 0u : 1u);
        if (!c.loses) continue;
        EXPECT_EQ(losses[0].cut, c.cut);
        EXPECT_EQ(losses[0].record, 1u);
        EXPECT_EQ(losses[0].field, QStringLiteral("X"));
        // Exactly the permission that fits the loss is given, and the same append then goes
        // through.
        AppendOptions asked;
        (c.cut ? asked.cutTexts : asked.convertValues) = true;
        ASSERT_OK(target->appendFrom(*source, asked));
        EXPECT_EQ(*target->recCount(), 1u);
        // Now the other permission alone. The append must be refused and the count stay at 1, so
        // neither option silently includes the other.
        AppendOptions other;
        (c.cut ? other.convertValues : other.cutTexts) = true;
        EXPECT_FALSE(target->appendFrom(*source, other).ok());
        EXPECT_EQ(*target->recCount(), 1u);
    }
}

// --- Orders ----------------------------------------------------------------------------------

class TableOrderTest : public TableTest {
protected:
    // Lets the table compare its indexes with its records. A difference is reported but does not
    // end the test, so the checks after it still run.
    void expectConsistent(Table& t) {
        const Status st = t.verifyIndexes();
        EXPECT_TRUE(st.ok()) << st.message().toStdString();
    }
};

TEST_F(TableOrderTest, SeekFollowsTheXbaseRule) {
    auto t = makeTable(0);
    ASSERT_TRUE(t);
    // Mai, Meier, Meierhof, Müller, Schulz is the order by key, so the IDs are met as 3, 1, 5, 2,
    // 4. "Meier" being the beginning of "Meierhof" is what makes the partial seeks below
    // meaningful.
    const QStringList names = {"Meier", "Müller", "Mai", "Schulz", "Meierhof"};
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_OK(t->append());
        ASSERT_OK(t->fieldPut("ID", Value(i + 1)));
        ASSERT_OK(t->fieldPut("NAME", Value(names[i])));
    }
    ASSERT_OK(t->createOrder({"NAME", "UPPER(NAME)", "", false, false}));
    ASSERT_OK(t->createOrder({"ID", "ID", "", false, true}));
    expectConsistent(*t);
    ASSERT_OK(t->setOrder("name"));
    EXPECT_EQ(t->orderNumber(), 2);  // tags count in the directory's name order
    EXPECT_EQ(walk(*t), (std::vector<int>{3, 1, 5, 2, 4}));
    struct Case {
        const char* key;
        bool soft;
        bool found;
        int id;
    };
    // A key matches by its beginning: MEIERH finds Meierhof, and M finds Mai, the first of
    // several. MEIERX matches nothing: a plain seek ends at the end of the file, a soft one stops
    // on the next higher key, Müller, and still answers false. ZZZ has no higher key, so even the
    // soft seek ends at the end. An id of 0 stands for that end.
    const std::vector<Case> cases = {
        {"MEIER", false, true, 1},   {"MEIERH", false, true, 5}, {"M", false, true, 3},   {"MÜ", false, true, 2},
        {"MEIERX", false, false, 0}, {"MEIERX", true, false, 2}, {"ZZZ", true, false, 0}, {"", false, true, 3},
    };
    for (const Case& c : cases) {
        Result<bool> hit = t->seek(Value(QString::fromUtf8(c.key)), c.soft);
        ASSERT_OK(hit);
        EXPECT_EQ(*hit, c.found) << c.key;
        // found() has to repeat the answer of the last seek, for a soft seek that stopped on a
        // neighbour too.
        EXPECT_EQ(t->found(), c.found) << c.key;
        if (c.id == 0) {
            EXPECT_TRUE(t->eof()) << c.key;
        } else {
            EXPECT_EQ(id(*t), c.id) << c.key;
        }
    }
    ASSERT_OK(t->setOrder(1));
    EXPECT_EQ(t->orderName(), "ID");
    EXPECT_EQ(walk(*t), (std::vector<int>{5, 4, 3, 2, 1}));  // descending
    // In a descending order a seek still takes the plain value. The key is numeric here, so the
    // text key tried next is an error and not just a miss.
    EXPECT_TRUE(*t->seek(Value(4)));
    EXPECT_EQ(t->recNo(), 4u);
    EXPECT_FALSE(t->seek(Value(QStringLiteral("x"))).ok());  // wrong key type
    std::optional<OrderInfo> info = t->orderInfo("name");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->keyExpression, "UPPER(NAME)");
    // The key is as long as the NAME field, because UPPER() does not change the width.
    EXPECT_EQ(info->keyLength, 20);
    EXPECT_EQ(info->keyType, 'C');
    EXPECT_FALSE(t->setOrder("fehlt").ok());
    // Order 0 is the physical order; the tags stay in the index and can be chosen again.
    ASSERT_OK(t->setOrder(0));
    EXPECT_EQ(walk(*t), (std::vector<int>{1, 2, 3, 4, 5}));
}

// A key that is a field or UPPER() of one is taken from the record bytes directly (on a large
// table, slices of the records on several threads); it must order exactly as the evaluated
// expression does, letters outside ASCII included.
TEST_F(TableOrderTest, FieldKeysOrderAsTheEvaluatedExpression) {
    const QStringList names = {"zebra", "Äpfel", "apfel", "Öl", "ÿ-Wort", "Müller", "MUELLER", "mixed Case", "", "ß"};
    // The same checks run twice: with 10 rows, where each name occurs once, and with 140000,
    // enough to have the keys taken in slices by several threads.
    for (int rows : {int(names.size()), 140000}) {
        SCOPED_TRACE(rows);
        // Removes the small round's files, so the large round starts with a new table and no tags
        // left from before. The work area of that round has already been destroyed at this point.
        for (const char* f : {"kunden.dbf", "kunden.cdx", "kunden.fpt"}) QFile::remove(path(QString::fromLatin1(f)));
        auto t = makeTable(0);
        ASSERT_TRUE(t);
        for (int i = 0; i < rows; ++i) {
            ASSERT_OK(t->append());
            ASSERT_OK(t->fieldPut("ID", Value(i + 1)));
            // Large: every name many times, in no order, so that slices meet each kind of key.
            const int k = rows == names.size() ? i : int((std::uint32_t(i) * 2654435761u) % 7919u);
            // The large round spreads k over 0 to 7918 in mixed order. k = 1234, for example,
            // gives name 1234 % 10 = 4 with the number 123, "ÿ-Wort123". Each text stays well
            // below the 20 characters of the field, so no put is cut.
            ASSERT_OK(
                t->fieldPut("NAME", Value(names[k % names.size()] +
                                          (rows == names.size() ? QString() : QString::number(k / names.size())))));
        }
        ASSERT_OK(t->commit());
        // Two spellings of the same key: direct is a bare field or UPPER() of one, evaluated means
        // the same but has a form that must go through the expression evaluator. seek is the
        // beginning of a key that has to be found.
        struct Pair {
            const char* direct;
            const char* evaluated;
            const char* seek;
        };
        for (const Pair& p : {Pair{"NAME", "NAME+''", "Öl"}, Pair{"UPPER(NAME)", "UPPER(NAME+'')", "ÖL"},
                              Pair{"upper( kunden->name )", "UPPER(TRIM(NAME)+SPACE(20-LEN(TRIM(NAME))))", "ÖL"}}) {
            // The tags have the same names for each pair, so a new pair replaces the one before
            // it.
            ASSERT_OK(t->createOrder({"DIRECT", QString::fromLatin1(p.direct), "", false, false}));
            ASSERT_OK(t->createOrder({"EVALUATED", QString::fromLatin1(p.evaluated), "", false, false}));
            expectConsistent(*t);
            ASSERT_OK(t->setOrder("DIRECT"));
            const std::vector<int> direct = walk(*t);
            ASSERT_OK(t->setOrder("EVALUATED"));
            // Comparing the record order is stricter than comparing sorted keys: records with
            // equal keys must come in the same sequence as well, whichever way the keys were
            // obtained.
            EXPECT_EQ(direct, walk(*t)) << p.direct;
            EXPECT_EQ(direct.size(), static_cast<size_t>(rows));
            ASSERT_OK(t->setOrder("DIRECT"));
            EXPECT_TRUE(*t->seek(Value(QString::fromUtf8(p.seek)))) << p.direct;
        }
    }
}

TEST_F(TableOrderTest, KeysFollowChangesAppendsAndPack) {
    auto t = makeTable(20);
    ASSERT_TRUE(t);
    ASSERT_OK(t->createOrder({"NAME", "NAME", "", false, false}));
    // An order with a condition holds only the active rows. STR(ID,6) aligns the numbers to the
    // right, so that 9 sorts before 11 although the key is text.
    ASSERT_OK(t->createOrder({"AKT", "STR(ID,6)", "AKTIV", false, false}));
    // Creating an order also makes it the active one, so after AKT the test has to go back to NAME
    // before it seeks a name.
    ASSERT_OK(t->setOrder("NAME"));
    ASSERT_TRUE(*t->seek(Value(QStringLiteral("Name7"))));
    // Changes the key of the order the table is standing in. The old key has to leave the index
    // and the new one enter it, and the next put takes the record out of AKT, whose condition it
    // no longer meets.
    ASSERT_OK(t->fieldPut("NAME", Value(QStringLiteral("Aaron"))));
    ASSERT_OK(t->fieldPut("AKTIV", Value(false)));
    ASSERT_OK(t->commit());
    expectConsistent(*t);
    EXPECT_FALSE(*t->seek(Value(QStringLiteral("Name7"))));
    ASSERT_OK(t->goTop());
    EXPECT_EQ(id(*t), 7);
    ASSERT_OK(t->append());
    ASSERT_OK(t->fieldPut("ID", Value(21)));
    ASSERT_OK(t->fieldPut("NAME", Value(QStringLiteral("Zeta"))));
    ASSERT_OK(t->fieldPut("AKTIV", Value(true)));
    // There is no commit before this move: leaving the record has to write the pending append and
    // enter its keys, or goBottom would not find the new row.
    ASSERT_OK(t->goBottom());
    EXPECT_EQ(id(*t), 21);
    expectConsistent(*t);
    ASSERT_OK(t->append());  // a blank record enters the indexes too
    ASSERT_OK(t->commit());
    expectConsistent(*t);
    ASSERT_OK(t->goTop());
    // Blanks sort before letters, so the empty record 22 comes first in the order by name, ahead
    // of "Aaron".
    EXPECT_EQ(t->recNo(), 22u);
    ASSERT_OK(t->setOrder("AKT"));
    std::vector<int> active = walk(*t);
    EXPECT_EQ(active.size(), 10u);  // 1,3,5,9,...,19 and 21; 7 left
    EXPECT_EQ(active.back(), 21);
    // Goes by record number, which works whatever order is active. Ten of 22 records are marked,
    // and the pack then renumbers the rest, so each index needs new record numbers and not just
    // fewer keys.
    for (std::uint32_t r = 1; r <= 10; ++r) {
        ASSERT_OK(t->goTo(r));
        ASSERT_OK(t->deleteRecord());
    }
    ASSERT_OK(t->pack());
    expectConsistent(*t);
    // The active order and its condition survive the pack: the walk still follows AKT without its
    // being set again.
    EXPECT_EQ(walk(*t), (std::vector<int>{11, 13, 15, 17, 19, 21}));
    // Replacing a tag of the same name.
    ASSERT_OK(t->createOrder({"akt", "ID", "", false, true}));
    // The name was given as "akt" and is listed as "AKT": tags are compared without regard to
    // case, so this replaces the old one and does not add a third. The new one has no condition
    // and runs downwards, hence 21 in front.
    EXPECT_EQ(t->orderNames(), QStringList({"AKT", "NAME"}));
    EXPECT_EQ(walk(*t).front(), 21);
    expectConsistent(*t);
}

TEST_F(TableOrderTest, ScopesAndSkipping) {
    auto t = makeTable(30);
    ASSERT_TRUE(t);
    ASSERT_OK(t->createOrder({"NAME", "NAME", "", false, false}));
    // Both ends of the scope are beginnings of keys. "Name2" as the upper end also lets in Name20
    // to Name29, which gives eleven rows together with Name2 itself, in the order of text and not
    // of numbers.
    ASSERT_OK(t->setScope(Value(QStringLiteral("Name2")), Value(QStringLiteral("Name2"))));
    EXPECT_EQ(walk(*t), (std::vector<int>{2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    ASSERT_OK(t->goBottom());
    EXPECT_EQ(id(*t), 29);
    ASSERT_OK(t->skip(-3));
    EXPECT_EQ(id(*t), 26);
    // From 26 only seven rows lie before it within the scope. The skip stops on the first of them,
    // ID 2, and sets bof; it does not run on into keys outside the scope such as Name19.
    ASSERT_OK(t->skip(-20));
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(id(*t), 2);
    Table::setHideDeleted(true);
    // Record 20 lies within the scope, so ten of the eleven rows remain visible. Going there by
    // number works although an order and a scope are set.
    ASSERT_OK(t->goTo(20));
    ASSERT_OK(t->deleteRecord());
    EXPECT_EQ(walk(*t).size(), 10u);
    // A seek skips the hidden record to the next visible key.
    EXPECT_TRUE(*t->seek(Value(QStringLiteral("Name20"))) == false);
    // With the scope gone, the 30 rows are met again except for the one that is deleted and
    // hidden.
    t->clearScope();
    EXPECT_EQ(walk(*t).size(), 29u);
}

TEST_F(TableOrderTest, MissingIndexIsRebuiltOnOpenWhereAsked) {
    makeTable(10).reset();
    OpenOptions options;
    options.shared = false;
    options.requiredOrders = {{"NAME", "UPPER(NAME)", "", false, false}, {"ID", "ID", "", true, false}};
    {
        auto t = Table::open(path(), options);
        ASSERT_OK(t);
        EXPECT_EQ((*t)->orderNames(), QStringList({"ID", "NAME"}));
        // Orders made during the open are only there to be chosen; the table itself still starts
        // in record order.
        EXPECT_EQ((*t)->orderNumber(), 0);
        EXPECT_TRUE(QFile::exists(path("kunden.cdx")));
    }
    // The production index opens with the table, without being asked.
    auto plain = openTable(path());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->orderNames(), QStringList({"ID", "NAME"}));
    plain.reset();
    // An unreadable index is built anew.
    QFile f(path("kunden.cdx"));
    // Replaces the index by bytes that cannot be one. The open below names the required orders,
    // which gives it what it needs to build the index again instead of refusing the table.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(700, '\x7F'));
    f.close();
    auto t = Table::open(path(), options);
    ASSERT_OK(t);
    ASSERT_OK((*t)->setOrder("NAME"));
    // The key is UPPER(NAME), so the seek has to use capitals to meet "Name10".
    EXPECT_TRUE(*(*t)->seek(Value(QStringLiteral("NAME10"))));
    expectConsistent(**t);
}

TEST_F(TableOrderTest, OtherWorkAreaSeesIndexChanges) {
    auto a = makeTable(5, true);
    ASSERT_TRUE(a);
    ASSERT_OK(a->createOrder({"NAME", "NAME", "", false, false}));
    ASSERT_OK(a->unlockAll());
    auto b = openTable(path(), true);
    ASSERT_TRUE(b);
    ASSERT_OK(b->setOrder("NAME"));
    // This miss makes b read the index before a changes it. Only then does the later seek show
    // that b notices the change and does not answer from what it read earlier.
    EXPECT_FALSE(*b->seek(Value(QStringLiteral("Neu"))));
    ASSERT_OK(a->append());
    ASSERT_OK(a->fieldPut("NAME", Value(QStringLiteral("Neu"))));
    ASSERT_OK(a->fieldPut("ID", Value(6)));
    ASSERT_OK(a->commit());
    // No reopening and no explicit refresh in between: the commit in a is enough for the next seek
    // in b to find the new key and its record.
    EXPECT_TRUE(*b->seek(Value(QStringLiteral("Neu"))));
    EXPECT_EQ(id(*b), 6);
    expectConsistent(*b);
}

// A file cut short: a read-only open changes nothing; a read-write open
// lowers the count only once a dated copy of the file as it was lies beside it, and notes it.
// A file longer than its header (a killed writer's records) is taken up without a copy.
TEST_F(TableTest, ACountTheFileCannotHoldFallsOnlyWithADatedCopyBesideIt) {
    makeTable(3).reset();
    (void)takeCountRepairs();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    // The lengths are taken from the header itself, low byte first. The casts to unsigned char
    // matter: a byte above 127 would otherwise be negative where char is signed and spoil the sum.
    const int headerLength = static_cast<unsigned char>(whole[8]) | (static_cast<unsigned char>(whole[9]) << 8);
    const int recordLength = static_cast<unsigned char>(whole[10]) | (static_cast<unsigned char>(whole[11]) << 8);
    // Lists the copies by the beginning of their name, "kunden_", which neither the table nor its
    // memo file shares.
    const auto copies = [] { return QDir(testing_env::scratchDir()).entryList({QStringLiteral("kunden_*")}); };

    // Works out to two and a half records: with 56 bytes a record it is 4 * 56 - 3 * 56 / 2 = 140
    // bytes behind the header. The header still claims three.
    ASSERT_TRUE(testing_env::writeFile(path(), whole.left(headerLength + 4 * recordLength - 3 * recordLength / 2)));
    QFile cutFile(path());
    ASSERT_TRUE(cutFile.open(QIODevice::ReadOnly));
    const QByteArray cut = cutFile.readAll();
    cutFile.close();
    // The read-only open comes first, while the damage is still there, since the read-write open
    // below mends it. It must leave neither a copy nor a note behind.
    openTable(path(), true, true).reset();
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(takeCountRepairs().empty());
    {
        std::unique_ptr<Table> t = openTable(path(), true);
        ASSERT_TRUE(t);
        EXPECT_EQ(*t->recCount(), 2u);
    }
    // Taking the notes also empties the list, so each later check sees only what has happened
    // since.
    const std::vector<CountRepair> repairs = takeCountRepairs();
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].headerCount, 3u);
    EXPECT_EQ(repairs[0].recordsInFile, 2u);
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(QFileInfo(repairs[0].copy).fileName(), copies()[0]);
    EXPECT_TRUE(copies()[0].endsWith(QStringLiteral(".dbf")));
    QFile copy(repairs[0].copy);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy equals the damaged file byte for byte, the too high count and the half record
    // included, so it must have been made before the header was changed.
    EXPECT_EQ(copy.readAll(), cut);
    // Mended once, the next open finds nothing to mend.
    openTable(path(), true).reset();
    EXPECT_TRUE(takeCountRepairs().empty());
    EXPECT_EQ(copies().size(), 1);

    // Removes the copy so that the last check of this test can expect none at all.
    ASSERT_TRUE(QFile::remove(repairs[0].copy));
    // The opposite case: four whole records and the end mark 0x1A behind a header that says three.
    // Raising the count loses nothing, so neither a copy nor a note is due.
    ASSERT_TRUE(testing_env::writeFile(
        path(), whole.left(headerLength + 3 * recordLength) + whole.mid(headerLength, recordLength) + '\x1A'));
    {
        std::unique_ptr<Table> t = openTable(path(), true);
        ASSERT_TRUE(t);
        EXPECT_EQ(*t->recCount(), 4u);
    }
    EXPECT_TRUE(takeCountRepairs().empty());
    EXPECT_TRUE(copies().isEmpty());
}

// A memo save that runs into a full disk (here: the process's file-size limit, which cuts the
// write off as a full disk does) is refused, and leaves no blocks behind that no record points
// to: the memo file is as long as before, the record keeps its old memo, and the same save once
// there is room writes the memo right after the blocks in use.
TEST_F(TableTest, AMemoSaveCutOffByAFullDiskLeavesNoBlocksBehind) {
    std::unique_ptr<Table> t = makeTable(2, true);
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(2));
    // The table is shared, so the put below needs the record's lock.
    ASSERT_TRUE(t->lockRecord().valueOr(false));
    const QString fpt = path(QStringLiteral("kunden.fpt"));
    const qint64 before = QFileInfo(fpt).size();
    ASSERT_GT(before, 512);
    const QString big(20000, QChar(u'x'));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, as it would on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Leaves room for 8192 of the roughly 20000 bytes, so the write breaks off in the middle and
    // not at once. Only the soft limit is lowered: an ordinary process could not raise the hard
    // one again afterwards.
    small.rlim_cur = static_cast<rlim_t>(before + 8192);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The put succeeds because the memo is not written until the commit; only there does the limit
    // strike.
    EXPECT_TRUE(t->fieldPut("NOTIZ", Value(big)).ok());
    const Status cutOff = t->commit();
    // Limit and signal are put back before anything is checked, so that the checks and the output
    // of the test are not subject to them.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(cutOff.ok());
    EXPECT_EQ(QFileInfo(fpt).size(), before);
    {
        // A second work area reads what is really in the files, whereas t still holds the unsaved
        // memo.
        std::unique_ptr<Table> other = openTable(path(), true, true);
        ASSERT_TRUE(other);
        ASSERT_OK(other->goTo(2));
        EXPECT_EQ(other->fieldGet("NOTIZ")->textValue(), QStringLiteral("Notiz für 2"));
    }
    // The next save of the same record, with room: the memo follows the blocks in use.
    ASSERT_OK(t->commit());
    ASSERT_OK(t->goTo(2));
    // The work area kept the refused memo, so repeating the commit alone was enough; nothing had
    // to be put again.
    EXPECT_EQ(t->fieldGet("NOTIZ")->textValue(), big);
    const qint64 block = kFptDefaultBlockSize;
    // Both parts are rounded up to whole blocks. The memo with its 8-byte header takes 20008
    // bytes, which is 313 blocks of 64 or 20032 bytes. A larger file would mean that blocks of the
    // failed attempt were left in between.
    EXPECT_EQ(QFileInfo(fpt).size(), (before + block - 1) / block * block + (8 + 20000 + block - 1) / block * block);
}

// A create that a full disk cuts off leaves no file of its making: neither a table without its
// head nor one without its memo file stands under the name, and the next create of it succeeds.
TEST_F(TableTest, ACreateCutOffByAFullDiskLeavesNoFileBehind) {
    // The head has 32 bytes, 32 more for each field, and two closing bytes: 162 for four fields.
    // X1 and X2 are needed for that: with two fields it would be 98 bytes and pass under the first
    // limit of 100.
    const Structure withMemo{{"NAME", 'C', 20, 0}, {"NOTIZ", 'M', 10, 0}, {"X1", 'C', 10, 0}, {"X2", 'C', 10, 0}};
    struct Case {
        const char* what;
        rlim_t room;  // bytes a file may reach
    };
    // The table's head takes 162 bytes, the memo file's 512.
    for (const Case& c : {Case{"the table's head", 100}, Case{"the memo file's head", 300}}) {
        SCOPED_TRACE(c.what);
        const QString dbf = path(QStringLiteral("NEU.DBF"));
        const QString fpt = path(QStringLiteral("NEU.FPT"));
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // With 100 the table's own head is cut off. With 300 it is written whole and the memo file
        // fails at its 512 bytes, so in that case the finished table file has to be taken away
        // again too.
        small.rlim_cur = c.room;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Status cutOff = Table::create(dbf, withMemo);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(cutOff.ok());
        EXPECT_FALSE(QFileInfo::exists(dbf));
        EXPECT_FALSE(QFileInfo::exists(fpt));
        // The same call with the limit lifted: nothing left over from the failed attempt may stand
        // in its way.
        ASSERT_OK(Table::create(dbf, withMemo));
        std::unique_ptr<Table> made = openTable(dbf, true, false);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->fieldCount(), 4);
        ASSERT_OK(made->close());
        // Clears the name, so the second case also begins without files and its checks for absence
        // mean something.
        QFile::remove(dbf);
        QFile::remove(fpt);
    }
}

// A copy that a full disk cuts off leaves no table of its making under the target's name: no
// part of the records stands there as if it were all of them.
TEST_F(TableTest, ACopyCutOffByAFullDiskLeavesNoPartOfItBehind) {
    // The wide field makes a record 211 bytes, so 50 of them need over 10000 bytes, while the memo
    // file stays below 4000 with 512 + 50 * 64 = 3712. The table is therefore what meets the
    // limit, after about 18 records.
    ASSERT_OK(Table::create(path(), {{"NAME", 'C', 200, 0}, {"NOTIZ", 'M', 10, 0}}));
    std::unique_ptr<Table> t = openTable(path());
    ASSERT_TRUE(t);
    for (int i = 1; i <= 50; ++i) {
        ASSERT_OK(t->append());
        ASSERT_OK(t->fieldPut("NAME", Value(QStringLiteral("Satz %1").arg(i))));
        ASSERT_OK(t->fieldPut("NOTIZ", Value(QStringLiteral("Notiz %1").arg(i))));
    }
    ASSERT_OK(t->commit());
    const QString copy = path(QStringLiteral("KOPIE.DBF"));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4000;  // room for the heads and a few records
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The source is already open and is only read, so the limit affects just the files of the
    // copy.
    const Status cutOff = t->copyTo(copy);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(cutOff.ok());
    // The table and its memo file must both be gone. A table cut short would open with fewer
    // records and look like a complete copy.
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("KOPIE.FPT"))));
    // With room, the copy is made whole.
    ASSERT_OK(t->copyTo(copy));
    std::unique_ptr<Table> made = openTable(copy, true, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->recCount().value(), 50u);
}

}  // namespace
}  // namespace platform::xbase
