/*
 * Checks the compound index from three sides: the raw bytes it puts on disk, the entries its
 * cursors deliver, and its answers to damaged or concurrently changed files. A typical test builds
 * tags in a scratch file, flushes or destroys the object so that the bytes reach the disk, then
 * reads them raw or through a second object. Expected orders come from a plain sort or a multimap
 * kept in step with the index, and the consistency checker looks at the page structure besides.
 * Random input comes from generators with fixed seeds, so a failing case can be run again.
 */
#include "platform/xbase/cdx_file.h"

#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/cdx_test_util.h"
#include "platform/xbase/index_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace platform::xbase {
namespace {

using namespace cdx_test;

// Draws 1 to maxLen letters from capitals, the blank and three bytes above 0x7F. The blank matters
// because keys are padded with blanks: a word that ends in one gives the same key as the word
// without it. The high bytes make a signed comparison of key bytes show up as a wrong order.
QByteArray randomWord(std::mt19937& rng, int maxLen) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ \xC4\xD6\xDC";
    // sizeof counts the closing NUL, so the last index drawn is sizeof - 2: 30 letters give a size
    // of 31 and indexes 0 to 29.
    std::uniform_int_distribution<int> len(1, maxLen), pick(0, int(sizeof(letters)) - 2);
    QByteArray w;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) w.append(letters[pick(rng)]);
    return w;
}

// ----------------------------------------------------------------------------------------------
// Layout on disk

TEST(CdxLayout, HeaderDirectoryAndLeafFieldsAreTheDocumentedOnes) {
    // The bytes are decoded here by hand, without the library's own page reader, so that an error
    // made alike in writing and reading cannot cancel itself out. The file object lives in an
    // inner block and is gone before the file is read.
    const QString name = QStringLiteral("layout.cdx");
    {
        auto f = createFile(name);
        CdxTagSpec tagDef = charTag(QStringLiteral("kunde"), 20, /*unique=*/true);
        tagDef.forExpression = QStringLiteral("!DELETED()");
        // The keys go in unsorted; the leaf decoded at the end of the test must hold them as ABEL,
        // ABELS, MEIER.
        ASSERT_TRUE(f->addTag(tagDef, {{"MEIER", 2}, {"ABEL", 1}, {"ABELS", 3}}).ok());
        CdxTagSpec num;
        num.name = QStringLiteral("BETRAG");
        num.keyExpression = QStringLiteral("BETRAG");
        num.keyType = IndexKeyType::Numeric;
        // No key length is set for this numeric tag; the header check below expects the 8 that
        // belongs to its type.
        num.descending = true;
        ASSERT_TRUE(f->addTag(num, {{numericKey(1.0), 1}}).ok());
        ASSERT_TRUE(f->flush().ok());
    }
    const QByteArray b = readAll(scratchFile(name));
    ASSERT_EQ(b.size() % 512, 0);
    // File header = tag directory header.
    const std::uint32_t dirRoot = readLe32(b, 0);
    EXPECT_EQ(readLe32(b, 4), 0xFFFFFFFFu);              // no free pages
    EXPECT_EQ(readLe16(b, 12), 10);                      // tag names
    // 0xE0 is 0x80 | 0x40 | 0x20, the three options named behind the line in one byte. An ordinary
    // tag header further down has 0x60, the same without the directory bit.
    EXPECT_EQ(static_cast<unsigned char>(b[14]), 0xE0);  // compact, compound, tag directory
    EXPECT_EQ(static_cast<unsigned char>(b[15]), 0x01);  // signature
    // Expression lengths count the closing NUL, so an empty expression has length 1, not 0.
    EXPECT_EQ(readLe16(b, 0x1FE), 1);                    // empty key expression ...
    EXPECT_EQ(readLe16(b, 0x1FA), 1);                    // ... and FOR expression
    EXPECT_EQ(readLe16(b, 0x1F8), 1);                    // the FOR expression after the key's NUL
    EXPECT_EQ(dirRoot % 512, 0u);
    // The directory root is a leaf and root (attribute 3) with two tag names in name order.
    ASSERT_LT(dirRoot + 512, std::uint32_t(b.size()) + 1);
    EXPECT_EQ(readLe16(b, dirRoot), 3);
    ASSERT_EQ(readLe16(b, dirRoot + 2), 2);
    EXPECT_EQ(readLe32(b, dirRoot + 4), 0xFFFFFFFFu);
    EXPECT_EQ(readLe32(b, dirRoot + 8), 0xFFFFFFFFu);
    // The leaf says itself how its entries are packed: byte 23 is the size of one entry, bytes 20
    // to 22 are the bits for record number, duplicate count and trailing count. These widths may
    // differ from leaf to leaf, so they are read before any entry is decoded, and the masks at 14,
    // 18 and 19 must agree with them.
    const int bytes = static_cast<unsigned char>(b[dirRoot + 23]);
    const int recBits = static_cast<unsigned char>(b[dirRoot + 20]);
    const int dupBits = static_cast<unsigned char>(b[dirRoot + 21]);
    const int trailBits = static_cast<unsigned char>(b[dirRoot + 22]);
    EXPECT_EQ(recBits + dupBits + trailBits, bytes * 8);
    EXPECT_EQ(readLe32(b, dirRoot + 14), (1u << recBits) - 1);
    EXPECT_EQ(static_cast<unsigned char>(b[dirRoot + 18]), (1u << dupBits) - 1);
    EXPECT_EQ(static_cast<unsigned char>(b[dirRoot + 19]), (1u << trailBits) - 1);
    // Decode both directory entries by hand: keys are stored from the end of the page backwards.
    std::vector<std::pair<QByteArray, std::uint32_t>> dir;
    // keyPos is the start of the key bytes stored last, relative to the page. It begins just
    // behind the page and moves down with each entry, while the packed entries grow upwards from
    // byte 24.
    int keyPos = 512;
    QByteArray prev;
    int used = 0;
    for (int i = 0; i < 2; ++i) {
        std::uint64_t v = 0;
        // An entry is a little-endian number, so its highest byte is taken first. From the low end
        // it holds the record number, then the count of bytes shared with the key before, then the
        // count of trailing blanks.
        for (int j = bytes - 1; j >= 0; --j) v = (v << 8) | static_cast<unsigned char>(b[dirRoot + 24 + i * bytes + j]);
        const std::uint32_t rec = std::uint32_t(v & ((1ull << recBits) - 1));
        const int dup = int((v >> recBits) & ((1u << dupBits) - 1));
        const int trail = int((v >> (recBits + dupBits)) & ((1u << trailBits) - 1));
        // Only bytes that are neither shared nor trailing are stored. BETRAG has 4 trailing blanks
        // and shares nothing, so 6 bytes lie at 506; KUNDE has 5 blanks and its 5 bytes lie at
        // 501.
        const int stored = 10 - dup - trail;
        keyPos -= stored;
        used += bytes + stored;
        // The key is put together from the start of the previous key, the stored bytes and the
        // blanks, so entries can be decoded only in order from the first one on.
        QByteArray key = prev.left(dup) + b.mid(dirRoot + keyPos, stored) + QByteArray(trail, ' ');
        dir.push_back({key, rec});
        prev = key;
    }
    // 488 is the 512-byte page less its 24-byte leaf header. Two entries and the 6 + 5 stored key
    // bytes come off it, which leaves 488 - 11 - 2 * bytes.
    EXPECT_EQ(readLe16(b, dirRoot + 12), 488 - used);  // free space
    EXPECT_EQ(dir[0].first, QByteArray("BETRAG    "));
    // The tag was given as "kunde"; the directory holds its name in upper case.
    EXPECT_EQ(dir[1].first, QByteArray("KUNDE     "));
    // Tag headers: key length, options, order, expression pool.
    const std::uint32_t kunde = dir[1].second, betrag = dir[0].second;
    EXPECT_EQ(readLe16(b, kunde + 12), 20);
    // The unique flag adds 0x01 and the FOR expression adds 0x08 to the 0x60 of a plain tag. The
    // descending tag below shows no option bit for its direction: that is the word at 502.
    EXPECT_EQ(static_cast<unsigned char>(b[kunde + 14]), 0x60 | 0x01 | 0x08);
    EXPECT_EQ(readLe16(b, kunde + 502), 0);
    // The lengths are 13 for "UPPER(kunde)" and 11 for "!DELETED()", each with its NUL. The FOR
    // expression therefore starts at 13 in the pool, which itself begins 512 bytes into the tag
    // header.
    EXPECT_EQ(readLe16(b, kunde + 510), QByteArray("UPPER(kunde)").size() + 1);
    EXPECT_EQ(readLe16(b, kunde + 506), QByteArray("!DELETED()").size() + 1);
    EXPECT_EQ(readLe16(b, kunde + 504), readLe16(b, kunde + 510));  // where the FOR expression starts
    EXPECT_EQ(readLe16(b, kunde + 508), 0);                         // where the key expression starts
    EXPECT_EQ(QByteArray(b.constData() + kunde + 512), QByteArray("UPPER(kunde)"));
    EXPECT_EQ(QByteArray(b.constData() + kunde + 512 + readLe16(b, kunde + 510)), QByteArray("!DELETED()"));
    EXPECT_EQ(readLe16(b, betrag + 12), 8);
    EXPECT_EQ(static_cast<unsigned char>(b[betrag + 14]), 0x60);
    EXPECT_EQ(readLe16(b, betrag + 502), 1);
    EXPECT_EQ(readLe16(b, betrag + 504), QByteArray("BETRAG").size() + 1);
    // The KUNDE root: a leaf with ABEL (1), ABELS (3), MEIER (2); ABELS shares 4 bytes with ABEL.
    const std::uint32_t root = readLe32(b, kunde);
    EXPECT_EQ(readLe16(b, root), 3);
    EXPECT_EQ(readLe16(b, root + 2), 3);
    const int kb = static_cast<unsigned char>(b[root + 23]);
    const int rb = static_cast<unsigned char>(b[root + 20]);
    const int db = static_cast<unsigned char>(b[root + 21]);
    std::uint64_t second = 0;
    // The second entry starts kb bytes after the first, which stands at 24. It is the one for
    // ABELS, chosen because it has shared, stored and trailing bytes at once.
    for (int j = kb - 1; j >= 0; --j) second = (second << 8) | static_cast<unsigned char>(b[root + 24 + kb + j]);
    EXPECT_EQ(second & ((1ull << rb) - 1), 3u);
    EXPECT_EQ(int((second >> rb) & ((1u << db) - 1)), 4);  // duplicate bytes
    // The trailing count fills the topmost bits, so the shift alone isolates it. With 4 shared and
    // 15 trailing bytes of 20, one byte is left to store, the "S" looked for below.
    EXPECT_EQ(int(second >> (rb + db)), 15);               // trailing blanks of "ABELS" in 20
    // Stored key bytes: "ABEL" then "S" then "MEIER", from the page end backwards.
    EXPECT_EQ(b.mid(root + 512 - 4, 4), QByteArray("ABEL"));
    EXPECT_EQ(b.mid(root + 512 - 5, 1), QByteArray("S"));
    EXPECT_EQ(b.mid(root + 512 - 10, 5), QByteArray("MEIER"));
}

