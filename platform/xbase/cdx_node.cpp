// Interior and leaf pages decoded into nodes and written back from them; the cache of decoded
// nodes.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/cdx_leaf_format.h"

#include <algorithm>
#include <cstring>

namespace platform::xbase {

using namespace cdx;
using byte_order::readBe32;
using byte_order::readLe16;
using byte_order::readLe32;
using byte_order::writeBe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

namespace {

constexpr std::size_t kNodeCacheLimit = 2048;  // decoded pages: every interior page of a few large tags

}  // namespace

namespace cdx {

// An interior entry is the key followed by a four-byte record number and a four-byte child offset,
// hence the 8: with 10-byte keys an entry takes 18 bytes. decodeNode() and fits() both take their
// limit from here, so a page that may be written also passes when read.
int interiorCapacity(int keyLength) { return kInteriorDataSize / (keyLength + 8); }

// The record number breaks ties between equal keys, so 0 means both parts match. It is compared
// rather than subtracted, as an unsigned difference would wrap.
int compareEntries(const QByteArray& ak, std::uint32_t ar, const QByteArray& bk, std::uint32_t br) {
    const int c = compareKeys(ak, bk);
    if (c) return c;
    return ar < br ? -1 : (ar > br ? 1 : 0);
}

}  // namespace cdx

// Hands out a copy the caller may change freely, since the node behind node() may be shared
// through the cache. Changes reach the page only through writeNode().
Result<Node> CdxFile::Impl::readNode(std::uint32_t offset, const Tree& t) {
    auto n = node(offset, t);
    if (auto failed = n.failure()) return *failed;
    return Node(**n);
}

Result<NodePtr> CdxFile::Impl::node(std::uint32_t offset, const Tree& t) {
    if (auto failed = checkOffset(offset).failure()) return *failed;
    // The same page bytes give different keys under another key length or fill byte, so a cached
    // node counts only if both match. Otherwise the page is decoded again and remember() replaces
    // the old node.
    if (auto it = nodes.find(offset);
        it != nodes.end() && it->second.keyLength == t.keyLength && it->second.fill == t.fill)
        return it->second.node;
    auto n = decodeNode(offset, t);
    if (auto failed = n.failure()) return *failed;
    // Made as a changeable object, so that remember() may take its entries back once the cache
    // lets it go and nobody else holds it.
    NodePtr shared = std::make_shared<Node>(std::move(n).value());
    remember(offset, t, shared);
    return shared;
}

// Uses the cache but adds nothing to it, so a long walk does not push other nodes out. The entries
// of `left` can be reused only if the caller moves its pointer in; a copy kept elsewhere raises
// the use count.
Result<NodePtr> CdxFile::Impl::stepNode(std::uint32_t offset, const Tree& t, NodePtr left) {
    if (auto failed = checkOffset(offset).failure()) return *failed;
    if (auto it = nodes.find(offset);
        it != nodes.end() && it->second.keyLength == t.keyLength && it->second.fill == t.fill)
        return it->second.node;
    // A node only the walk held was never in the cache either (see node()): made changeable.
    if (left && left.use_count() == 1) spareEntries = std::move(const_cast<Node&>(*left).entries);
    left.reset();
    auto n = decodeNode(offset, t);
    if (auto failed = n.failure()) return *failed;
    return NodePtr(std::make_shared<Node>(std::move(n).value()));
}

void CdxFile::Impl::remember(std::uint32_t offset, const Tree& t, NodePtr n) {
    // Replacing an offset that is already present does not grow the map, so it needs no eviction
    // even at the limit.
    if (nodes.size() < kNodeCacheLimit || nodes.count(offset)) {
        nodes[offset] = Decoded{t.keyLength, t.fill, std::move(n)};
        return;
    }
    // Any one goes: cheap and fair enough. Its map entry is used again, and so are its entries
    // when nobody else holds the node (every node the cache holds was made changeable).
    auto old = nodes.extract(nodes.begin());
    if (old.mapped().node.use_count() == 1) spareEntries = std::move(const_cast<Node&>(*old.mapped().node).entries);
    old.key() = offset;
    old.mapped() = Decoded{t.keyLength, t.fill, std::move(n)};
    nodes.insert(std::move(old));
}

Result<Node> CdxFile::Impl::decodeNode(std::uint32_t offset, const Tree& t) {
    auto pr = page(offset);
    if (auto failed = pr.failure()) return *failed;
    // Points into the page cache or the mapping. Fetching another page could trim the cache, so
    // none is fetched while this pointer is in use.
    const std::uint8_t* p = *pr;
    Node n;
    n.offset = offset;
    n.attr = readLe16(p);
    const int count = readLe16(p + 2);
    n.left = readLe32(p + 4);
    n.right = readLe32(p + 8);
    if (n.attr > 3) return corrupt(QStringLiteral("Seite %1 hat die unbekannte Art %2.").arg(offset).arg(n.attr));
    const int kl = t.keyLength;
    if (!n.leaf()) {
        const int cap = interiorCapacity(kl);
        // The count comes from the file and can be as high as 65535; unchecked, the loop below
        // would read past the page.
        if (count > cap)
            return corrupt(QStringLiteral("Seite %1 hat %2 Schlüssel (zulässig sind höchstens %3).")
                               .arg(offset)
                               .arg(count)
                               .arg(cap));
        n.entries.resize(count);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* e = p + kInteriorDataStart + i * (kl + 8);
            n.entries[i].key = QByteArray(reinterpret_cast<const char*>(e), kl);
            // Record number and child are big-endian, unlike the little-endian page header.
            n.entries[i].recno = readBe32(e + kl);
            n.entries[i].child = readBe32(e + kl + 4);
        }
        return n;
    }
    // Into the entries of a node gone from the cache where there are: a key of the same length
    // held by nobody else is overwritten in place.
    std::vector<Entry>& es = n.entries;
    // The vector may arrive with old entries in it. The walk overwrites every field of those it
    // uses, and the resize after it cuts off the rest.
    es.swap(spareEntries);
    es.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), kPageSize));  // the walk checks the count
    std::size_t filled = 0;
    auto walked = walkLeaf(offset, p, t, [&](int, const char* key, std::uint32_t recno) {
        if (filled == es.size()) es.emplace_back();
        Entry& e = es[filled++];
        // Only an unshared array may be written in place; data() on a shared one would first make
        // a copy.
        if (e.key.size() == kl && e.key.isDetached())
            std::memcpy(e.key.data(), key, std::size_t(kl));
        else
            e.key = QByteArray(key, kl);
        e.recno = recno;
        e.child = 0;
        return false;
    });
    es.resize(filled);
    if (auto failed = walked.failure()) return *failed;
    return n;
}

