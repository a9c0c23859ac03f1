/*
 * Exercises the writers' journal in the index file's header from both sides: through CdxFile's
 * calls, and through the raw bytes of the scratch file, which are read back or patched between
 * opens. Files are made by createFile() or makeFile(), and the latter can strip the journal's mark
 * and leave other words behind it. Several tests keep two handles open on one file, since a
 * journal write must reach the disk without a flush and without disturbing another handle's slots.
 * The last test patches the change counter instead, whose lowest bit is what writeCutOff()
 * answers.
 */
#include "platform/xbase/cdx_file.h"

#include "platform/xbase/cdx_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::xbase {
namespace {

using namespace cdx_test;

// Offsets of the file header as other engines and our writers share them.
constexpr int kChangeCounterAt = 8;
// Spelled out here rather than taken from cdx_internal.h, so that moving the journal there makes
// these tests fail.
constexpr int kJournalMarkAt = 640;
constexpr int kMendCountAt = 644;
// The mark and the mend count take four bytes each, 640 + 4 + 4 = 648; slot n is at 648 + 4 * n,
// so slot 3 is at 660.
constexpr int kFirstSlotAt = 648;

// A flushed file of one tag; without the journal's mark when `journal` is false, as another
// engine (or ours before) leaves it: `leftOver` stands in the words after the mark.
void makeFile(const QString& name, bool journal, std::uint32_t leftOver = 0) {
    {
        auto f = createFile(name);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("NAME"), 8), {{"A", 1}}).ok());
        ASSERT_TRUE(f->flush().ok());
    }
    if (journal) return;
    QByteArray b = readAll(scratchFile(name));
    // Without the mark, journalPresent() answers false whatever the following words hold.
    writeLe32(b, kJournalMarkAt, 0);
    // Starts at the mend count, so the count and every slot hold `leftOver`; a reader that skipped
    // the check of the mark would report it.
    for (int at = kMendCountAt; at < kFirstSlotAt + 4 * CdxFile::kWriterSlots; at += 4) writeLe32(b, at, leftOver);
    writeAll(scratchFile(name), b);
}

TEST(CdxJournal, SlotsKeepWhatWasWrittenAndAFileWithoutTheMarkReadsEmpty) {
    const QString name = QStringLiteral("journal.cdx");
    {
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("NAME"), 8), {{"A", 1}}).ok());
        ASSERT_TRUE(f->flush().ok());
        // A new file has the journal from the start; prepareJournal() was not called.
        EXPECT_TRUE(f->hasJournal());
        EXPECT_EQ(*f->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0));
        ASSERT_TRUE(f->setWriterSlot(3, 7 | CdxFile::kAppendedRecord).ok());
        ASSERT_TRUE(f->setWriterSlot(CdxFile::kWriterSlots - 1, CdxFile::kEveryTag).ok());
        // Slots run from 0 to kWriterSlots - 1, so this is the first number past the end.
        EXPECT_FALSE(f->setWriterSlot(CdxFile::kWriterSlots, 1).ok());
        EXPECT_EQ(f->mendCount(), 0u);
        // No flush follows: writeJournal() puts the words straight into the file, where the bytes
        // read next must show them.
        ASSERT_TRUE(f->countMend().ok());
    }
    QByteArray b = readAll(scratchFile(name));
    // Beside the directory's (empty) expressions, which other engines read up to their NULs.
    EXPECT_EQ(b.mid(512, 2), QByteArray(2, '\0'));
    // The mark 0x314A564B is stored low byte first: 4B 56 4A 31, which reads KVJ1.
    EXPECT_EQ(b.mid(640, 4), QByteArray("KVJ1"));
    {
        auto f = openFile(name);
        std::vector<std::uint32_t> want(CdxFile::kWriterSlots, 0);
        want[3] = 7 | CdxFile::kAppendedRecord;
        want.back() = CdxFile::kEveryTag;
        EXPECT_EQ(*f->writerSlots(), want);
        EXPECT_EQ(f->mendCount(), 1u);
        ASSERT_TRUE(f->flush().ok());
    }
    // As another engine (or ours before) wrote it: no mark, whatever the bytes there.
    writeLe32(b.data() + 640, 0);
    writeAll(scratchFile(name), b);
    auto f = openFile(name);
    EXPECT_FALSE(f->hasJournal());
    EXPECT_EQ(*f->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0));
    EXPECT_FALSE(f->setWriterSlot(3, 9).ok());
    ASSERT_TRUE(f->prepareJournal().ok());
    // prepareJournal() writes the whole area from the mark to the end of the header, zero but for
    // the mark, so the old values of slot 3 and the last slot do not come back to life.
    EXPECT_EQ(*f->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0));  // cleared
    ASSERT_TRUE(f->setWriterSlot(3, 9).ok());
    EXPECT_EQ((*f->writerSlots())[3], 9u);
    // Opened while `f` is still open and unflushed, so the 9 can only come from the file itself.
    auto again = openFile(name, true);
    EXPECT_EQ((*again->writerSlots())[3], 9u);
}