// Looks at the pages above the leaves: unlike the leaf fields, the record number and child offset
// in an interior entry are big-endian, and the key is stored in full without compression.
TEST(CdxLayout, InteriorEntriesHoldBigEndianRecordAndChild) {
    const QString name = QStringLiteral("interior.cdx");
    std::vector<CdxKeyEntry> keys;
    // All 2000 keys have exactly six digits, 100001 to 102000, so byte order is number order and
    // no padding enters the picture. They are far too many for one leaf, which forces an interior
    // root.
    for (std::uint32_t i = 1; i <= 2000; ++i) keys.push_back({QByteArray::number(100000 + i), i});
    {
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("NR"), 6), keys).ok());
        ASSERT_TRUE(f->flush().ok());
    }
    const QByteArray b = readAll(scratchFile(name));
    auto f = openFile(name, true);
    auto tags = f->tags();
    ASSERT_EQ(tags.size(), 1);
    // Find the tag header through the directory (single leaf, single entry).
    const std::uint32_t dirRoot = readLe32(b, 0);
    const int bytes = static_cast<unsigned char>(b[dirRoot + 23]);
    const int recBits = static_cast<unsigned char>(b[dirRoot + 20]);
    std::uint64_t v = 0;
    for (int j = bytes - 1; j >= 0; --j) v = (v << 8) | static_cast<unsigned char>(b[dirRoot + 24 + j]);
    const std::uint32_t header = std::uint32_t(v & ((1ull << recBits) - 1));
    const std::uint32_t root = readLe32(b, header);
    EXPECT_EQ(readLe16(b, root), 1);  // interior root
    const int count = readLe16(b, root + 2);
    ASSERT_GE(count, 2);
    // The last interior entry carries the greatest key and its record number.
    const qsizetype last = root + 12 + (count - 1) * (6 + 8);
    EXPECT_EQ(b.mid(last, 6), QByteArray("102000"));
    EXPECT_EQ(readBe32(b, last + 6), 2000u);
    const std::uint32_t child = readBe32(b, last + 10);
    EXPECT_EQ(child % 512, 0u);
    // Attribute 2 is the leaf bit alone. A leaf that is also the root has 3, as in the test
    // before.
    EXPECT_EQ(readLe16(b, child), 2);                // a leaf
    EXPECT_EQ(readLe32(b, child + 8), 0xFFFFFFFFu);  // rightmost
}

// ----------------------------------------------------------------------------------------------
// Building and searching

TEST(CdxFile, SmallTagKeepsKeyAndRecordOrderAndSurvivesReopen) {
    // Five short keys cover the ordering rules: an empty key becomes all blanks and comes first,
    // the byte 0xD6 sorts after the ASCII letters, and the two MEIER entries follow their record
    // numbers 1 and 4 although 4 was given first.
    const QString name = QStringLiteral("small.cdx");
    {
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("NAME"), 8),
                              {{"MEIER", 4}, {"ABEL", 2}, {"MEIER", 1}, {"", 5}, {"\xD6ZAL", 3}})
                        .ok());
        ASSERT_TRUE(f->flush().ok());
    }
    auto f = openFile(name);
    const auto forward = scan(*f, QStringLiteral("name"));
    const std::vector<std::pair<QByteArray, std::uint32_t>> want = {
        {"        ", 5}, {"ABEL    ", 2}, {"MEIER   ", 1}, {"MEIER   ", 4}, {"\xD6ZAL    ", 3}};
    ASSERT_EQ(forward.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(forward[i].key, want[i].first);
        EXPECT_EQ(forward[i].recordNumber, want[i].second);
    }
    // The same tag read from its end: record 3 (0xD6) must now come first and record 5 (all
    // blanks) last.
    const auto backward = scan(*f, QStringLiteral("NAME"), true);
    ASSERT_EQ(backward.size(), want.size());
    EXPECT_EQ(backward.front().recordNumber, 3u);
    EXPECT_EQ(backward.back().recordNumber, 5u);
    expectConsistent(*f);
}

// Thirty thousand random words of up to 30 bytes fill at least three levels, so building and
// searching have to pass through interior pages that point to other interior pages.
TEST(CdxFile, LargeTagHasSeveralLevelsAndEveryKeyIsFound) {
    std::mt19937 rng(7);
    std::vector<CdxKeyEntry> keys;
    for (std::uint32_t r = 1; r <= 30000; ++r) keys.push_back({randomWord(rng, 30), r});
    auto f = createFile(QStringLiteral("large.cdx"));
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("WORT"), 30), keys).ok());
    auto summary = checkCdxFile(*f);
    ASSERT_TRUE(summary.ok()) << summary.message().toStdString();
    ASSERT_EQ(summary->tags.size(), 1);
    EXPECT_EQ(summary->tags[0].entries, 30000u);
    EXPECT_GE(summary->tags[0].depth, 3);
    auto cr = f->cursor(QStringLiteral("WORT"));
    ASSERT_TRUE(cr.ok());
    CdxCursor c = std::move(cr).value();
    // A step of 97 probes 310 of the 30000 entries, spread over the whole range of the input,
    // without a search for each one.
    for (std::size_t i = 0; i < keys.size(); i += 97) {
        // seekEntry() gets the key padded to the tag's 30 bytes, while seek() gets the bare word
        // and matches it as a prefix. The entry seek() finds may thus belong to a longer word,
        // which is why only the beginning of its key is compared.
        auto found = c.seekEntry(characterKey(keys[i].key, 30), keys[i].recordNumber);
        ASSERT_TRUE(found.ok() && *found) << i;
        auto hit = c.seek(keys[i].key);
        ASSERT_TRUE(hit.ok() && *hit);
        EXPECT_TRUE(c.key().startsWith(keys[i].key));
    }
    // The callback hands the checker each record with its key, as a table would deliver them, so
    // that the tag is compared with its source and not just with itself.
    auto check = checkCdxTag(*f, QStringLiteral("WORT"), [&](const CdxRecordSink& yield) {
        for (const auto& k : keys) yield(k.recordNumber, k.key);
    });
    EXPECT_TRUE(check.ok()) << check.message().toStdString();
}