// Finds the first entry that satisfies `geq` without building a node. Returns its index, or -1 if
// there is none, in which case the outputs stay untouched. The page must be a leaf, as its kind is
// not looked at here.
Result<int> CdxFile::Impl::scanLeaf(std::uint32_t offset, const Tree& t, const RawPredicate& geq, QByteArray* keyOut,
                                    std::uint32_t* recnoOut) {
    if (auto failed = checkOffset(offset).failure()) return *failed;
    auto pr = page(offset);
    if (auto failed = pr.failure()) return *failed;
    const std::uint8_t* p = *pr;
    return walkLeaf(offset, p, t, [&](int, const char* key, std::uint32_t recno) {
        if (!geq(key, recno)) return false;
        *keyOut = QByteArray(key, t.keyLength);
        *recnoOut = recno;
        return true;
    });
}

// Entries run forward from kLeafDataStart while their key bytes run backward from the page end.
// With 5-byte keys filled with blanks, "ABX  " after "ABCD " has dup 2 and trail 2, so only "X" is
// stored. Returns the index at which `visit` returned true, or -1 after the last entry.
template <typename Visit>
Result<int> CdxFile::Impl::walkLeaf(std::uint32_t offset, const std::uint8_t* p, const Tree& t, Visit&& visit) const {
    const int count = readLe16(p + 2);
    const std::uint32_t recMask = readLe32(p + 14);
    const std::uint8_t dupMask = p[18], trailMask = p[19];
    const int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
    // An entry must fit the 64-bit value it is gathered in, and these limits also keep the shifts
    // below 64.
    if (bytes < 1 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > bytes * 8)
        return corrupt(QStringLiteral("Blattseite %1 hat ein ungültiges Eintragsformat.").arg(offset));
    if (count * bytes > kLeafDataSize)
        return corrupt(QStringLiteral("Blattseite %1 hat %2 Schlüssel, mehr als hineinpassen.").arg(offset).arg(count));
    const int kl = t.keyLength;
    char key[kMaxKeyLength];  // each key is built over the one before, whose first `dup` bytes it shares
    int keyPos = int(kPageSize);
    const int minKeyPos = kLeafDataStart + count * bytes;
    for (int i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        const std::uint8_t* e = p + kLeafDataStart + i * bytes;
        for (int j = bytes - 1; j >= 0; --j) v = (v << 8) | e[j];
        const std::uint32_t recno = static_cast<std::uint32_t>(v & recMask);
        const int dup = static_cast<int>((v >> recBits) & dupMask);
        const int trail = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
        // The first entry has no key before it to share bytes with, and a sum above the key length
        // would make `stored` negative.
        if (dup + trail > kl || (i == 0 && dup > 0))
            return corrupt(QStringLiteral("Blattseite %1, Eintrag %2: ungültige Kompression.").arg(offset).arg(i + 1));
        const int stored = kl - dup - trail;
        keyPos -= stored;
        if (keyPos < minKeyPos)
            return corrupt(QStringLiteral("Blattseite %1: die Schlüssel überlappen die Einträge.").arg(offset));
        std::memcpy(key + dup, p + keyPos, stored);
        std::memset(key + dup + stored, t.fill, trail);
        if (visit(i, static_cast<const char*>(key), recno)) return i;
    }
    return -1;
}

