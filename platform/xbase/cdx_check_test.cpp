/*
 * Builds a small index with a plain and a unique tag over the same in-memory table and runs both
 * checks on it. After the consistent case, the tests change either the table, the unique tag or
 * the raw pages, and look for a word, key or record number in the message to tell which check has
 * answered. The structural test damages one page at a time and restores it before the next fault,
 * so its steps depend on their order.
 */
#include "platform/xbase/cdx_check.h"

#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/cdx_test_util.h"

#include <gtest/gtest.h>

#include <map>

namespace platform::xbase {
namespace {

using namespace cdx_test;

// A tiny table: record number -> name, with a FOR condition "name not starting with X".
struct Table {
    std::map<std::uint32_t, QByteArray> rows;
    CdxRecordSource source() const {
        // Captures this, so the Table must outlive the returned function, and rows are read only
        // when the function is called.
        return [this](const CdxRecordSink& yield) {
            for (const auto& [r, name] : rows)
                yield(r, name.startsWith('X') ? std::nullopt : std::optional<QByteArray>(name));
        };
    }
};

class CdxCheck : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = CdxFile::create(scratchFile(QStringLiteral("check.cdx")));
        ASSERT_TRUE(f.ok());
        file = std::move(f).value();
        // The names repeat every 300 records: 1, 301 and 601 all give KKKK1, and 300 gives KKKK0.
        // The 800 records thus have 300 distinct keys, which gives the unique tag real duplicates
        // to drop.
        for (std::uint32_t r = 1; r <= 800; ++r) table.rows[r] = QByteArray::number(r % 300).rightJustified(5, 'K');
        table.rows[801] = "XRAY";
        std::vector<CdxKeyEntry> keys;
        for (const auto& [r, n] : table.rows)
            if (!n.startsWith('X')) keys.push_back({n, r});
        CdxTagSpec tagDef;
        tagDef.name = QStringLiteral("NAME");
        tagDef.keyExpression = QStringLiteral("NAME");
        tagDef.forExpression = QStringLiteral("LEFT(NAME,1)<>\"X\"");
        // Longer than the five-character names, so the keys handed in are shorter than the tag's
        // key length.
        tagDef.keyLength = 8;
        ASSERT_TRUE(file->addTag(tagDef, keys).ok());
        tagDef.name = QStringLiteral("UNAME");
        tagDef.unique = true;
        ASSERT_TRUE(file->addTag(tagDef, keys).ok());
    }
    std::unique_ptr<CdxFile> file;
    Table table;
};

TEST_F(CdxCheck, AcceptsAConsistentTagWithRecordsLeftOutByFor) {
    auto s = checkCdxFile(*file);
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    EXPECT_EQ(s->tags.size(), 2);
    EXPECT_TRUE(checkCdxTag(*file, QStringLiteral("NAME"), table.source()).ok());
    auto u = checkCdxTag(*file, QStringLiteral("UNAME"), table.source());
    EXPECT_TRUE(u.ok()) << u.message().toStdString();
}

TEST_F(CdxCheck, FindsMissingAndSurplusEntries) {
    // NEU sorts after every K name, so the merge runs past the tag's last entry and reports record
    // 802 as missing.
    table.rows[802] = "NEU";  // record without its key in the tag
    auto s = checkCdxTag(*file, QStringLiteral("NAME"), table.source());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("802"))) << s.message().toStdString();
    EXPECT_FALSE(checkCdxTag(*file, QStringLiteral("UNAME"), table.source()).ok());
    table.rows.erase(802);
    // Key KKK17 still belongs to 317 and 617. The merge meets (KKK17,17) in the tag where it
    // expects (KKK17,317) and reports the smaller one as surplus.
    table.rows.erase(17);  // a record the tag still holds
    s = checkCdxTag(*file, QStringLiteral("NAME"), table.source());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("17"))) << s.message().toStdString();
    table.rows[17] = "ANDERS";  // a record whose key changed
    EXPECT_FALSE(checkCdxTag(*file, QStringLiteral("NAME"), table.source()).ok());
}