// A walk decodes each leaf it steps onto into the entries of the leaf it left, and a seek's
// leaf that pushes another out of the decoded-page cache takes over that one's entries: keys of
// another length or still held by a caller must come out as the page has them all the same.
// Two tags of 10- and 20-byte keys give more leaves than the cache holds.
TEST(CdxFile, WalksAndSeeksOverMoreLeavesThanTheCacheHoldsGiveEveryEntry) {
    std::mt19937 rng(11);
    std::vector<CdxKeyEntry> ids, names;
    for (std::uint32_t r = 1; r <= 60000; ++r) {
        // Numbers below 100000000 have at most eight digits and are filled with zeros to ten, so
        // the two tags differ in key length and in how much neighbouring keys share.
        ids.push_back({QByteArray::number(rng() % 100000000u).rightJustified(10, '0'), r});
        names.push_back({characterKey(randomWord(rng, 20), 20), r});
    }
    auto f = createFile(QStringLiteral("walks.cdx"));
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("ID"), 10), ids).ok());
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("NAME"), 20), names).ok());
    auto summary = checkCdxFile(*f);
    ASSERT_TRUE(summary.ok()) << summary.message().toStdString();
    EXPECT_GT(summary->tags[0].pages + summary->tags[1].pages, 2048u);  // what the cache holds
    auto inOrder = [](std::vector<CdxKeyEntry> v) {
        // Equal keys are ordered by record number. Without that second criterion the random words,
        // many of which occur more than once, would leave the expected order undefined.
        std::sort(v.begin(), v.end(), [](const CdxKeyEntry& a, const CdxKeyEntry& b) {
            return compareKeys(a.key, b.key) != 0 ? compareKeys(a.key, b.key) < 0 : a.recordNumber < b.recordNumber;
        });
        return v;
    };
    const std::vector<CdxKeyEntry> idOrder = inOrder(ids), nameOrder = inOrder(names);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);  // the second after seeks have filled the cache
        CdxCursor byId = std::move(f->cursor(QStringLiteral("ID"))).value();
        CdxCursor byName = std::move(f->cursor(QStringLiteral("NAME"))).value();
        CdxCursor back = std::move(f->cursor(QStringLiteral("NAME"))).value();
        std::vector<QByteArray> held;  // keeps every key of one walk, shared with its pages
        // Three walks advance in turn, two forwards on different tags and one backwards on the tag
        // another is reading, so each step of one falls between steps of the others.
        Result<bool> a = byId.first(), b = byName.first(), c = back.last();
        for (std::size_t i = 0; i < idOrder.size(); ++i) {
            ASSERT_TRUE(a.ok() && *a && b.ok() && *b && c.ok() && *c) << i;
            held.push_back(byId.key());
            ASSERT_EQ(byId.recordNumber(), idOrder[i].recordNumber) << i;
            ASSERT_EQ(byName.key(), nameOrder[i].key) << i;
            ASSERT_EQ(byName.recordNumber(), nameOrder[i].recordNumber) << i;
            ASSERT_EQ(back.key(), nameOrder[nameOrder.size() - 1 - i].key) << i;
            a = byId.next();
            b = byName.next();
            c = back.prev();
        }
        EXPECT_TRUE(a.ok() && !*a && b.ok() && !*b && c.ok() && !*c);
        // The keys held during the walk are compared only after it has ended. A leaf buffer that
        // was reused while a held key still shared it would show here as a changed key.
        for (std::size_t i = 0; i < idOrder.size(); ++i) ASSERT_EQ(held[i], idOrder[i].key) << i;
        // Seeks all over both tags, each followed by a step, decode far more leaves than the
        // cache keeps.
        for (std::size_t i = round; i < nameOrder.size(); i += 7) {
            const std::vector<CdxKeyEntry>& order = i % 2 ? nameOrder : idOrder;
            CdxCursor& cur = i % 2 ? byName : byId;
            ASSERT_TRUE(*cur.seekEntry(order[i].key, order[i].recordNumber)) << i;
            // The last entry has no follower to compare with, so the step is left out for it.
            if (i + 1 == order.size()) continue;
            ASSERT_TRUE(*cur.next()) << i;
            ASSERT_EQ(cur.key(), order[i + 1].key) << i;
            ASSERT_EQ(cur.recordNumber(), order[i + 1].recordNumber) << i;
        }
    }
}

// One seek and its expected outcome. found and recno are separate because a soft seek can answer
// false and still stand on an entry.
struct SeekCase {
    const char* sought;
    bool soft;
    bool found;
    std::uint32_t recno;  // where the cursor stands, 0 = at the end
};

TEST(CdxFile, SeekFollowsThePrefixAndSoftSeekRules) {
    auto f = createFile(QStringLiteral("seek.cdx"));
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("N"), 6),
                          {{"ABC", 1}, {"ABCD", 2}, {"ABD", 3}, {"B", 4}, {"B", 5}, {"XYZ", 6}})
                    .ok());
    // Both B entries match "B", and the lower record, 4, must be hit. "ABE" has no match: a plain
    // seek ends nowhere, a soft one stands on the next greater key, B with record 4. "ZZ" has
    // nothing after it, so even the soft seek is at the end. An empty key is a prefix of each key
    // and finds record 1, and eight letters cannot equal or begin a six-byte key.
    const SeekCase cases[] = {
        {"ABC", false, true, 1},  {"ABCD", false, true, 2}, {"ABC   ", false, true, 1}, {"AB", false, true, 1},
        {"ABE", false, false, 0}, {"ABE", true, false, 4},  {"B", false, true, 4},      {"C", true, false, 6},
        {"ZZ", true, false, 0},   {"", false, true, 1},     {"A", true, true, 1},       {"ABCDEFGH", false, false, 0},
        {"0", true, false, 1},
    };
    auto cr = f->cursor(QStringLiteral("N"));
    ASSERT_TRUE(cr.ok());
    CdxCursor c = std::move(cr).value();
    for (const auto& sc : cases) {
        auto r = c.seek(sc.sought, sc.soft);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, sc.found) << sc.sought;
        EXPECT_EQ(c.recordNumber(), sc.recno) << sc.sought;
        // Being at an entry and having a record number must go together: the number is 0 exactly
        // when the cursor stands nowhere.
        EXPECT_EQ(c.atEntry(), sc.recno != 0) << sc.sought;
    }
}

// The entries lie ascending on disk, so each cursor movement on this tag is mirrored. Seeking must
// land on the first match in reading order, which lies at the far end of a run of equal keys as
// stored.
TEST(CdxFile, DescendingTagRunsBackwardsAndSeeksTheFirstInItsOrder) {
    CdxTagSpec tagDef;
    tagDef.name = QStringLiteral("BETRAG");
    tagDef.keyExpression = QStringLiteral("BETRAG");
    tagDef.keyType = IndexKeyType::Numeric;
    tagDef.descending = true;
    auto f = createFile(QStringLiteral("desc.cdx"));
    ASSERT_TRUE(
        f->addTag(
             tagDef,
             {{numericKey(5), 1}, {numericKey(-2.5), 2}, {numericKey(10), 3}, {numericKey(5), 4}, {numericKey(0), 5}})
            .ok());
    const auto order = scan(*f, QStringLiteral("BETRAG"));
    std::vector<double> values;
    for (const auto& e : order) values.push_back(numericFromKey(e.key));
    EXPECT_EQ(values, (std::vector<double>{10, 5, 5, 0, -2.5}));
    auto cr = f->cursor(QStringLiteral("BETRAG"));
    ASSERT_TRUE(cr.ok());
    CdxCursor c = std::move(cr).value();
    auto r = c.seek(numericKey(5));
    ASSERT_TRUE(r.ok() && *r);
    // Which of the records 1 and 4 comes first is not laid down here. What counts is that seek()
    // stopped at the beginning of the run: one step gives the other 5, the second step gives 0.
    const std::uint32_t firstFive = c.recordNumber();
    ASSERT_TRUE(c.next().ok());
    EXPECT_EQ(numericFromKey(c.key()), 5);
    EXPECT_NE(c.recordNumber(), firstFive);
    ASSERT_TRUE(c.next().ok());
    EXPECT_EQ(numericFromKey(c.key()), 0);
    // Soft seek for 7 stands on the next key in descending order: 5.
    r = c.seek(numericKey(7), true);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
    ASSERT_TRUE(c.atEntry());
    EXPECT_EQ(numericFromKey(c.key()), 5);
    // Nothing in the tag is as small as -100, and in descending order whatever followed it would
    // have to be smaller still, so the soft seek ends without an entry.
    r = c.seek(numericKey(-100), true);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(c.atEntry());
    expectConsistent(*f);
}

// Shows the two ways a unique tag picks its record. A build from a list keeps the lowest record of
// each key, so B keeps 3 although 7 stood before it; a single insert never displaces what is
// there, so A with record 1 is refused although 5 is higher.
TEST(CdxFile, UniqueTagKeepsTheFirstRecordOfAKey) {
    auto f = createFile(QStringLiteral("unique.cdx"));
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("ID"), 4, true), {{"B", 7}, {"A", 5}, {"B", 3}, {"A", 9}}).ok());
    auto order = scan(*f, QStringLiteral("ID"));
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].recordNumber, 5u);
    EXPECT_EQ(order[1].recordNumber, 3u);
    auto ins = f->insertKey(QStringLiteral("ID"), "A", 1);
    ASSERT_TRUE(ins.ok());
    EXPECT_FALSE(*ins);
    ins = f->insertKey(QStringLiteral("ID"), "C", 8);
    ASSERT_TRUE(ins.ok());
    EXPECT_TRUE(*ins);
    // Once its holder is removed the key is free again, and record 9, dropped in the build, can
    // now take A. With B and C that makes three entries.
    auto rem = f->removeKey(QStringLiteral("ID"), "A", 5);
    ASSERT_TRUE(rem.ok() && *rem);
    ins = f->insertKey(QStringLiteral("ID"), "A", 9);
    ASSERT_TRUE(ins.ok() && *ins);
    order = scan(*f, QStringLiteral("ID"));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].recordNumber, 9u);
    expectConsistent(*f);
}

// Bulk builds sort small inputs by a radix sort of eight-bit digits, large inputs by buckets of the first key bits in
// which the keys differ (inputs whose first eight bytes are all alike by a radix pass and merges) and write the leaves
// straight to the end of a file without free pages, or page by page where freed pages are taken again. Every shape of
// input must come out in (key, record) order with the duplicates a unique tag drops, the same as a plain sort of the
// input, whichever way it went.
struct BulkCase {
    const char* name;
    int keyLength;
    bool unique;
    bool recordOrder;  // input in ascending record numbers, as a table delivers it
    int alphabet;      // letters per key position: few letters, many duplicates
    int maxLen;        // keys shorter than keyLength are padded
    // Large inputs are sorted in slices on several threads.
    std::uint32_t records = 5000;
    bool twice = false;         // some entries given twice (same key and record)
    const char* prefix = "";    // the same first bytes of every key
    unsigned char first = 'A';  // the first letter (above 0x7F: letters outside ASCII)
};

class CdxBulkBuild : public ::testing::TestWithParam<BulkCase> {};

