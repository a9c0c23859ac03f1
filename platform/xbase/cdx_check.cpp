/*
 * Walks index trees page by page and stops at the first fault, returning a status with a German
 * message. checkCdxFile() tests the headers, then the directory tree, the tags' trees and finally
 * the free list, entering page offsets in one shared set so that a page with two uses shows up.
 * checkCdxTag() walks a single tree, merges its entries with the sorted keys of the caller's
 * records and repeats the lookups through a cursor. Both rely on walkTree(), where a Walker
 * descends from the root and then compares the sibling links with the page order it recorded.
 */
#include "platform/xbase/cdx_check.h"

#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace platform::xbase {

using namespace cdx;

namespace {

// Makes a binary key readable in a message: bytes 0x20 to 0x7E stay as they are, others become two
// hex digits, so a zero byte prints as \x00. The cast keeps bytes from 0x80 up from turning
// negative where char is signed.
QString shown(const QByteArray& key) {
    QString out;
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? QString(QChar(u)) : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// State of one tree walk. visit() fills levels, leafDepth and the counters, and checkLinks() reads
// levels afterwards, so a Walker serves one tree only. What its references name must outlive it.
struct Walker {
    CdxFile::Impl& d;
    const Tree& tree;
    const QString& what;  // "Tag X" or "Tag-Verzeichnis"
    // Belongs to the caller, who may pass the same set to several walks; an offset already in it
    // counts as a fault.
    std::unordered_set<std::uint32_t>& used;
    std::vector<std::vector<std::uint32_t>> levels;  // page offsets per level, left to right
    std::vector<Entry>* entries;                     // leaf entries in order, if wanted
    int leafDepth = -1;
    std::uint64_t count = 0;
    std::uint64_t pages = 0;
    // The last leaf entry seen, carried from one leaf to the next; lastKey and lastRec mean
    // nothing while this is false.
    bool haveLast = false;
    QByteArray lastKey;
    std::uint32_t lastRec = 0;

    Status fail(const QString& msg) const { return d.corrupt(what + QStringLiteral(": ") + msg); }

    // Visits the subtree at `off`; on return *maxKey/*maxRec hold its greatest entry.
    Status visit(std::uint32_t off, int depth, bool isRoot, const Entry* lowerExclusive, const Entry* upperInclusive) {
        // Depth and reuse are tested before the page is read, so damaged child pointers cannot
        // keep the recursion going: a child that points back at its parent finds that offset
        // already in the set.
        if (depth >= kMaxDepth) return fail(QStringLiteral("Der Baum ist zu tief."));
        if (!used.insert(off).second) return fail(QStringLiteral("Seite %1 wird mehrfach verwendet.").arg(off));
        ++pages;
        auto n = d.readNode(off, tree);
        if (!n) return n.status();
        if (n->root() != isRoot)
            return fail(isRoot ? QStringLiteral("Die Wurzelseite %1 ist nicht als Wurzel gekennzeichnet.").arg(off)
                               : QStringLiteral("Seite %1 ist als Wurzel gekennzeichnet, ist aber keine.").arg(off));
        // Children are visited from left to right, so appending on arrival leaves each level's row
        // in sibling order, which checkLinks() depends on.
        if (int(levels.size()) <= depth) levels.resize(depth + 1);
        levels[depth].push_back(off);
        const auto& es = n->entries;
        for (std::size_t i = 0; i < es.size(); ++i) {
            if (i > 0) {
                const int c = compareEntries(es[i - 1].key, es[i - 1].recno, es[i].key, es[i].recno);
                if (c >= 0)
                    return fail(QStringLiteral("Seite %1: Eintrag %2 steht nicht in Schlüsselfolge.")
                                    .arg(QString::number(off), QString::number(i + 1)));
            }
            // The lower bound is the parent's entry before this child and belongs to the child on
            // its left, hence <= 0 fails. With parent entries (A,5) and (C,2), the second child
            // may hold (B,1) and (C,2) but not (A,5).
            if (lowerExclusive &&
                compareEntries(es[i].key, es[i].recno, lowerExclusive->key, lowerExclusive->recno) <= 0)
                return fail(
                    QStringLiteral("Seite %1: Schlüssel \"%2\" ist kleiner als die Grenze der übergeordneten Seite.")
                        .arg(off)
                        .arg(shown(es[i].key)));
            // Equality passes here because a parent's entry may repeat the greatest entry of its
            // child. A bound greater than that entry passes too.
            if (upperInclusive &&
                compareEntries(es[i].key, es[i].recno, upperInclusive->key, upperInclusive->recno) > 0)
                return fail(
                    QStringLiteral("Seite %1: Schlüssel \"%2\" ist größer als der Eintrag der übergeordneten Seite.")
                        .arg(off)
                        .arg(shown(es[i].key)));
        }
        if (n->leaf()) {
            // The first leaf reached sets the depth that the others must share.
            if (leafDepth < 0) leafDepth = depth;
            if (leafDepth != depth) return fail(QStringLiteral("Die Blattseiten liegen auf verschiedenen Ebenen."));
            // Only a root may be an empty leaf: that is a tree without entries.
            if (es.empty() && !isRoot) return fail(QStringLiteral("Blattseite %1 ist leer.").arg(off));
            for (const Entry& e : es) {
                if (haveLast) {
                    if (compareEntries(lastKey, lastRec, e.key, e.recno) >= 0)
                        return fail(QStringLiteral("Seite %1: Schlüssel \"%2\" steht nicht in Schlüsselfolge.")
                                        .arg(off)
                                        .arg(shown(e.key)));
                    // Two entries with one key but rising record numbers are in order, so (K,1)
                    // followed by (K,2) passes the test above and has to be caught here. Equal
                    // keys are adjacent in this order, so comparing with the last entry is enough.
                    if (tree.unique && lastKey == e.key)
                        return fail(QStringLiteral("Der Schlüssel \"%1\" steht mehrfach im eindeutigen Tag.")
                                        .arg(shown(e.key)));
                }
                // Record 0 cannot be a real entry: CdxCursor::recordNumber() answers 0 when it
                // stands on none.
                if (e.recno == 0) return fail(QStringLiteral("Seite %1 nennt Datensatz 0.").arg(off));
                haveLast = true;
                lastKey = e.key;
                lastRec = e.recno;
                ++count;
                if (entries) entries->push_back(e);
            }
            return {};
        }
        if (es.empty()) return fail(QStringLiteral("Die innere Seite %1 hat keine Schlüssel.").arg(off));
        for (std::size_t i = 0; i < es.size(); ++i) {
            if (auto s = d.checkOffset(es[i].child); !s) return s;
            // Child i must lie above entry i-1 and reach at most entry i; the first child inherits
            // this page's own lower bound. The pointers refer to entries of this call's node,
            // which stays alive until the recursion returns.
            if (auto s = visit(es[i].child, depth + 1, false, i ? &es[i - 1] : lowerExclusive, &es[i]); !s) return s;
        }
        return {};
    }

    // Run only after visit() has succeeded, since it needs complete rows. It reads the pages again
    // and covers interior levels as well as leaves.
    Status checkLinks() {
        for (std::size_t lv = 0; lv < levels.size(); ++lv) {
            const auto& row = levels[lv];
            for (std::size_t i = 0; i < row.size(); ++i) {
                auto n = d.readNode(row[i], tree);
                if (!n) return n.status();
                // Ends of a row must carry kNone. In a row P, Q, R, page Q needs left P and right
                // R, while P needs left kNone; a root, alone in its row, needs kNone on both
                // sides.
                const std::uint32_t wantLeft = i ? row[i - 1] : kNone;
                const std::uint32_t wantRight = i + 1 < row.size() ? row[i + 1] : kNone;
                if (n->left != wantLeft || n->right != wantRight)
                    return fail(
                        QStringLiteral(
                            "Seite %1 ist falsch mit ihren Nachbarn verkettet (links %2, rechts %3; erwartet %4, %5).")
                            .arg(row[i])
                            .arg(qint64(n->left == kNone ? -1 : qint64(n->left)))
                            .arg(qint64(n->right == kNone ? -1 : qint64(n->right)))
                            .arg(qint64(wantLeft == kNone ? -1 : qint64(wantLeft)))
                            .arg(qint64(wantRight == kNone ? -1 : qint64(wantRight))));
            }
        }
        return {};
    }
};

// Checks one tree completely. Both entries and summary may be null, and summary is written only
// when the whole walk succeeded.
Status walkTree(CdxFile::Impl& d, const Tree& tree, const QString& what, std::unordered_set<std::uint32_t>& used,
                std::vector<Entry>* entries, CdxCheckSummary::TagSummary* summary) {
    auto root = d.rootOf(tree);
    if (!root) return root.status();
    // Positional initialisation: the values follow the order in which Walker declares its fields,
    // so a field added or moved there has to be matched here.
    Walker w{d, tree, what, used, {}, entries, -1, 0, 0, false, QByteArray(), 0};
    if (auto s = w.visit(*root, 0, true, nullptr, nullptr); !s) return s;
    if (auto s = w.checkLinks(); !s) return s;
    if (summary) {
        summary->entries = w.count;
        // leafDepth counts from 0 at the root, the summary from 1, so a root that is a leaf gives
        // 0 + 1 = 1.
        summary->depth = w.leafDepth + 1;
        summary->pages = w.pages;
    }
    return {};
}

// The prefix is added after the upper-casing, so its x stays small: 10 gives 0x0A.
QString hexByte(unsigned v) {
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// The fields of a header that other engines rely on: where the FOR expression starts in the
// expression pool (after the key expression, or read as the length of the whole pool; 0 puts
// it on top of the key expression) and, for the tag directory, the options that mark it as one.
Status checkHeader(CdxFile::Impl& d, std::uint32_t offset, const QString& what) {
    auto h = d.readHeader(offset);
    if (!h) return h.status();
    // Offset 0 is the header of the tag directory. All bits of the mask must be set, while further
    // bits are allowed, which is why the message shows the present options with the mask added.
    if (offset == 0 && (h->options & kDirectoryOptions) != kDirectoryOptions)
        return d.corrupt(
            QStringLiteral(
                "Der Kopf des Tag-Verzeichnisses trägt die Indexoptionen %1, ein zusammengesetzter Index verlangt %2.")
                .arg(hexByte(h->options), hexByte(h->options | kDirectoryOptions)));
    // With a key pool of 5 bytes and a FOR pool of 12, both 5 and 17 are accepted; 0 is refused.
    if (h->forStart != h->keyPoolLength && h->forStart != h->keyPoolLength + h->forPoolLength)
        return d.corrupt(QStringLiteral("%1: Der FOR-Ausdruck beginnt laut Kopf bei %2 im Ausdrucksbereich, der "
                                        "Schlüsselausdruck belegt aber %3 Bytes.")
                             .arg(what, QString::number(h->forStart), QString::number(h->keyPoolLength)));
    return {};
}

}  // namespace

Result<CdxCheckSummary> checkCdxFile(CdxFile& file) {
    CdxFile::Impl& d = file.impl();
    CdxCheckSummary summary;
    if (auto failed = checkHeader(d, 0, QStringLiteral("Tag-Verzeichnis")).failure()) return *failed;
    for (const auto& tag : d.tags)
        if (auto failed = checkHeader(d, tag.header, QStringLiteral("Tag %1").arg(tag.tagDef.name)).failure())
            return *failed;
    // The directory's header takes the pages at 0 and kPageSize. Entering them beforehand exposes
    // a tree or free list that leads back into them.
    std::unordered_set<std::uint32_t> used{0, kPageSize};
    std::vector<Entry> dirEntries;
    if (auto failed = walkTree(d, Tree{}, QStringLiteral("Tag-Verzeichnis"), used, &dirEntries, nullptr).failure())
        return *failed;
    // Compares numbers only: the tags loaded in d.tags against the leaf entries the directory walk
    // has just collected.
    if (dirEntries.size() != d.tags.size())
        return d.corrupt(QStringLiteral("Das Tag-Verzeichnis nennt %1 Tags, geladen sind %2.")
                             .arg(dirEntries.size())
                             .arg(d.tags.size()));
    for (const auto& tag : d.tags) {
        // A tag header takes two pages as well. Entering them before the tag's own walk catches a
        // clash with the directory, with earlier tags and with this tag's tree.
        for (std::uint32_t p : {tag.header, tag.header + kPageSize})
            if (!used.insert(p).second)
                return d.corrupt(
                    QStringLiteral("Der Kopf des Tags %1 überschneidet sich mit anderen Seiten.").arg(tag.tagDef.name));
        CdxCheckSummary::TagSummary ts;
        ts.name = tag.tagDef.name;
        if (auto failed =
                walkTree(d, tag.tree, QStringLiteral("Tag %1").arg(tag.tagDef.name), used, nullptr, &ts).failure())
            return *failed;
        summary.tags.append(ts);
    }
    auto hp = d.page(0);
    if (auto failed = hp.failure()) return *failed;
    const std::uint8_t* h = *hp;
    // The free list starts from the four little-endian bytes at offset 4 of page 0; each free page
    // holds the offset of the next one in its first four bytes.
    std::uint32_t off = byte_order::readLe32(h + 4);
    while (!endOfFreeList(off)) {
        if (auto failed = d.checkOffset(off).failure()) return *failed;
        // The shared set now holds the pages of all headers and trees. The same insertion ends a
        // circular list, because its first repeated page is refused.
        if (!used.insert(off).second)
            return d.corrupt(QStringLiteral("Die freie Seite %1 ist zugleich belegt oder mehrfach frei.").arg(off));
        ++summary.freePages;
        auto p = d.page(off);
        if (auto failed = p.failure()) return *failed;
        off = byte_order::readLe32(*p);
    }
    return summary;
}

Status checkCdxTag(CdxFile& file, const QString& tagName, const CdxRecordSource& records) {
    CdxFile::Impl& d = file.impl();
    auto tag = d.requireTag(tagName);
    if (!tag) return tag.status();
    const CdxFile::Impl::Tag& t = **tag;
    // Starts empty, so this walk notices pages repeated within the tag, not pages shared with
    // other tags.
    std::unordered_set<std::uint32_t> used;
    std::vector<Entry> actual;
    if (auto s = walkTree(d, t.tree, QStringLiteral("Tag %1").arg(t.tagDef.name), used, &actual, nullptr); !s) return s;

    std::vector<CdxKeyEntry> expected;
    Status bad;
    // The callback has no return value, so the first failure is kept in bad and later records are
    // ignored. It captures local variables by reference and must not be called once records() has
    // returned.
    records([&](std::uint32_t recno, const std::optional<QByteArray>& key) {
        if (!key || !bad.ok()) return;
        auto k = d.normaliseKey(t, *key);
        if (!k) {
            bad = k.status();
            return;
        }
        expected.push_back({std::move(k).value(), recno});
    });
    if (!bad) return bad;
    // Records may arrive in any order; sorting with the comparison that the tree walk uses lets
    // both lists be merged position by position.
    std::sort(expected.begin(), expected.end(), [](const CdxKeyEntry& a, const CdxKeyEntry& b) {
        return compareEntries(a.key, a.recordNumber, b.key, b.recordNumber) < 0;
    });
    auto cursor = file.cursor(t.tagDef.name);
    if (!cursor) return cursor.status();
    CdxCursor c = std::move(cursor).value();
    const QString prefix = QStringLiteral("Tag %1: ").arg(t.tagDef.name);
    if (!t.tagDef.unique) {
        // Everything before i has matched. If expected is (A,1), (B,2), (C,3) and actual is (A,1),
        // (C,3), then at i = 1 (B,2) sorts before (C,3), so record 2 is reported missing. The
        // larger size as limit also exposes a surplus at the end of either list.
        for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
            if (i >= actual.size() || (i < expected.size() && compareEntries(expected[i].key, expected[i].recordNumber,
                                                                             actual[i].key, actual[i].recno) < 0))
                return Status::failure(prefix + QStringLiteral("Datensatz %1 mit Schlüssel \"%2\" fehlt.")
                                                    .arg(expected[i].recordNumber)
                                                    .arg(shown(expected[i].key)));
            // The test above returned if actual had run out, so actual[i] exists here.
            if (i >= expected.size() ||
                compareEntries(expected[i].key, expected[i].recordNumber, actual[i].key, actual[i].recno) > 0)
                return Status::failure(
                    prefix + QStringLiteral("Der Eintrag für Datensatz %1 mit Schlüssel \"%2\" gehört nicht hinein.")
                                 .arg(actual[i].recno)
                                 .arg(shown(actual[i].key)));
        }
        // Equal lists show only that the leaves are right; these seeks also take the cursor's way
        // down through the interior pages.
        for (const auto& e : expected) {
            auto found = c.seekEntry(e.key, e.recordNumber);
            if (!found) return found.status();
            if (!*found)
                return Status::failure(
                    prefix +
                    QStringLiteral("Datensatz %1 ist über seinen Schlüssel nicht zu finden.").arg(e.recordNumber));
        }
        return {};
    }
    // Unique: each distinct key once, for one of the records that carry it.
    std::size_t j = 0;
    // i jumps from one group of equal keys to the next, while j moves on by a single tag entry per
    // group.
    for (std::size_t i = 0; i < expected.size();) {
        std::size_t end = i;
        while (end < expected.size() && expected[end].key == expected[i].key) ++end;
        if (j >= actual.size() || compareKeys(actual[j].key, expected[i].key) > 0)
            return Status::failure(prefix +
                                   QStringLiteral("Der Schlüssel \"%1\" (Datensatz %2) fehlt.")
                                       .arg(shown(expected[i].key), QString::number(expected[i].recordNumber)));
        if (compareKeys(actual[j].key, expected[i].key) < 0)
            return Status::failure(
                prefix + QStringLiteral("Der Eintrag für Datensatz %1 mit Schlüssel \"%2\" gehört nicht hinein.")
                             .arg(actual[j].recno)
                             .arg(shown(actual[j].key)));
        bool owner = false;
        // Any record of the group may own the entry: for a key shared by records 1, 301 and 601,
        // each of the three is accepted.
        for (std::size_t k = i; k < end; ++k) owner = owner || expected[k].recordNumber == actual[j].recno;
        if (!owner)
            return Status::failure(prefix +
                                   QStringLiteral("Der Schlüssel \"%1\" zeigt auf Datensatz %2, der ihn nicht hat.")
                                       .arg(shown(actual[j].key), QString::number(actual[j].recno)));
        // seek() matches by prefix, so the record number is compared too, to make sure the cursor
        // stands on the very entry the walk found.
        auto found = c.seek(expected[i].key);
        if (!found) return found.status();
        if (!*found || c.recordNumber() != actual[j].recno)
            return Status::failure(
                prefix + QStringLiteral("Der Schlüssel \"%1\" ist nicht zu finden.").arg(shown(expected[i].key)));
        ++j;
        i = end;
    }
    // Entries left over sort after the last expected key. With no expected keys at all, j is still
    // 0 and the first entry is reported.
    if (j < actual.size())
        return Status::failure(prefix +
                               QStringLiteral("Der Eintrag für Datensatz %1 mit Schlüssel \"%2\" gehört nicht hinein.")
                                   .arg(actual[j].recno)
                                   .arg(shown(actual[j].key)));
    return {};
}

}  // namespace platform::xbase