TEST_F(CdxCheck, FindsAUniqueKeyPointingAtTheWrongRecord) {
    // Key "KKKK1" belongs to records 1 and 301 and 601; point it at 2 instead.
    ASSERT_TRUE(file->removeKey(QStringLiteral("UNAME"), "KKKK1", 1).ok());
    // Record 2 has the key KKKK2. The entry keeps the tag in key order, so only the comparison
    // with the records can notice it.
    ASSERT_TRUE(*file->insertKey(QStringLiteral("UNAME"), "KKKK1", 2));
    auto s = checkCdxTag(*file, QStringLiteral("UNAME"), table.source());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("KKKK1"))) << s.message().toStdString();
    // Another record that has the key is fine.
    ASSERT_TRUE(file->removeKey(QStringLiteral("UNAME"), "KKKK1", 2).ok());
    ASSERT_TRUE(*file->insertKey(QStringLiteral("UNAME"), "KKKK1", 601));
    EXPECT_TRUE(checkCdxTag(*file, QStringLiteral("UNAME"), table.source()).ok());
}

TEST_F(CdxCheck, FindsStructuralFaultsTheCursorWouldNotNotice) {
    CdxFile::Impl& d = file->impl();
    const auto& tag = d.tags.at(0);
    auto root = d.rootOf(tag.tree);
    ASSERT_TRUE(root.ok());
    auto rootNode = d.readNode(*root, tag.tree);
    ASSERT_TRUE(rootNode.ok());
    // The faults below need a parent and neighbouring leaves, so the tag must have outgrown a
    // single page.
    ASSERT_FALSE(rootNode->leaf());
    // The second child is taken because it has a left neighbour; for the first one, kNone would be
    // the correct left link.
    auto leaf = d.readNode(rootNode->entries.at(1).child, tag.tree);
    ASSERT_TRUE(leaf.ok());
    cdx::Node broken = leaf.value();
    // 1. A left link that skips its neighbour.
    broken.left = cdx::kNone;
    ASSERT_TRUE(d.writeNode(broken, tag.tree).ok());
    auto s = checkCdxFile(*file);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("Nachbarn"))) << s.message().toStdString();
    // 2. Keys out of order within the leaf.
    broken = leaf.value();
    // The copy taken from leaf has its proper links again, so the swapped entries are the only
    // fault.
    std::swap(broken.entries[0], broken.entries[1]);
    ASSERT_TRUE(d.writeNode(broken, tag.tree).ok());
    s = checkCdxFile(*file);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("Schlüsselfolge"))) << s.message().toStdString();
    // 3. A key greater than its parent's bound.
    ASSERT_TRUE(d.writeNode(leaf.value(), tag.tree).ok());
    cdx::Node parent = rootNode.value();
    parent.entries[1].key = parent.entries[0].key;
    // One record number above entry 0 keeps the root itself in order. Records with the same name
    // lie 300 apart, so even the child's first entry exceeds this bound.
    parent.entries[1].recno = parent.entries[0].recno + 1;
    ASSERT_TRUE(d.writeNode(parent, tag.tree).ok());
    s = checkCdxFile(*file);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("größer"))) << s.message().toStdString();
    // 4. A page on the free list that is in use.
    ASSERT_TRUE(d.writeNode(rootNode.value(), tag.tree).ok());
    // Confirms that the repairs are complete, so the next failure can come only from the free
    // list.
    ASSERT_TRUE(checkCdxFile(*file).ok());
    auto h = d.mutablePage(0);
    ASSERT_TRUE(h.ok());
    // Bytes 4 to 7 of page 0 are where checkCdxFile() starts the free list; the leaf is already in
    // its set from the tree walk.
    writeLe32(*h + 4, leaf->offset);
    s = checkCdxFile(*file);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("frei"))) << s.message().toStdString();
}

}  // namespace
}  // namespace platform::xbase