// Builds the same tag in three ways and compares each with a model made by std::sort: from a list
// into a new file, from a key block into another new file, and from a list into a file with free
// pages. The first two must give identical files; the third need only give identical entries,
// since its pages lie elsewhere.
TEST_P(CdxBulkBuild, OrderAndDuplicatesMatchAPlainSort) {
    const BulkCase c = GetParam();
    std::mt19937 rng(11);
    std::vector<CdxKeyEntry> keys;
    for (std::uint32_t r = 1; r <= c.records; ++r) {
        // The random part comes on top of the prefix, so the prefix length plus maxLen must not
        // exceed keyLength, or the tag would refuse the key. The case with eight fixed bytes and
        // up to four letters just fills its 12.
        QByteArray k(c.prefix);
        const int len = 1 + int(rng() % std::uint32_t(c.maxLen));
        // Letters run from first upwards without a gap: first 0xC0 with an alphabet of 60 gives
        // the bytes 0xC0 to 0xFB, all above ASCII.
        for (int i = 0; i < len; ++i) k.append(char(c.first + rng() % std::uint32_t(c.alphabet)));
        keys.push_back({k, r});
    }
    // Every seventh entry is given a second time with the same record number, which is a true
    // duplicate and not just an equal key. The index must hold it once even where the tag is not
    // unique.
    if (c.twice)
        for (std::size_t i = 0; i < c.records; i += 7) keys.push_back(keys[i]);
    if (!c.recordOrder) std::shuffle(keys.begin(), keys.end(), rng);
    // The model: padded keys, sorted by (key, record), a unique tag keeping the lowest record.
    std::vector<std::pair<QByteArray, std::uint32_t>> model;
    // Padding comes before sorting, because the tag compares padded keys.
    for (const auto& k : keys) model.push_back({characterKey(k.key, c.keyLength), k.recordNumber});
    // Pairs compare by key and then by record, the order of the tag. After that exact duplicates
    // are neighbours, and the first entry of each key has its lowest record, which is the one
    // std::unique keeps for a unique tag.
    std::sort(model.begin(), model.end());
    model.erase(std::unique(model.begin(), model.end()), model.end());
    if (c.unique)
        model.erase(
            std::unique(model.begin(), model.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            model.end());
    const CdxTagSpec keyTag = charTag(QStringLiteral("K"), c.keyLength, c.unique);
    auto expectModel = [&](CdxFile& f, const char* way) {
        SCOPED_TRACE(way);
        // The walk through a cursor covers order and content; the checker afterwards covers what a
        // walk would not show, such as the structure of the pages.
        const auto got = scan(f, QStringLiteral("K"));
        ASSERT_EQ(got.size(), model.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].key, model[i].first) << i;
            ASSERT_EQ(got[i].recordNumber, model[i].second) << i;
        }
        expectConsistent(f);
    };
    // Entries one by one, into a new file: the leaves go to its end in one piece.
    const QString entriesName = QStringLiteral("bulk_%1.cdx").arg(QLatin1String(c.name));
    auto f = createFile(entriesName);
    ASSERT_TRUE(f->addTag(keyTag, keys).ok());
    expectModel(*f, "entries");
    ASSERT_TRUE(f->flush().ok());
    // The same keys in one block: the same file, byte for byte.
    CdxKeyBlock block;
    block.keyLength = c.keyLength;
    for (const auto& k : keys) ASSERT_TRUE(block.append(keyTag, k.key, k.recordNumber).ok());
    const QString blockName = QStringLiteral("bulk_%1_block.cdx").arg(QLatin1String(c.name));
    auto b = createFile(blockName);
    ASSERT_TRUE(b->addTagFromBlock(keyTag, std::move(block)).ok());
    ASSERT_TRUE(b->flush().ok());
    // The comparison stands inside EXPECT_TRUE so that a difference between two large files is
    // reported without printing their contents.
    EXPECT_TRUE(readAll(scratchFile(blockName)) == readAll(scratchFile(entriesName)));
    // Into a file whose free list holds the pages of a tag removed before: page by page.
    const QString reusedName = QStringLiteral("bulk_%1_reused.cdx").arg(QLatin1String(c.name));
    auto u = createFile(reusedName);
    std::vector<CdxKeyEntry> old;
    // The removed tag has to leave enough pages behind. Its 4000 entries take many leaves, and the
    // check below insists on more than four free pages before the build that is to reuse them.
    for (std::uint32_t r = 1; r <= 4000; ++r) old.push_back({QByteArray::number(r), r});
    ASSERT_TRUE(u->addTag(charTag(QStringLiteral("OLD"), 6), old).ok());
    ASSERT_TRUE(u->removeTag(QStringLiteral("OLD")).ok());
    auto before = checkCdxFile(*u);
    ASSERT_TRUE(before.ok()) << before.message().toStdString();
    ASSERT_GT(before->freePages, 4u);
    ASSERT_TRUE(u->addTag(keyTag, keys).ok());
    expectModel(*u, "reused pages");
    auto after = checkCdxFile(*u);
    ASSERT_TRUE(after.ok()) << after.message().toStdString();
    // Fewer free pages than before proves that the build really drew on the free list; the right
    // entries alone would not show it.
    EXPECT_LT(after->freePages, before->freePages);
}