// Writers of several processes share the page: each writes only the words of its own slot, so
// that what it read of the others' slots is never put back.
TEST(CdxJournal, AWriterWritesItsOwnSlotAndLeavesTheOthersAsTheyAre) {
    const QString name = QStringLiteral("shared.cdx");
    makeFile(name, true);
    auto a = openFile(name);
    auto b = openFile(name);
    ASSERT_TRUE(a && b);
    // Both have read the page before either writes.
    ASSERT_EQ(*a->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0));
    ASSERT_EQ(*b->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0));
    ASSERT_TRUE(b->setWriterSlot(5, 11).ok());
    // What `a` read of slot 5 is still 0. It writes the four bytes at 660 and nothing else;
    // writing its whole page would wipe the 11 that `b` has just put at 668.
    ASSERT_TRUE(a->setWriterSlot(3, 7 | CdxFile::kAppendedRecord).ok());
    ASSERT_TRUE(b->setWriterSlot(6, CdxFile::kEveryTag).ok());
    EXPECT_EQ((*a->writerSlots())[3], 7 | CdxFile::kAppendedRecord) << "its own write shows at once";
    std::vector<std::uint32_t> want(CdxFile::kWriterSlots, 0);
    want[3] = 7 | CdxFile::kAppendedRecord;
    want[5] = 11;
    want[6] = CdxFile::kEveryTag;
    // A new handle has no earlier copy of the page, so it shows what the two writers left on disk
    // together.
    auto fresh = openFile(name, true);
    EXPECT_EQ(*fresh->writerSlots(), want);
    // Done: the slot goes back to nothing in flight, the others stay.
    ASSERT_TRUE(b->setWriterSlot(5, 0).ok());
    want[5] = 0;
    EXPECT_EQ(*openFile(name, true)->writerSlots(), want);
}

TEST(CdxJournal, ASlotThatIsNotThereIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        bool journal;
        int slot;
        std::uint32_t value;
        bool ok;
    } cases[] = {
        {"before the first slot", true, -1, 5, false},
        {"after the last slot", true, CdxFile::kWriterSlots, 5, false},
        {"far outside", true, 1000, 5, false},
        {"a number without the mark", false, 3, 9, false},
        {"nothing in flight without the mark", false, 3, 0, true},
        {"the last slot", true, CdxFile::kWriterSlots - 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("slots.cdx");
        // For the cases without the mark the words are filled with a non-zero pattern, so that
        // clearing the area or writing a 0 into it would show in the byte comparison below.
        makeFile(name, c.journal, 0x55555555u);
        const QByteArray before = readAll(scratchFile(name));
        {
            auto f = openFile(name);
            ASSERT_TRUE(f);
            const Status st = f->setWriterSlot(c.slot, c.value);
            EXPECT_EQ(st.ok(), c.ok) << st.message().toStdString();
            if (!c.ok) {
                EXPECT_TRUE(st.message().contains(QStringLiteral("keinen Schreiberplatz %1").arg(c.slot)))
                    << st.message().toStdString();
            }
            EXPECT_EQ(f->hasJournal(), c.journal);
        }
        const QByteArray after = readAll(scratchFile(name));
        // A 0 without the mark succeeds but writes nothing, as such a slot reads 0 anyway; it must
        // not create the journal either.
        if (!c.ok || c.value == 0) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(readLe32(after, kFirstSlotAt + 4 * c.slot), c.value);
            // The bytes ahead of the slot include the change counter at 8, the mark and the mend
            // count: a slot write moves none of them.
            EXPECT_EQ(after.left(kFirstSlotAt + 4 * c.slot), before.left(kFirstSlotAt + 4 * c.slot));
        }
    }
}

