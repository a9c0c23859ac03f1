// The bit-packed entries of a leaf page: their layout, the bytes a run of them takes, and how
// they are written. Shared by the node codec, the tree changes and the bulk build; private to
// the index files.
#pragma once

#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace platform::xbase::cdx {

inline int bitsFor(std::uint64_t v) { return std::bit_width(v); }

inline int trailCount(const QByteArray& key, char fill) {
    int n = 0;
    for (qsizetype i = key.size() - 1; i >= 0 && key[i] == fill; --i) ++n;
    return n;
}

inline int dupCount(const QByteArray& prev, const QByteArray& key, int trail) {
    const int limit = static_cast<int>(std::min(prev.size(), key.size()));
    int n = 0;
    while (n < limit && prev[n] == key[n]) ++n;
    return std::min(n, static_cast<int>(key.size()) - trail);
}

// Layout of the bit-packed leaf entries for a node whose greatest record number is maxRecno.
struct LeafLayout {
    int recBits, dupBits, trailBits, bytes;
};

inline LeafLayout leafLayout(int keyLength, std::uint32_t maxRecno) {
    LeafLayout l{};
    l.dupBits = l.trailBits = bitsFor(static_cast<std::uint64_t>(keyLength));
    const int need = std::max(bitsFor(maxRecno), 1) + 2 * l.dupBits;
    l.bytes = std::max((need + 7) / 8, 3);
    l.recBits = std::min(32, l.bytes * 8 - 2 * l.dupBits);
    return l;
}

// Bytes a run of leaf entries takes (entry bits plus stored key bytes).
inline int leafSize(const std::vector<Entry>& e, std::size_t from, std::size_t to, int keyLength, char fill) {
    std::uint32_t maxRec = 0;
    int keyBytes = 0;
    for (std::size_t i = from; i < to; ++i) {
        maxRec = std::max(maxRec, e[i].recno);
        const int trail = trailCount(e[i].key, fill);
        const int dup = i == from ? 0 : dupCount(e[i - 1].key, e[i].key, trail);
        keyBytes += keyLength - dup - trail;
    }
    return static_cast<int>(to - from) * leafLayout(keyLength, maxRec).bytes + keyBytes;
}

// The fields of a leaf page's header that describe its entry format.
inline void putLeafHeader(std::uint8_t* p, const LeafLayout& l, int used) {
    byte_order::writeLe16(p + 12, static_cast<std::uint16_t>(kLeafDataSize - used));
    byte_order::writeLe32(p + 14, l.recBits == 32 ? 0xFFFFFFFFu : ((1u << l.recBits) - 1));
    p[18] = static_cast<std::uint8_t>((1u << l.dupBits) - 1);
    p[19] = static_cast<std::uint8_t>((1u << l.trailBits) - 1);
    p[20] = static_cast<std::uint8_t>(l.recBits);
    p[21] = static_cast<std::uint8_t>(l.dupBits);
    p[22] = static_cast<std::uint8_t>(l.trailBits);
    p[23] = static_cast<std::uint8_t>(l.bytes);
}

// Entry `index` of a leaf page: record number and the counts of duplicate and trailing bytes,
// bit-packed little-endian.
inline void putLeafEntry(std::uint8_t* p, std::size_t index, const LeafLayout& l, std::uint32_t recno, int dup,
                         int trail) {
    const std::uint64_t v =
        std::uint64_t(recno) | (std::uint64_t(dup) << l.recBits) | (std::uint64_t(trail) << (l.recBits + l.dupBits));
    std::uint8_t* ep = p + kLeafDataStart + index * std::size_t(l.bytes);
    for (int j = 0; j < l.bytes; ++j) ep[j] = (v >> (8 * j)) & 0xFF;
}

}  // namespace platform::xbase::cdx