// Each case changes what the sort has to cope with: number of records, equal beginnings, input
// order, repeated entries. The small alphabets fix how many keys can differ: three letters and up
// to four places give 3 + 9 + 27 + 81 = 120 keys for 5000 records, two letters and two places only
// 6 for 200000. The names become part of the test names, so they must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CdxBulkBuild,
    ::testing::Values(BulkCase{"short", 4, false, true, 3, 4}, BulkCase{"short_unique", 4, true, true, 3, 4},
                      BulkCase{"exact8", 8, false, true, 2, 8}, BulkCase{"long_equal_heads", 20, false, true, 2, 20},
                      BulkCase{"long_unique", 20, true, true, 2, 12}, BulkCase{"shuffled", 12, false, false, 3, 12},
                      BulkCase{"shuffled_unique", 12, true, false, 2, 10},
                      BulkCase{"mid_record_order", 20, false, true, 2, 20, 60000},
                      BulkCase{"mid_same_first_eight", 12, true, true, 3, 4, 65535, false, "ABCDEFGH"},
                      BulkCase{"large_record_order", 10, false, true, 26, 10, 300000},
                      BulkCase{"large_unique_three_slices", 20, true, true, 3, 14, 200000},
                      BulkCase{"large_shuffled_twice", 10, false, false, 4, 10, 270000, true},
                      BulkCase{"large_unique_twice", 6, true, false, 5, 6, 150000, true},
                      BulkCase{"large_same_first_eight", 12, false, true, 3, 4, 200000, true, "ABCDEFGH"},
                      BulkCase{"large_same_first_seven", 10, true, false, 26, 3, 200000, true, "ABCDEFG"},
                      BulkCase{"large_outside_ascii", 10, false, false, 60, 10, 200000, true, "", 0xC0},
                      BulkCase{"large_one_key", 3, false, true, 1, 1, 150000, true},
                      BulkCase{"large_one_key_unique", 3, true, false, 1, 1, 150000},
                      BulkCase{"large_few_keys", 4, false, false, 2, 2, 200000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What a key block takes is what addTag() takes: shorter character keys padded, no key longer
// than the tag's, no record number 0, and only a block of the tag's key length.
TEST(CdxFile, KeyBlocksTakeWhatTheTagCanHold) {
    const CdxTagSpec keyTag = charTag(QStringLiteral("K"), 4);
    struct Case {
        const char* key;
        std::uint32_t recno;
        bool ok;
    };
    CdxKeyBlock block;
    block.keyLength = 4;
    // Accepted and refused keys alternate, so that a refused one leaving a trace in the block
    // would shift the entries after it. Three of the five are taken, and the empty key with record
    // 4 must be at index 2.
    for (const Case& c : {Case{"AB", 1, true}, Case{"ABCD", 2, true}, Case{"ABCDE", 3, false}, Case{"", 4, true},
                          Case{"X", 0, false}}) {
        EXPECT_EQ(block.append(keyTag, QByteArray(c.key), c.recno).ok(), c.ok) << c.key << " " << c.recno;
    }
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(QByteArray(block.key(0), 4), QByteArray("AB  "));
    EXPECT_EQ(QByteArray(block.key(2), 4), QByteArray("    "));
    EXPECT_EQ(block.recnos[2], 4u);
    auto f = createFile(QStringLiteral("blocks.cdx"));
    CdxKeyBlock wrongWidth;
    wrongWidth.keyLength = 5;
    // This block is filled correctly for a tag of length 5, so each append succeeds; only its
    // meeting with a tag of length 4 is to fail, and it must fail before a tag named K exists.
    ASSERT_TRUE(wrongWidth.append(charTag(QStringLiteral("K"), 5), "ABCDE", 1).ok());
    EXPECT_FALSE(f->addTagFromBlock(keyTag, std::move(wrongWidth)).ok());
    EXPECT_FALSE(f->tag(QStringLiteral("K")).has_value());
    ASSERT_TRUE(f->addTagFromBlock(keyTag, std::move(block)).ok());
    const auto got = scan(*f, QStringLiteral("K"));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, QByteArray("    "));
    EXPECT_EQ(got[1].key, QByteArray("AB  "));
    EXPECT_EQ(got[2].key, QByteArray("ABCD"));
    expectConsistent(*f);
}

// Takes the fixed-length key types through a file and back. Neither spec sets a key length, so the
// lengths read after reopening come from the type.
TEST(CdxFile, LogicalAndDateTags) {
    auto f = createFile(QStringLiteral("types.cdx"));
    CdxTagSpec l;
    l.name = QStringLiteral("AKTIV");
    l.keyExpression = QStringLiteral("AKTIV");
    l.keyType = IndexKeyType::Logical;
    CdxTagSpec d;
    d.name = QStringLiteral("DATUM");
    d.keyExpression = QStringLiteral("DATUM");
    d.keyType = IndexKeyType::Date;
    ASSERT_TRUE(f->addTag(l, {{logicalKey(true), 1}, {logicalKey(false), 2}, {logicalKey(true), 3}}).ok());
    ASSERT_TRUE(
        f->addTag(d, {{dateKey(QDate(2024, 1, 31)), 1}, {dateKey(QDate()), 2}, {dateKey(QDate(1999, 12, 31)), 3}})
            .ok());
    ASSERT_TRUE(f->flush().ok());
    // The first object is destroyed before the file is opened again, so what follows can come only
    // from the disk.
    f.reset();
    f = openFile(QStringLiteral("types.cdx"));
    auto tagDef = f->tag(QStringLiteral("datum"));
    ASSERT_TRUE(tagDef.has_value());
    EXPECT_EQ(tagDef->keyType, IndexKeyType::Date);
    EXPECT_EQ(tagDef->keyLength, 8);
    EXPECT_EQ(f->tag(QStringLiteral("AKTIV"))->keyType, IndexKeyType::Logical);
    auto logical = scan(*f, QStringLiteral("AKTIV"));
    ASSERT_EQ(logical.size(), 3u);
    // False is stored as "F" and sorts before the keys for true, so record 2 leads the tag.
    EXPECT_EQ(logical[0].key, QByteArray("F"));
    auto dates = scan(*f, QStringLiteral("DATUM"));
    ASSERT_EQ(dates.size(), 3u);
    EXPECT_EQ(dates[0].recordNumber, 2u);  // the empty date first
    EXPECT_EQ(dates[1].recordNumber, 3u);
    EXPECT_EQ(dates[2].key, dateKey(QDate(2024, 1, 31)));  // trailing zero bytes restored
    auto cr = f->cursor(QStringLiteral("DATUM"));
    ASSERT_TRUE(cr.ok());
    CdxCursor c = std::move(cr).value();
    // No entry has this date. The next later one is 31 January 2024, record 1, and the soft seek
    // stands there.
    auto r = c.seek(dateKey(QDate(2000, 6, 1)), true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(c.recordNumber(), 1u);
    // Only character keys may be shorter than the tag's; four bytes for an eight-byte date key are
    // an error and not padded.
    EXPECT_FALSE(f->insertKey(QStringLiteral("DATUM"), "1234", 4).ok());  // wrong key length
    expectConsistent(*f);
}

TEST(CdxFile, KeyTypeOfAFileThatDoesNotRecordItIsToldByTheOwner) {
    const QString name = QStringLiteral("foreign.cdx");
    CdxTagSpec tagDef;
    tagDef.name = QStringLiteral("BETRAG");
    tagDef.keyExpression = QStringLiteral("BETRAG");
    tagDef.keyType = IndexKeyType::Numeric;
    std::uint32_t header = 0;
    {
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(tagDef, {{numericKey(1.0), 1}, {numericKey(2.5), 2}, {numericKey(-4), 3}}).ok());
        ASSERT_TRUE(f->flush().ok());
        // The header's offset is taken while the object is alive, since the bytes to be wiped are
        // counted from it.
        header = f->impl().tags.at(0).header;
    }
    // Another engine leaves the reserved bytes alone: wipe our type mark.
    QByteArray b = readAll(scratchFile(name));
    // Zeroing these four bytes leaves the entries as they are. Only the knowledge of what they
    // mean is lost, which is the state of a file from an engine that does not record it.
    for (int i = 496; i < 500; ++i) b[header + i] = 0;
    writeAll(scratchFile(name), b);
    auto f = openFile(name);
    auto read = f->tag(QStringLiteral("BETRAG"));
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->keyTypeRecorded);
    EXPECT_EQ(read->keyType, IndexKeyType::Character);
    // Index 1 is the entry for 1.0, as the order is -4, 1.0, 2.5. The wrong type spoils the bytes
    // rebuilt at the end of the key, not the sequence of entries.
    EXPECT_NE(scan(*f, QStringLiteral("BETRAG"))[1].key, numericKey(1.0));              // trailing bytes read as blanks
    EXPECT_FALSE(f->setKeyType(QStringLiteral("BETRAG"), IndexKeyType::Logical).ok());  // length 8 does not fit
    ASSERT_TRUE(f->setKeyType(QStringLiteral("BETRAG"), IndexKeyType::Numeric).ok());
    EXPECT_EQ(f->tag(QStringLiteral("BETRAG"))->keyType, IndexKeyType::Numeric);
    const auto keys = scan(*f, QStringLiteral("BETRAG"));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, numericKey(-4));
    EXPECT_EQ(keys[1].key, numericKey(1.0));
    EXPECT_EQ(keys[2].key, numericKey(2.5));
    // Inserting and seeking a new number shows that the type told by the owner also governs
    // writing, not just the reading of entries already there.
    ASSERT_TRUE(*f->insertKey(QStringLiteral("BETRAG"), numericKey(2.0), 4));
    auto c = f->cursor(QStringLiteral("BETRAG"));
    ASSERT_TRUE(c.ok());
    CdxCursor cur = std::move(c).value();
    ASSERT_TRUE(*cur.seek(numericKey(2.0)));
    EXPECT_EQ(cur.recordNumber(), 4u);
    expectConsistent(*f);
    // A file that records the type keeps it.
    auto own = createFile(QStringLiteral("own.cdx"));
    ASSERT_TRUE(own->addTag(tagDef, {}).ok());
    EXPECT_TRUE(own->tag(QStringLiteral("BETRAG"))->keyTypeRecorded);
    // Date and numeric keys are both eight bytes long, so the length would allow this. It is
    // refused because the file says Numeric; naming the recorded type again is accepted.
    EXPECT_FALSE(own->setKeyType(QStringLiteral("BETRAG"), IndexKeyType::Date).ok());
    EXPECT_TRUE(own->setKeyType(QStringLiteral("BETRAG"), IndexKeyType::Numeric).ok());
}

// ----------------------------------------------------------------------------------------------
// Changes against a model

struct ModelCase {
    IndexKeyType type;
    int keyLength;
    bool descending;
    bool unique;
};

class CdxModel : public ::testing::TestWithParam<ModelCase> {};