// A leaf's size depends on its greatest record number as well as its keys. With 10-byte keys,
// entries take 3 bytes up to record 65535 and 4 from 65536 on, so one new record can widen them
// all.
bool CdxFile::Impl::fits(const Node& n, const Tree& t) const {
    if (!n.leaf()) return int(n.entries.size()) <= interiorCapacity(t.keyLength);
    return leafSize(n.entries, 0, n.entries.size(), t.keyLength, t.fill) <= kLeafDataSize;
}

// Rewrites the whole page. Each key must be exactly as long as the tree's key length. The size is
// checked first, so an overfull node leaves the page as it was.
Status CdxFile::Impl::writeNode(const Node& n, const Tree& t, bool remember) {
    if (!fits(n, t)) return Status::failure(QStringLiteral("Interner Fehler: Seite %1 ist übervoll.").arg(n.offset));
    auto pr = mutablePage(n.offset);
    if (!pr) return pr.status();
    std::uint8_t* p = *pr;
    // Has to follow mutablePage(), which drops the cached node of this offset.
    if (remember) this->remember(n.offset, t, std::make_shared<Node>(n));
    std::memset(p, 0, kPageSize);
    const int kl = t.keyLength;
    writeLe16(p, n.attr);
    writeLe16(p + 2, static_cast<std::uint16_t>(n.entries.size()));
    writeLe32(p + 4, n.left);
    writeLe32(p + 8, n.right);
    if (!n.leaf()) {
        for (std::size_t i = 0; i < n.entries.size(); ++i) {
            std::uint8_t* e = p + kInteriorDataStart + i * (kl + 8);
            std::memcpy(e, n.entries[i].key.constData(), kl);
            writeBe32(e + kl, n.entries[i].recno);
            writeBe32(e + kl + 4, n.entries[i].child);
        }
        return {};
    }
    std::uint32_t maxRec = 0;
    for (const Entry& e : n.entries) maxRec = std::max(maxRec, e.recno);
    const LeafLayout l = leafLayout(kl, maxRec);
    putLeafHeader(p, l, leafSize(n.entries, 0, n.entries.size(), kl, t.fill));
    int keyPos = int(kPageSize);
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const Entry& e = n.entries[i];
        const int trail = trailCount(e.key, t.fill);
        // dupCount() stops where the trailing bytes begin, so none is counted twice: for "AB   "
        // after an equal key, trail is 3, dup 2 and nothing is stored.
        const int dup = i == 0 ? 0 : dupCount(n.entries[i - 1].key, e.key, trail);
        putLeafEntry(p, i, l, e.recno, dup, trail);
        const int stored = kl - dup - trail;
        keyPos -= stored;
        std::memcpy(p + keyPos, e.key.constData() + dup, stored);
    }
    return {};
}

}  // namespace platform::xbase