TEST(CdxJournal, AFileOpenedForReadingIsNotWritten) {
    struct Case {
        const char* what;
        bool journal;
        std::function<Status(CdxFile&)> write;
    } cases[] = {
        {"mark", false, [](CdxFile& f) { return f.prepareJournal(); }},
        {"slot", true, [](CdxFile& f) { return f.setWriterSlot(2, 4); }},
        {"mend", true, [](CdxFile& f) { return f.countMend(); }},
        {"mend without the mark", false, [](CdxFile& f) { return f.countMend(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("lesen.cdx");
        makeFile(name, c.journal);
        const QByteArray before = readAll(scratchFile(name));
        {
            auto f = openFile(name, true);
            ASSERT_TRUE(f);
            // The refusal comes from writeJournal(), which each of these calls reaches;
            // countMend() without the mark already gets it inside prepareJournal().
            const Status st = c.write(*f);
            EXPECT_FALSE(st.ok());
            EXPECT_TRUE(st.message().contains(QStringLiteral("nur zum Lesen geöffnet"))) << st.message().toStdString();
        }
        EXPECT_EQ(readAll(scratchFile(name)), before);
    }
}

// Whatever another engine left after the place of the mark is no count and no slot.
TEST(CdxJournal, AMendCountedInAFileWithoutTheJournalGivesItTheJournal) {
    const QString name = QStringLiteral("mends.cdx");
    makeFile(name, false, 77);
    {
        auto f = openFile(name);
        EXPECT_EQ(f->mendCount(), 0u);
        EXPECT_EQ(*f->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0));
        // The area is cleared before the count is read, so the result is 0 + 1 = 1 and not 77 + 1
        // = 78.
        ASSERT_TRUE(f->countMend().ok());
        EXPECT_TRUE(f->hasJournal());
        EXPECT_EQ(f->mendCount(), 1u);
        EXPECT_EQ(*f->writerSlots(), std::vector<std::uint32_t>(CdxFile::kWriterSlots, 0)) << "the slots were cleared";
    }
    const QByteArray b = readAll(scratchFile(name));
    EXPECT_EQ(b.mid(kJournalMarkAt, 4), QByteArray("KVJ1"));
    EXPECT_EQ(readLe32(b, kMendCountAt), 1u);
    auto f = openFile(name);
    EXPECT_EQ(f->mendCount(), 1u);
    ASSERT_TRUE(f->countMend().ok());
    // This time the mark was found, so nothing was cleared and the count went from 1 to 2.
    EXPECT_EQ(openFile(name, true)->mendCount(), 2u);
}

// The counter is odd while a change of several writes is under way, and the flush that ends it
// makes it even. Just the lowest bit counts, not the size: 0xFFFFFFFE is even and finished,
// 0xFFFFFFFF odd and cut off.
TEST(CdxJournal, AnOddChangeCounterTellsThatTheLastWriterStoppedHalfway) {
    struct Case {
        std::uint32_t counter;
        bool cutOff;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {0xFFFFFFFEu, false}, {0xFFFFFFFFu, true}};
    const QString name = QStringLiteral("zaehler.cdx");
    makeFile(name, true);
    {
        auto f = openFile(name);
        EXPECT_FALSE(f->writeCutOff()) << "a flushed file";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        QByteArray b = readAll(scratchFile(name));
        writeLe32(b, kChangeCounterAt, c.counter);
        writeAll(scratchFile(name), b);
        // An odd counter must not keep the file from being opened, or nobody could ask
        // writeCutOff() about it.
        auto f = openFile(name, true);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->writeCutOff(), c.cutOff);
    }
}

}  // namespace
}  // namespace platform::xbase