// Runs 6000 random inserts and removals against a tag and a multimap in step, and compares each
// answer. A cursor opened before the changes walks along between them, the checker looks at the
// pages now and then, and at the end the whole content is compared before and after reopening,
// then removed entry by entry.
TEST_P(CdxModel, RandomInsertsAndRemovesMatchAMultimap) {
    const ModelCase mc = GetParam();
    // The seed depends on the parameters, so the cases generally run through different sequences,
    // each the same in every run.
    std::mt19937 rng(42 + int(mc.type) + mc.keyLength + mc.descending * 3 + mc.unique * 5);
    auto makeKey = [&]() -> QByteArray {
        switch (mc.type) {
        // The numbers are quarters from -125 to 125, 1001 values for 1500 records, so repeated
        // keys are certain. Dates have 801 values and logical keys two, for the same effect.
        case IndexKeyType::Numeric: return numericKey(std::uniform_int_distribution<int>(-500, 500)(rng) / 4.0);
        case IndexKeyType::Date: return dateKeyFromJulianDay(2450000 + std::uniform_int_distribution<int>(0, 800)(rng));
        case IndexKeyType::Logical: return logicalKey(rng() & 1);
        // Words stay at six letters or fewer even for keys of 240 bytes, so most of a long key is
        // padding.
        case IndexKeyType::Character: return characterKey(randomWord(rng, std::min(mc.keyLength, 6)), mc.keyLength);
        }
        return {};
    };
    const QString name = QStringLiteral("model.cdx");
    auto f = createFile(name);
    CdxTagSpec tagDef = charTag(QStringLiteral("T"), mc.keyLength, mc.unique, mc.descending);
    tagDef.keyType = mc.type;
    // The pair of key and record number is the whole content; the mapped int is not used. Its
    // order is the ascending order of the tag on disk.
    std::multimap<std::pair<QByteArray, std::uint32_t>, int> model;  // ordered by (key, recno)
    std::vector<CdxKeyEntry> initial;
    for (std::uint32_t r = 1; r <= 1500; ++r) initial.push_back({makeKey(), r});
    ASSERT_TRUE(f->addTag(tagDef, initial).ok());
    std::set<QByteArray> seen;
    // The entries are visited in ascending record order, so the first one seen for a key has its
    // lowest record, the same one a unique tag keeps when it is built.
    for (const auto& e : initial)
        if (!mc.unique || seen.insert(e.key).second) model.insert({{e.key, e.recordNumber}, 0});
    std::uint32_t nextRec = 1501;
    // A copy of the model's keys as a vector, from which a random entry can be picked by index. It
    // must change together with the model.
    std::vector<std::pair<QByteArray, std::uint32_t>> live;
    for (const auto& [k, _] : model) live.push_back(k);
    auto cr = f->cursor(QStringLiteral("T"));
    ASSERT_TRUE(cr.ok());
    CdxCursor c = std::move(cr).value();
    ASSERT_TRUE(c.first().ok());
    for (int op = 0; op < 6000; ++op) {
        // 48 of 100 steps remove, the others insert. A tag without the unique rule therefore grows
        // slowly, by about 240 entries over the run, while pages keep filling and emptying.
        if ((rng() % 100) < 48 && !live.empty()) {
            const std::size_t i = rng() % live.size();
            auto r = f->removeKey(QStringLiteral("T"), live[i].first, live[i].second);
            ASSERT_TRUE(r.ok()) << r.message().toStdString();
            ASSERT_TRUE(*r);
            model.erase(model.find(live[i]));
            // The last element takes the place of the removed one, which avoids moving the rest;
            // the order of live has no meaning.
            live[i] = live.back();
            live.pop_back();
            // Removing something that is not there changes nothing.
            r = f->removeKey(QStringLiteral("T"), makeKey(), 999999);
            ASSERT_TRUE(r.ok() && !*r);
        } else {
            const QByteArray k = makeKey();
            const std::uint32_t rec = nextRec++;
            auto r = f->insertKey(QStringLiteral("T"), k, rec);
            ASSERT_TRUE(r.ok()) << r.message().toStdString();
            bool present = false;
            if (mc.unique) {
                // Record numbers start at 1, so the lower bound of (k, 0) is the first entry with
                // key k if there is one, whichever record holds it.
                auto it = model.lower_bound({k, 0});
                present = it != model.end() && it->first.first == k;
            }
            EXPECT_EQ(*r, !present);
            if (!present) {
                model.insert({{k, rec}, 0});
                live.push_back({k, rec});
            }
        }
        // A cursor kept across changes keeps moving forward in tag order without failing.
        const bool wasAt = c.atEntry();
        const QByteArray prevKey = c.key();
        const std::uint32_t prevRec = c.recordNumber();
        auto step = c.next();
        ASSERT_TRUE(step.ok()) << step.message().toStdString();
        // The order can be judged only between two entries: a step that reached the end, or one
        // that began without an entry, has nothing to compare.
        if (*step && wasAt) {
            const int order = compareKeys(c.key(), prevKey);
            const bool forward = mc.descending ? (order < 0 || (order == 0 && c.recordNumber() < prevRec))
                                               : (order > 0 || (order == 0 && c.recordNumber() > prevRec));
            ASSERT_TRUE(forward) << op;
        }
        // At the end the cursor goes back to the first entry, so that it keeps meeting changes for
        // the rest of the run.
        if (!*step) {
            ASSERT_TRUE(c.first().ok());
        }
        // The full check reads the whole file, so it runs only after every thousandth change, six
        // times in all.
        if (op % 1000 == 999) {
            auto s = checkCdxFile(*f);
            ASSERT_TRUE(s.ok()) << op << ": " << s.message().toStdString();
        }
    }
    // Takes the file as a parameter because it runs twice, on the object that made the changes and
    // on one opened afresh from the disk.
    auto compare = [&](CdxFile& file) {
        const auto got = scan(file, QStringLiteral("T"));
        std::vector<std::pair<QByteArray, std::uint32_t>> want;
        for (const auto& [k, _] : model) want.push_back(k);
        if (mc.descending) {
            // Descending order: keys downwards; equal keys keep ascending record order reversed.
            std::reverse(want.begin(), want.end());
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].key, want[i].first) << i;
            ASSERT_EQ(got[i].recordNumber, want[i].second) << i;
        }
    };
    compare(*f);
    ASSERT_TRUE(f->flush().ok());
    f.reset();
    f = openFile(name);
    compare(*f);
    auto summary = checkCdxFile(*f);
    ASSERT_TRUE(summary.ok()) << summary.message().toStdString();
    // Then remove everything: the tree shrinks back to an empty root leaf, pages go to the free list.
    for (const auto& k : live) {
        auto r = f->removeKey(QStringLiteral("T"), k.first, k.second);
        ASSERT_TRUE(r.ok() && *r);
    }
    summary = checkCdxFile(*f);
    ASSERT_TRUE(summary.ok()) << summary.message().toStdString();
    // A tag without entries still has one page, its root leaf, hence depth 1 and not 0. The leaves
    // and interior pages it had before must turn up in the free list.
    EXPECT_EQ(summary->tags[0].entries, 0u);
    EXPECT_EQ(summary->tags[0].depth, 1);
    EXPECT_GT(summary->freePages, 0u);
    EXPECT_TRUE(scan(*f, QStringLiteral("T")).empty());
}

// The lengths drive different page shapes. With 240-byte keys an interior entry takes 248 bytes,
// so only two fit into the 500 bytes after the page header and the tree grows deep. With logical
// keys there are two different keys at most, so the place of an entry rests almost wholly on its
// record number.
INSTANTIATE_TEST_SUITE_P(KeyTypes, CdxModel,
                         ::testing::Values(ModelCase{IndexKeyType::Character, 12, false, false},
                                           ModelCase{IndexKeyType::Character, 40, true, false},
                                           ModelCase{IndexKeyType::Character, 3, false, true},
                                           ModelCase{IndexKeyType::Character, 240, false, false},
                                           ModelCase{IndexKeyType::Character, 100, true, true},
                                           ModelCase{IndexKeyType::Numeric, 8, false, false},
                                           ModelCase{IndexKeyType::Numeric, 8, true, true},
                                           ModelCase{IndexKeyType::Date, 8, false, false},
                                           ModelCase{IndexKeyType::Logical, 1, false, false}));

// ----------------------------------------------------------------------------------------------
// Tags, cache, access

TEST(CdxFile, TagsAreReplacedAndRemovedAndTheirPagesReused) {
    const QString name = QStringLiteral("tags.cdx");
    auto f = createFile(name);
    std::vector<CdxKeyEntry> keys;
    // 10007 is prime and greater than 3000, so the multiplication scatters the records over 3000
    // different keys. That is why the unique tag built from them further down still has 3000
    // entries.
    for (std::uint32_t r = 1; r <= 3000; ++r) keys.push_back({QByteArray::number(r * 7919 % 10007), r});
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("A"), 10), keys).ok());
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("B"), 10), keys).ok());
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("C"), 10), {{"X", 1}}).ok());
    ASSERT_TRUE(f->flush().ok());
    const qint64 size = readAll(scratchFile(name)).size();
    // Replacing B by a tag of the same name and size reuses B's freed pages.
    CdxTagSpec b2 = charTag(QStringLiteral("b"), 10, true);
    // Both the expression and the unique flag differ from the old B, so this is a replacement by
    // another definition, under a name that differs only in letter case.
    b2.keyExpression = QStringLiteral("LEFT(B,10)");
    ASSERT_TRUE(f->addTag(b2, keys).ok());
    ASSERT_TRUE(f->flush().ok());
    // The file may grow by four pages at most. A second tree of 3000 entries beside the old one
    // would need many more, so the bound fails unless freed pages are taken again.
    EXPECT_LE(readAll(scratchFile(name)).size(), size + 2048);
    ASSERT_EQ(f->tags().size(), 3);
    EXPECT_EQ(f->tag(QStringLiteral("B"))->keyExpression, QStringLiteral("LEFT(B,10)"));
    EXPECT_TRUE(f->tag(QStringLiteral("B"))->unique);
    // The name in lower case must find the tag; after that, removing it again or asking for a
    // cursor must fail and not pass silently.
    ASSERT_TRUE(f->removeTag(QStringLiteral("a")).ok());
    EXPECT_FALSE(f->tag(QStringLiteral("A")).has_value());
    EXPECT_FALSE(f->removeTag(QStringLiteral("A")).ok());
    EXPECT_FALSE(f->cursor(QStringLiteral("A")).ok());
    auto summary = checkCdxFile(*f);
    ASSERT_TRUE(summary.ok()) << summary.message().toStdString();
    EXPECT_GT(summary->freePages, 10u);
    ASSERT_TRUE(f->flush().ok());
    f.reset();
    f = openFile(name);
    QStringList names;
    for (const auto& t : f->tags()) names << t.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(scan(*f, QStringLiteral("B")).size(), 3000u);
    expectConsistent(*f);
}

// A tag replaced by one that indexes alike keeps its header, and a cursor on it walks on from
// its entry in the new tree; a cursor on a tag replaced by another definition, or removed,
// fails instead of reading pages that belong to something else now.
TEST(CdxFile, CursorsKeepTheirPlaceInATagReplacedAlikeAndFailInOneReplacedOtherwise) {
    const QString name = QStringLiteral("alike.cdx");
    auto f = createFile(name);
    std::vector<CdxKeyEntry> keys;
    for (std::uint32_t r = 1; r <= 3000; ++r)
        keys.push_back({QByteArray::number(r * 7919 % 10007).rightJustified(6, '0'), r});
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("A"), 10), keys).ok());
    ASSERT_TRUE(f->addTag(charTag(QStringLiteral("B"), 10), keys).ok());
    // Gives the offset of a tag's header, or kNone if no tag has the name. The offset is what
    // tells a tag kept in place from one made anew.
    auto headerOf = [&](const char* tag) {
        for (const auto& t : f->impl().tags)
            if (t.tagDef.name == QLatin1String(tag)) return t.header;
        return cdx::kNone;
    };
    const std::uint32_t header = headerOf("A");
    auto openedA = f->cursor(QStringLiteral("A"));
    auto openedB = f->cursor(QStringLiteral("B"));
    ASSERT_TRUE(openedA.ok() && openedB.ok());
    CdxCursor a = std::move(openedA).value();
    CdxCursor b = std::move(openedB).value();
    // A soft seek, since 005000 itself need not be among the keys; what the test needs is some
    // entry in the middle of the tag.
    ASSERT_TRUE(a.seek("005000", true).ok());
    ASSERT_TRUE(a.atEntry());
    ASSERT_TRUE(*b.first());
    const QByteArray at = a.key();
    const std::uint32_t atRecord = a.recordNumber();
    CdxTagSpec alike = charTag(QStringLiteral("a"), 10);
    // The expression differs from the stored one only in letter case and blanks, so the two
    // definitions count as alike. The header stays as it is, and with it the old spelling of the
    // expression.
    alike.keyExpression = QStringLiteral("upper( a )");
    ASSERT_TRUE(f->addTag(alike, keys).ok());
    EXPECT_EQ(headerOf("A"), header);
    EXPECT_EQ(f->tag(QStringLiteral("A"))->keyExpression, QStringLiteral("UPPER(A)"));
    Result<bool> moved = a.next();
    ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
    EXPECT_TRUE(*moved);
    EXPECT_LT(cdx::compareEntries(at, atRecord, a.key(), a.recordNumber()), 0);
    // The count starts at 1 for the entry that next() has just reached. It must equal the number
    // of source entries beyond the remembered place, so an entry skipped or read twice on the way
    // into the new tree shows up.
    std::size_t rest = 1;
    while (*a.next()) ++rest;
    std::size_t expected = 0;
    for (const CdxKeyEntry& e : keys)
        expected += cdx::compareEntries(e.key.leftJustified(10, ' '), e.recordNumber, at, atRecord) > 0;
    EXPECT_EQ(rest, expected);

    // The unique flag makes this a different definition. The cursor on the old B must fail both in
    // going on and in starting anew from first().
    CdxTagSpec other = charTag(QStringLiteral("B"), 10, /*unique=*/true);
    ASSERT_TRUE(f->addTag(other, keys).ok());
    EXPECT_NE(headerOf("B"), cdx::kNone);
    EXPECT_FALSE(b.next().ok());
    EXPECT_FALSE(b.first().ok());
    ASSERT_TRUE(f->removeTag(QStringLiteral("A")).ok());
    EXPECT_FALSE(a.first().ok());
    expectConsistent(*f);
}

TEST(CdxFile, ManyTagsSplitTheTagDirectory) {
    const QString name = QStringLiteral("manytags.cdx");
    auto f = createFile(name);
    for (int i = 0; i < 90; ++i) {
        // 37 and 90 have no common factor, so i * 37 % 90 takes each value from 0 to 89 once. The
        // tags thus arrive out of name order and the directory has to insert in its middle.
        const QString tag = QStringLiteral("TAG%1").arg(i * 37 % 90, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(f->addTag(charTag(tag, 4), {{QByteArray::number(i), std::uint32_t(i + 1)}}).ok()) << i;
    }
    ASSERT_EQ(f->tags().size(), 90);
    // Removes the 45 tags with even numbers by their lower-case names. The odd ones remain, so
    // place i of the list must hold number 2 * i + 1.
    for (int i = 0; i < 90; i += 2)
        ASSERT_TRUE(f->removeTag(QStringLiteral("tag%1").arg(i, 3, 10, QLatin1Char('0'))).ok()) << i;
    ASSERT_TRUE(f->flush().ok());
    f.reset();
    f = openFile(name);
    const auto tags = f->tags();
    ASSERT_EQ(tags.size(), 45);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(tags[i].name, QStringLiteral("TAG%1").arg(2 * i + 1, 3, 10, QLatin1Char('0')));
    // Tag i got key number(j) with i == j * 37 % 90; TAG001 is j = 73.
    const auto entries = scan(*f, QStringLiteral("TAG001"));
    ASSERT_EQ(entries.size(), 1u);
    // 73 * 37 is 2701, which leaves 1 on division by 90, and step i stores record i + 1: TAG001
    // has record 74.
    EXPECT_EQ(entries[0].recordNumber, 74u);
    expectConsistent(*f);
}

TEST(CdxFile, TagSpecsAreChecked) {
    auto f = createFile(QStringLiteral("specs.cdx"));
    // The name has eleven characters, one more than a tag may have. The refused lengths 0 and 241
    // likewise lie just outside the range of 1 to 240.
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral("ELEVENCHARS"), 10), {}).ok());
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral(""), 10), {}).ok());
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral("X"), 0), {}).ok());
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral("X"), 241), {}).ok());
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral("X"), 4), {{"TOOLONG", 1}}).ok());
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral("X"), 4), {{"OK", 0}}).ok());
    CdxTagSpec noExpr = charTag(QStringLiteral("X"), 4);
    noExpr.keyExpression.clear();
    EXPECT_FALSE(f->addTag(noExpr, {}).ok());
    // An empty list is no error: the tag exists, a scan gives nothing, and even a soft seek finds
    // no entry to stand on.
    EXPECT_TRUE(f->addTag(charTag(QStringLiteral("EMPTY"), 4), {}).ok());
    EXPECT_TRUE(scan(*f, QStringLiteral("EMPTY")).empty());
    auto cr = f->cursor(QStringLiteral("EMPTY"));
    ASSERT_TRUE(cr.ok());
    CdxCursor c = std::move(cr).value();
    auto r = c.seek("A", true);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(c.atEntry());
    expectConsistent(*f);
}

TEST(CdxFile, ReadOnlyFilesRefuseChanges) {
    const QString name = QStringLiteral("ro.cdx");
    {
        // There is no flush here; the pages reach the file when the object is destroyed at the end
        // of the block.
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("N"), 4), {{"A", 1}}).ok());
    }
    auto f = openFile(name, true);
    ASSERT_TRUE(f->readOnly());
    EXPECT_FALSE(f->insertKey(QStringLiteral("N"), "B", 2).ok());
    EXPECT_FALSE(f->removeKey(QStringLiteral("N"), "A", 1).ok());
    EXPECT_FALSE(f->addTag(charTag(QStringLiteral("M"), 4), {}).ok());
    // After the refused changes the one original entry must still be readable and alone.
    EXPECT_EQ(scan(*f, QStringLiteral("N")).size(), 1u);
}

// Two objects on one file stand for two processes. The reader goes on with what it has cached
// until it asks changedOnDisk() and calls invalidate(); the writer's changes reach it only after
// the writer's flush.
TEST(CdxFile, AnotherWritersChangesShowAfterInvalidate) {
    const QString name = QStringLiteral("shared.cdx");
    auto writer = createFile(name);
    ASSERT_TRUE(writer->addTag(charTag(QStringLiteral("N"), 6), {{"A", 1}}).ok());
    ASSERT_TRUE(writer->flush().ok());
    auto reader = openFile(name);
    EXPECT_EQ(scan(*reader, QStringLiteral("N")).size(), 1u);
    auto changed = reader->changedOnDisk();
    ASSERT_TRUE(changed.ok());
    EXPECT_FALSE(*changed);
    // 1999 new keys beside "A" make 2000 entries. They need new pages, and the second tag changes
    // the directory, so the reader has to renew its file size and tag list as well as its pages.
    for (std::uint32_t r = 2; r <= 2000; ++r)
        ASSERT_TRUE(writer->insertKey(QStringLiteral("N"), QByteArray::number(r), r).ok());
    ASSERT_TRUE(writer->addTag(charTag(QStringLiteral("M"), 6), {{"Z", 9}}).ok());
    ASSERT_TRUE(writer->flush().ok());
    changed = reader->changedOnDisk();
    ASSERT_TRUE(changed.ok());
    EXPECT_TRUE(*changed);
    ASSERT_TRUE(reader->invalidate().ok());
    EXPECT_FALSE(*reader->changedOnDisk());
    EXPECT_EQ(scan(*reader, QStringLiteral("N")).size(), 2000u);
    EXPECT_TRUE(reader->tag(QStringLiteral("M")).has_value());
    expectConsistent(*reader);
}

// A shared reader without the lock: it takes up what a writer flushed, refuses while the change
// counter says a writer is at work (odd), and notices a change made during its read.
TEST(CdxFile, UnlockedReadsFollowTheChangeCounter) {
    const QString name = QStringLiteral("mapped.cdx");
    auto writer = createFile(name);
    ASSERT_TRUE(writer->shareWithOtherProcesses().ok());
    ASSERT_TRUE(writer->addTag(charTag(QStringLiteral("N"), 6), {{"A", 1}}).ok());
    ASSERT_TRUE(writer->flush().ok());
    auto reader = openFile(name, true);
    ASSERT_TRUE(reader->shareWithOtherProcesses().ok());
    ASSERT_TRUE(*reader->beginUnlockedRead());
    EXPECT_EQ(scan(*reader, QStringLiteral("N")).size(), 1u);
    EXPECT_TRUE(reader->unlockedReadHeld());

    // Enough keys for new pages: the file grows past what the reader saw.
    for (std::uint32_t r = 2; r <= 3000; ++r)
        ASSERT_TRUE(writer->insertKey(QStringLiteral("N"), QByteArray::number(r), r).ok());
    ASSERT_TRUE(*reader->beginUnlockedRead());  // nothing flushed yet
    EXPECT_EQ(scan(*reader, QStringLiteral("N")).size(), 1u);
    ASSERT_TRUE(writer->flush().ok());
    EXPECT_FALSE(reader->unlockedReadHeld());  // the read began before the flush
    ASSERT_TRUE(*reader->beginUnlockedRead());
    EXPECT_EQ(scan(*reader, QStringLiteral("N")).size(), 3000u);
    EXPECT_TRUE(reader->unlockedReadHeld());
    expectConsistent(*reader);

    // An odd counter: a writer is halfway through its pages.
    const std::uint32_t counter = readLe32(readAll(scratchFile(name)), 8);
    // Between two flushes the counter is even; the test depends on that, since adding 1 below must
    // make it odd.
    EXPECT_EQ(counter % 2, 0u);
    {
        // The counter is written past both objects, straight into the file at offset 8, to imitate
        // a writer that stopped between its first and its last page.
        QFile f(scratchFile(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(8));
        char odd[4];
        writeLe32(odd, counter + 1);
        ASSERT_EQ(f.write(odd, 4), 4);
    }
    EXPECT_FALSE(*reader->beginUnlockedRead());
    EXPECT_TRUE(*reader->changedOnDisk());
}

// ----------------------------------------------------------------------------------------------
// Damaged files

struct Damage {
    const char* what;
    std::function<void(QByteArray&, std::uint32_t tagHeader, std::uint32_t root)> apply;
};

// Damages one field or page at a time in a copy of a good file and then uses the file in each way
// a caller would. At least one use must report the damage, with a message that says so, and none
// may run on without end.
TEST(CdxFile, DamagedPagesGiveAnErrorNotACrashOrAHang) {
    const QString name = QStringLiteral("damaged.cdx");
    std::vector<CdxKeyEntry> keys;
    for (std::uint32_t r = 1; r <= 3000; ++r) keys.push_back({QByteArray::number(r).rightJustified(8, '0'), r});
    {
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("N"), 8), keys).ok());
    }
    const QByteArray good = readAll(scratchFile(name));
    std::uint32_t header = 0;
    {
        auto f = openFile(name);
        header = f->impl().tags.at(0).header;
    }
    const std::uint32_t root = readLe32(good, header);
    ASSERT_EQ(readLe16(good, root), 1);  // interior root
    // Skips the 12-byte page header, the 8-byte key and the 4-byte record number of the first
    // entry; what follows is the offset of its child, the leftmost page below the root.
    const std::uint32_t firstChild = readBe32(good, root + 12 + 8 + 4);
    // The damages hit different checks. 0x7FFFFE00 is a multiple of 512 but far outside the file,
    // while 1000 is inside yet on no page boundary. 400 interior entries of 16 bytes would need
    // 6400 bytes where 500 are available. A child or sibling that points back makes a cycle.
    // Cutting the file at 700 bytes leaves less than its header and a directory page.
    const Damage damages[] = {
        {"root outside the file", [](QByteArray& b, std::uint32_t h, std::uint32_t) { writeLe32(b, h, 0x7FFFFE00); }},
        {"root not page aligned", [](QByteArray& b, std::uint32_t h, std::uint32_t) { writeLe32(b, h, 1000); }},
        {"interior count too large", [](QByteArray& b, std::uint32_t, std::uint32_t r) { writeLe16(b, r + 2, 400); }},
        {"child points to its parent",
         [](QByteArray& b, std::uint32_t, std::uint32_t r) { writeBe32(b, r + 12 + 8 + 4, r); }},
        {"leaf count too large",
         [&](QByteArray& b, std::uint32_t, std::uint32_t) { writeLe16(b, firstChild + 2, 480); }},
        {"leaf sibling points to itself",
         [&](QByteArray& b, std::uint32_t, std::uint32_t) { writeLe32(b, firstChild + 8, firstChild); }},
        {"leaf entry format invalid", [&](QByteArray& b, std::uint32_t, std::uint32_t) { b[firstChild + 23] = 0; }},
        {"leaf duplicate count beyond key",
         [&](QByteArray& b, std::uint32_t, std::uint32_t) {
             b[firstChild + 21] = 0;
             b[firstChild + 20] = 32;
         }},
        {"key length zero", [](QByteArray& b, std::uint32_t h, std::uint32_t) { writeLe16(b, h + 12, 0); }},
        {"truncated", [&](QByteArray& b, std::uint32_t, std::uint32_t) { b.truncate(firstChild + 100); }},
        {"directory root outside", [](QByteArray& b, std::uint32_t, std::uint32_t) { writeLe32(b, 0, 0x10000000); }},
        {"too short", [](QByteArray& b, std::uint32_t, std::uint32_t) { b.truncate(700); }},
        {"garbage page",
         [&](QByteArray& b, std::uint32_t, std::uint32_t) {
             for (int i = 0; i < 512; ++i) b[firstChild + i] = char(0xA5 ^ i);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        QByteArray bad = good;
        d.apply(bad, header, root);
        writeAll(scratchFile(name), bad);
        auto opened = CdxFile::open(scratchFile(name));
        // Damage to the header or directory may be noticed on opening already. That counts as
        // success if the message says the file is damaged, and there is no object to test further.
        if (!opened.ok()) {
            EXPECT_TRUE(opened.message().contains(QStringLiteral("beschädigt"))) << opened.message().toStdString();
            continue;
        }
        CdxFile& f = *opened.value();
        bool failed = false;
        QString message;
        // Keeps only the first failure, whose text is judged at the end; later ones may merely
        // follow from it.
        auto note = [&](const Status& s) {
            if (!s.ok() && !failed) {
                failed = true;
                message = s.message();
            }
        };
        auto summary = checkCdxFile(f);
        note(summary.status());
        auto c = f.cursor(QStringLiteral("N"));
        if (c.ok()) {
            CdxCursor cur = std::move(c).value();
            auto r = cur.first();
            // The tag has 3000 entries, so a walk of 10000 steps would already be going in
            // circles. The limit lets the test end with a failed expectation and not hang.
            for (int i = 0; r.ok() && *r && i < 10000; ++i) r = cur.next();
            note(r.status());
            r = cur.last();
            for (int i = 0; r.ok() && *r && i < 10000; ++i) r = cur.prev();
            note(r.status());
            note(cur.seek("00001500").status());
        }
        // Key 00000000 sorts before all others and 00000001 is the first one present, so both
        // changes lead down to the leftmost leaves, where most of the damages were done.
        note(f.insertKey(QStringLiteral("N"), "00000000", 5000).status());
        note(f.removeKey(QStringLiteral("N"), "00000001", 1).status());
        EXPECT_TRUE(failed);
        EXPECT_TRUE(message.contains(QStringLiteral("beschädigt"))) << message.toStdString();
    }
}

// ----------------------------------------------------------------------------------------------
// The rebuild in place

TEST(CdxJournal, RebuildInPlaceMendsDamagedTreesAndKeepsTagsWhereTheyAre) {
    const QString name = QStringLiteral("rebuild.cdx");
    std::vector<CdxKeyEntry> words, numbers;
    std::mt19937 rng(7);
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        words.push_back({randomWord(rng, 20), r});
        // 7919 and 3000 have no common factor, so the remainders are all different and the keys
        // are the numbers 100000 to 102999, each once. The unique rule therefore drops none of
        // them.
        numbers.push_back({QByteArray::number(100000 + (r * 7919) % 3000), r});
    }
    std::map<QString, std::uint32_t> headers;
    qint64 size = 0;
    {
        auto f = createFile(name);
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("WORT"), 20), words).ok());
        ASSERT_TRUE(f->addTag(charTag(QStringLiteral("NR"), 6, /*unique=*/true), numbers).ok());
        ASSERT_TRUE(f->flush().ok());
        // Header offsets and file size are noted before the damage, as the measure for the rebuilt
        // file.
        for (const auto& t : f->impl().tags) headers[t.tagDef.name] = t.header;
        size = readAll(scratchFile(name)).size();
    }
    // Pages of both trees overwritten, as a writer cut off in the middle might leave them.
    QByteArray b = readAll(scratchFile(name));
    // Three pages are hit: the root of WORT, the one at 8192 and the last but one of the file.
    for (std::uint32_t off : {readLe32(b, int(headers[QStringLiteral("WORT")])), 8192u, std::uint32_t(size) - 1024})
        for (int i = 0; i < 512; ++i) b[int(off) + i] = char(0xA5 ^ i);
    writeAll(scratchFile(name), b);
    auto f = openFile(name);
    // Without this the test could pass on a file whose damage did no harm.
    ASSERT_FALSE(checkCdxFile(*f).ok());
    // Keys in tags() order: NR, WORT.
    ASSERT_EQ(f->tags().front().name, QStringLiteral("NR"));
    ASSERT_TRUE(f->rebuildTags({numbers, words}).ok());
    ASSERT_TRUE(f->flush().ok());
    expectConsistent(*f);
    for (const auto& t : f->impl().tags) EXPECT_EQ(t.header, headers[t.tagDef.name]) << t.tagDef.name.toStdString();
    // The new file has had no mend before, so the rebuild of both tags together must count as one,
    // not one per tag.
    EXPECT_EQ(f->mendCount(), 1u);
    EXPECT_EQ(readAll(scratchFile(name)).size(), size);  // every page reused
    // Brings the source keys into the form a scan gives: padded, in order of key and record, and
    // for a unique tag only the lowest record of each key.
    auto sorted = [](std::vector<CdxKeyEntry> v, int keyLength, bool unique) {
        for (auto& e : v) e.key = characterKey(e.key, keyLength);
        std::sort(v.begin(), v.end(), [](const CdxKeyEntry& a, const CdxKeyEntry& c) {
            return a.key != c.key ? a.key < c.key : a.recordNumber < c.recordNumber;
        });
        if (unique)
            v.erase(std::unique(v.begin(), v.end(),
                                [](const CdxKeyEntry& a, const CdxKeyEntry& c) { return a.key == c.key; }),
                    v.end());
        return v;
    };
    auto same = [](const std::vector<CdxKeyEntry>& a, const std::vector<CdxKeyEntry>& c) {
        if (a.size() != c.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].key != c[i].key || a[i].recordNumber != c[i].recordNumber) return false;
        return true;
    };
    EXPECT_TRUE(same(scan(*f, QStringLiteral("NR")), sorted(numbers, 6, true)));
    EXPECT_TRUE(same(scan(*f, QStringLiteral("WORT")), sorted(words, 20, false)));
    // One list for a file with two tags is refused, since the lists are matched to the tags by
    // position alone.
    EXPECT_FALSE(f->rebuildTags({numbers}).ok());  // one list per tag
}

}  // namespace
}  // namespace platform::xbase
