#include "platform/xbase/cdx_file.h"

#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/codepage.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_set>

namespace platform::xbase {

using namespace cdx;

namespace {

constexpr std::size_t kCacheLimit = 32768;      // pages (16 MiB)
constexpr std::size_t kNodeCacheLimit = 2048;   // decoded pages: every interior page of a few large tags

using byte_order::readBe32;
using byte_order::readLe16;
using byte_order::readLe32;
using byte_order::writeBe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

int bitsFor(std::uint64_t v) {
    int n = 0;
    while (v) { ++n; v >>= 1; }
    return n;
}

int trailCount(const QByteArray& key, char fill) {
    int n = 0;
    for (qsizetype i = key.size() - 1; i >= 0 && key[i] == fill; --i) ++n;
    return n;
}

int dupCount(const QByteArray& prev, const QByteArray& key, int trail) {
    const int limit = static_cast<int>(std::min(prev.size(), key.size())) ;
    int n = 0;
    while (n < limit && prev[n] == key[n]) ++n;
    return std::min(n, static_cast<int>(key.size()) - trail);
}

// Layout of the bit-packed leaf entries for a node whose greatest record number is maxRecno.
struct LeafLayout {
    int recBits, dupBits, trailBits, bytes;
};
LeafLayout leafLayout(int keyLength, std::uint32_t maxRecno) {
    LeafLayout l{};
    l.dupBits = l.trailBits = bitsFor(static_cast<std::uint64_t>(keyLength));
    const int need = std::max(bitsFor(maxRecno), 1) + 2 * l.dupBits;
    l.bytes = std::max((need + 7) / 8, 3);
    l.recBits = std::min(32, l.bytes * 8 - 2 * l.dupBits);
    return l;
}

// Bytes a run of leaf entries takes (entry bits plus stored key bytes).
int leafSize(const std::vector<Entry>& e, std::size_t from, std::size_t to, int keyLength, char fill) {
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
void putLeafHeader(std::uint8_t* p, const LeafLayout& l, int used) {
    writeLe16(p + 12, static_cast<std::uint16_t>(kLeafDataSize - used));
    writeLe32(p + 14, l.recBits == 32 ? 0xFFFFFFFFu : ((1u << l.recBits) - 1));
    p[18] = static_cast<std::uint8_t>((1u << l.dupBits) - 1);
    p[19] = static_cast<std::uint8_t>((1u << l.trailBits) - 1);
    p[20] = static_cast<std::uint8_t>(l.recBits);
    p[21] = static_cast<std::uint8_t>(l.dupBits);
    p[22] = static_cast<std::uint8_t>(l.trailBits);
    p[23] = static_cast<std::uint8_t>(l.bytes);
}

// Entry `index` of a leaf page: record number and the counts of duplicate and trailing bytes,
// bit-packed little-endian.
void putLeafEntry(std::uint8_t* p, std::size_t index, const LeafLayout& l, std::uint32_t recno, int dup, int trail) {
    const std::uint64_t v = std::uint64_t(recno) | (std::uint64_t(dup) << l.recBits) |
                            (std::uint64_t(trail) << (l.recBits + l.dupBits));
    std::uint8_t* ep = p + kLeafDataStart + index * std::size_t(l.bytes);
    for (int j = 0; j < l.bytes; ++j) ep[j] = (v >> (8 * j)) & 0xFF;
}

QByteArray tagNameKey(const QString& name) { return characterKey(toWindows1252(name.toUpper()), kTagNameLength); }

// The sort order of a bulk build: (key, record number), keys of one fixed width.
struct SortItem {
    std::uint64_t head;  // the first eight key bytes, big-endian (zeros past a shorter key)
    std::uint32_t recno;
    std::uint32_t index;  // into the unsorted keys
};

std::uint64_t keyHead(const char* key, int keyLength) {
    std::uint64_t head = 0;
    for (int j = 0; j < 8; ++j)
        head = (head << 8) | (j < keyLength ? static_cast<unsigned char>(key[j]) : 0u);
    return head;
}

// Sorts the items of `keys`. Keys of a tag come in record order from a table, so a stable
// radix sort on the head does nearly all the work; only runs of equal heads of keys longer than
// eight bytes are sorted further. Input in any other order takes a comparison sort.
void sortKeys(const cdx::FlatKeys& keys, std::vector<SortItem>& items) {
    const int kl = keys.keyLength;
    const std::size_t n = keys.size();
    items.resize(n);
    bool recnoOrdered = true;
    for (std::size_t i = 0; i < n; ++i) {
        items[i] = SortItem{keyHead(keys.key(i), kl), keys.recnos[i], static_cast<std::uint32_t>(i)};
        if (i && keys.recnos[i] < keys.recnos[i - 1]) recnoOrdered = false;
    }
    auto restLess = [&](const SortItem& a, const SortItem& b) {
        if (kl > 8) {
            const int c = std::memcmp(keys.key(a.index) + 8, keys.key(b.index) + 8, std::size_t(kl - 8));
            if (c) return c < 0;
        }
        return a.recno < b.recno;
    };
    if (!recnoOrdered || n < 256) {
        std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
            if (a.head != b.head) return a.head < b.head;
            return restLess(a, b);
        });
        return;
    }
    // Four stable passes of sixteen bits, least significant first; a pass in which every item
    // has the same digit changes nothing and is left out.
    std::vector<std::uint32_t> counts(4 * 65536, 0);
    for (const SortItem& it : items)
        for (int d = 0; d < 4; ++d) ++counts[std::size_t(d) * 65536 + ((it.head >> (16 * d)) & 0xFFFF)];
    std::vector<SortItem> other(n);
    for (int d = 0; d < 4; ++d) {
        std::uint32_t* c = counts.data() + std::size_t(d) * 65536;
        if (c[(items[0].head >> (16 * d)) & 0xFFFF] == n) continue;
        std::uint32_t sum = 0;
        for (int v = 0; v < 65536; ++v) {
            const std::uint32_t k = c[v];
            c[v] = sum;
            sum += k;
        }
        for (const SortItem& it : items) other[c[(it.head >> (16 * d)) & 0xFFFF]++] = it;
        items.swap(other);
    }
    if (kl <= 8) return;  // equal heads are equal keys, already in record order
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && items[j].head == items[i].head) ++j;
        if (j - i > 1) std::sort(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j), restLess);
        i = j;
    }
}

int trailBytes(const char* key, int keyLength, char fill) {
    int n = 0;
    while (n < keyLength && key[keyLength - 1 - n] == fill) ++n;
    return n;
}

}  // namespace

namespace cdx {

int interiorCapacity(int keyLength) { return kInteriorDataSize / (keyLength + 8); }

int compareEntries(const QByteArray& ak, std::uint32_t ar, const QByteArray& bk, std::uint32_t br) {
    const int c = compareKeys(ak, bk);
    if (c) return c;
    return ar < br ? -1 : (ar > br ? 1 : 0);
}

}  // namespace cdx

// ---------------------------------------------------------------------------------------------
// Pages

CdxFile::Impl::~Impl() {
    unmap();
    if (fd >= 0) ::close(fd);
}

void CdxFile::Impl::unmap() {
    if (map) ::munmap(const_cast<std::uint8_t*>(map), static_cast<size_t>(mapReserved));
    map = nullptr;
    mapLength = mapReserved = 0;
}

Status CdxFile::Impl::remap() {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ioError(QStringLiteral("Dateigröße unbekannt"));
    const auto length = static_cast<std::uint64_t>(st.st_size);
    // The mapping reaches past the end of the file, so that a growing file seldom needs a new
    // one; only the part the file holds (mapLength) is ever read.
    if (map && length <= mapReserved) {
        mapLength = length;
        return {};
    }
    unmap();
    if (length == 0) return {};
    const std::uint64_t reserved = length + std::max<std::uint64_t>(length / 4, 16u << 20);
    void* m = ::mmap(nullptr, static_cast<size_t>(reserved), PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return ioError(QStringLiteral("Die Datei lässt sich nicht einblenden"));
    map = static_cast<const std::uint8_t*>(m);
    mapLength = length;
    mapReserved = reserved;
    return {};
}

std::uint32_t CdxFile::Impl::diskCounter() const {
    if (map && mapLength >= 12) {
        // One aligned load: a writer's change to the counter is seen whole or not at all.
        const std::uint32_t v = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(map + 8), __ATOMIC_ACQUIRE);
        std::uint8_t b[4];
        std::memcpy(b, &v, 4);
        return readLe32(b);
    }
    std::uint8_t b[4];
    if (::pread(fd, b, 4, 8) != 4) return ~knownCounter;  // unreadable: certainly not what we know
    return readLe32(b);
}

Status CdxFile::Impl::corrupt(const QString& what) const {
    return Status::failure(QStringLiteral("Die Indexdatei %1 ist beschädigt: %2").arg(path, what));
}

Status CdxFile::Impl::ioError(const QString& what) const {
    return Status::failure(QStringLiteral("Fehler beim Zugriff auf die Indexdatei %1: %2 (%3)")
                               .arg(path, what, QString::fromLocal8Bit(std::strerror(errno))));
}

Status CdxFile::Impl::checkOffset(std::uint32_t offset) const {
    if (offset % kPageSize != 0 || offset < kHeaderSize || offset >= fileSize)
        return corrupt(QStringLiteral("Seitenverweis %1 zeigt nicht auf eine Seite der Datei.").arg(offset));
    return {};
}

Result<const std::uint8_t*> CdxFile::Impl::page(std::uint32_t offset) {
    if (offset % kPageSize != 0 || offset + std::uint64_t(kPageSize) > fileSize)
        return corrupt(QStringLiteral("Seitenverweis %1 zeigt nicht auf eine Seite der Datei.").arg(offset));
    if (mapped && cache.empty()) return mappedPage(offset);
    HotSlot& slot = hotSlot(offset);
    if (slot.offset == offset) return static_cast<const std::uint8_t*>(slot.page->bytes.data());
    auto it = cache.find(offset);
    if (it != cache.end()) {
        slot = HotSlot{offset, &it->second};
        return static_cast<const std::uint8_t*>(it->second.bytes.data());
    }
    if (mapped) return mappedPage(offset);
    if (auto s = trimCache(); !s) return s;
    Page p;
    ssize_t got = 0;
    while (got < ssize_t(kPageSize)) {
        const ssize_t n = ::pread(fd, p.bytes.data() + got, kPageSize - got, offset + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ioError(QStringLiteral("Seite %1 ist nicht lesbar").arg(offset));
        if (n == 0) break;
        got += n;
    }
    if (got < ssize_t(kPageSize))  // a page we allocated but never wrote reads as zeros
        std::memset(p.bytes.data() + got, 0, kPageSize - got);
    auto [pos, _] = cache.emplace(offset, p);
    hotSlot(offset) = HotSlot{offset, &pos->second};
    return static_cast<const std::uint8_t*>(pos->second.bytes.data());
}

Result<const std::uint8_t*> CdxFile::Impl::mappedPage(std::uint32_t offset) {
    static const std::array<std::uint8_t, kPageSize> zeros{};
    if (offset + std::uint64_t(kPageSize) > mapLength)
        if (auto s = remap(); !s) return s;
    // A page we allocated but never wrote reads as zeros.
    if (offset + std::uint64_t(kPageSize) > mapLength) return zeros.data();
    return map + offset;
}

Result<std::uint8_t*> CdxFile::Impl::mutablePage(std::uint32_t offset) {
    if (readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(path));
    if (mapped) {
        // Changes go to a private copy until writeBack() writes it.
        auto it = cache.find(offset);
        if (it == cache.end()) {
            auto p = page(offset);
            if (!p) return p.status();
            Page copy;
            std::memcpy(copy.bytes.data(), *p, kPageSize);
            it = cache.emplace(offset, copy).first;
        }
        hotSlot(offset) = HotSlot{offset, &it->second};
        nodes.erase(offset);
        markDirty(offset, it->second);
        return it->second.bytes.data();
    }
    auto p = page(offset);
    if (!p) return p.status();
    nodes.erase(offset);
    Page& pg = *hotSlot(offset).page;  // page() just put it there
    markDirty(offset, pg);
    return pg.bytes.data();
}

Status CdxFile::Impl::trimCache() {
    if (cache.size() < kCacheLimit) return {};
    if (auto s = writeBack(); !s) return s;
    // Drop an eighth of the pages, any ones but the file header, which nearly every call reads.
    std::size_t drop = kCacheLimit / 8;
    for (auto it = cache.begin(); it != cache.end() && drop > 0;) {
        if (it->first < kHeaderSize) { ++it; continue; }
        it = cache.erase(it);
        --drop;
    }
    forgetHot();
    return {};
}

Status CdxFile::Impl::writeBack() {
    if (dirtyList.empty()) return {};
    // The change counter tells other processes that their view of the file is stale. It is
    // odd while the pages go out (the file header, page 0, goes first) and even again once all
    // are written, so a reader without the lock knows whether what it read could be torn.
    if (!cache.count(0)) {
        Page p;
        if (mapped && mapLength >= kPageSize) {
            std::memcpy(p.bytes.data(), map, kPageSize);
        } else if (::pread(fd, p.bytes.data(), kPageSize, 0) != ssize_t(kPageSize)) {
            return ioError(QStringLiteral("Der Dateikopf ist nicht lesbar"));
        }
        cache.emplace(0, p);
        forgetHot();
    }
    std::uint32_t writing = 0;
    {
        Page& h = cache[0];
        writing = (readLe32(h.bytes.data() + 8) + 1) | 1u;
        writeLe32(h.bytes.data() + 8, writing);
        markDirty(0, h);
    }
    std::vector<std::uint32_t> dirty;
    dirty.swap(dirtyList);
    std::sort(dirty.begin(), dirty.end());
    // Runs of adjacent pages (a bulk build writes nothing else) go out in one call each.
    auto writePage = [&](std::uint32_t off, const Page& p) -> Status {
        std::size_t done = 0;
        while (done < kPageSize) {
            const ssize_t n = ::pwrite(fd, p.bytes.data() + done, kPageSize - done, off + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return ioError(QStringLiteral("Seite %1 ist nicht schreibbar").arg(off));
            done += std::size_t(n);
        }
        return {};
    };
    std::vector<std::pair<std::uint32_t, Page*>> run;
    auto writeRun = [&]() -> Status {
        if (run.empty()) return {};
        std::vector<iovec> iov(run.size());
        for (std::size_t i = 0; i < run.size(); ++i) iov[i] = iovec{run[i].second->bytes.data(), kPageSize};
        ssize_t n;
        do n = ::pwritev(fd, iov.data(), int(iov.size()), run.front().first);
        while (n < 0 && errno == EINTR);
        if (n != ssize_t(run.size() * kPageSize))  // short or failed: page by page, which names the failure
            for (const auto& [off, p] : run)
                if (auto s = writePage(off, *p); !s) return s;
        for (const auto& [off, p] : run) p->dirty = false;
        run.clear();
        return {};
    };
    for (std::uint32_t off : dirty) {
        auto it = cache.find(off);
        if (it == cache.end() || !it->second.dirty) continue;
        if (!run.empty() && (run.back().first + kPageSize != off || run.size() >= 256))
            if (auto s = writeRun(); !s) return s;
        run.push_back({off, &it->second});
    }
    if (auto s = writeRun(); !s) return s;
    std::uint8_t done[4];
    writeLe32(done, writing + 1);
    ssize_t n;
    do n = ::pwrite(fd, done, 4, 8);
    while (n < 0 && errno == EINTR);
    if (n != 4) return ioError(QStringLiteral("Der Dateikopf ist nicht schreibbar"));
    knownCounter = writing + 1;
    if (auto it = cache.find(0); it != cache.end()) std::memcpy(it->second.bytes.data() + 8, done, 4);
    if (mapped) {
        // Written pages are read from the mapping again.
        cache.clear();
        forgetHot();
    }
    fileSync->written();
    return {};
}

Result<std::uint32_t> CdxFile::Impl::allocate() {
    auto hp = page(0);
    if (!hp) return hp.status();
    const std::uint32_t head = readLe32(*hp + 4);
    if (head != kNone && checkOffset(head).ok()) {
        auto fp = page(head);
        if (!fp) return fp.status();
        std::uint32_t next = readLe32(*fp);
        if (next != kNone && (!checkOffset(next).ok() || next == head)) next = kNone;  // damaged list: drop it
        auto h = mutablePage(0);
        if (!h) return h.status();
        writeLe32(*h + 4, next);
        auto np = mutablePage(head);
        if (!np) return np.status();
        std::memset(*np, 0, kPageSize);
        return head;
    }
    if (head != kNone) {  // a damaged free list is forgotten rather than followed
        auto h = mutablePage(0);
        if (!h) return h.status();
        writeLe32(*h + 4, kNone);
    }
    if (fileSize + kPageSize > 0xFFFFFE00ull)
        return Status::failure(QStringLiteral("Die Indexdatei %1 hat ihre größte Länge erreicht.").arg(path));
    const auto off = static_cast<std::uint32_t>(fileSize);
    fileSize += kPageSize;
    if (auto s = trimCache(); !s) return s;
    markDirty(off, cache[off]);
    return off;
}

Result<std::uint32_t> CdxFile::Impl::allocateHeader() {
    // Tag headers take two adjacent pages; the free list holds single pages, so headers go to the end.
    if (fileSize + kHeaderSize > 0xFFFFFE00ull)
        return Status::failure(QStringLiteral("Die Indexdatei %1 hat ihre größte Länge erreicht.").arg(path));
    if (auto s = trimCache(); !s) return s;
    const auto off = static_cast<std::uint32_t>(fileSize);
    fileSize += kHeaderSize;
    markDirty(off, cache[off]);
    markDirty(off + kPageSize, cache[off + kPageSize]);
    return off;
}

Status CdxFile::Impl::release(std::uint32_t offset) {
    if (auto s = checkOffset(offset); !s) return s;
    auto hp = page(0);
    if (!hp) return hp.status();
    const std::uint32_t head = readLe32(*hp + 4);
    auto p = mutablePage(offset);
    if (!p) return p.status();
    std::memset(*p, 0, kPageSize);
    writeLe32(*p, head);
    auto h = mutablePage(0);
    if (!h) return h.status();
    writeLe32(*h + 4, offset);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Headers

Result<TagHeader> CdxFile::Impl::readHeader(std::uint32_t offset) {
    if (offset % kPageSize != 0 || offset + std::uint64_t(kHeaderSize) > fileSize)
        return corrupt(QStringLiteral("Tag-Kopf %1 liegt außerhalb der Datei.").arg(offset));
    std::array<std::uint8_t, kHeaderSize> b{};
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto p = page(offset + i * kPageSize);
        if (!p) return p.status();
        std::memcpy(b.data() + i * kPageSize, *p, kPageSize);
    }
    TagHeader h;
    h.root = readLe32(&b[0]);
    h.freeList = readLe32(&b[4]);
    h.counter = readLe32(&b[8]);
    h.keyLength = readLe16(&b[12]);
    h.options = b[14];
    h.descending = readLe16(&b[502]) != 0;
    const int forLen = readLe16(&b[506]);
    const int keyLen = readLe16(&b[510]);
    if (h.keyLength < 1 || h.keyLength > kMaxKeyLength)
        return corrupt(QStringLiteral("Tag-Kopf %1 nennt die Schlüssellänge %2.").arg(offset).arg(h.keyLength));
    if (!(h.options & kOptCompact))
        return corrupt(QStringLiteral("Tag-Kopf %1 beschreibt keinen kompakten Index.").arg(offset));
    if (keyLen > 512 || forLen > 512 || keyLen + forLen > 512)
        return corrupt(QStringLiteral("Tag-Kopf %1 hat einen zu langen Ausdrucksbereich.").arg(offset));
    auto text = [&](int from, int len) {
        const char* s = reinterpret_cast<const char*>(&b[512 + from]);
        int n = 0;
        while (n < len && s[n]) ++n;
        return fromWindows1252(s, n);
    };
    h.keyExpression = text(0, keyLen);
    h.forExpression = text(keyLen, forLen);
    h.keyType = IndexKeyType::Character;
    IndexKeyType t;
    if (b[496] == 'K' && b[497] == 'V' && keyTypeFromLetter(static_cast<char>(b[498]), &t)) {
        h.keyType = t;
        h.keyTypeRecorded = true;
    }
    return h;
}

Status CdxFile::Impl::writeHeader(std::uint32_t offset, const TagHeader& h) {
    std::array<std::uint8_t, kHeaderSize> b{};
    writeLe32(&b[0], h.root);
    writeLe32(&b[4], h.freeList);
    writeLe32(&b[8], h.counter);
    writeLe16(&b[12], static_cast<std::uint16_t>(h.keyLength));
    b[14] = h.options;
    b[15] = 1;  // signature
    // Our own mark of the key type in the reserved area: other engines ignore it, we need it to
    // know the fill byte of numeric and date keys.
    b[496] = 'K';
    b[497] = 'V';
    b[498] = static_cast<std::uint8_t>(h.keyType);
    writeLe16(&b[502], h.descending ? 1 : 0);
    const QByteArray key = toWindows1252(h.keyExpression);
    const QByteArray forExpr = toWindows1252(h.forExpression);
    const int keyPool = int(key.size()) + 1, forPool = int(forExpr.size()) + 1;
    if (keyPool + forPool > 512)
        return Status::failure(QStringLiteral("Schlüssel- und FOR-Ausdruck sind zusammen zu lang (höchstens 510 Zeichen)."));
    writeLe16(&b[506], static_cast<std::uint16_t>(forPool));
    writeLe16(&b[510], static_cast<std::uint16_t>(keyPool));
    std::memcpy(&b[512], key.constData(), key.size());
    std::memcpy(&b[512 + keyPool], forExpr.constData(), forExpr.size());
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto p = mutablePage(offset + i * kPageSize);
        if (!p) return p.status();
        if (offset == 0 && i == 0) {
            // The file header keeps its free list and change counter.
            std::memcpy(&b[4], *p + 4, 8);
        }
        std::memcpy(*p, b.data() + i * kPageSize, kPageSize);
    }
    return {};
}

Result<std::uint32_t> CdxFile::Impl::rootOf(const Tree& t) {
    auto p = page(t.header);
    if (!p) return p.status();
    const std::uint32_t root = readLe32(*p);
    if (auto s = checkOffset(root); !s) return s;
    return root;
}

Status CdxFile::Impl::setRoot(const Tree& t, std::uint32_t root) {
    auto p = mutablePage(t.header);
    if (!p) return p.status();
    writeLe32(*p, root);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Nodes

Result<Node> CdxFile::Impl::readNode(std::uint32_t offset, const Tree& t) {
    auto n = node(offset, t);
    if (!n) return n.status();
    return Node(**n);
}

Result<NodePtr> CdxFile::Impl::node(std::uint32_t offset, const Tree& t) {
    if (auto s = checkOffset(offset); !s) return s;
    if (auto it = nodes.find(offset); it != nodes.end() && it->second.keyLength == t.keyLength && it->second.fill == t.fill)
        return it->second.node;
    auto n = decodeNode(offset, t);
    if (!n) return n.status();
    auto shared = std::make_shared<const Node>(std::move(n).value());
    remember(offset, t, shared);
    return shared;
}

void CdxFile::Impl::remember(std::uint32_t offset, const Tree& t, NodePtr n) {
    if (nodes.size() >= kNodeCacheLimit) nodes.erase(nodes.begin());  // any one: cheap and fair enough
    nodes[offset] = Decoded{t.keyLength, t.fill, std::move(n)};
}

Result<Node> CdxFile::Impl::decodeNode(std::uint32_t offset, const Tree& t) {
    auto pr = page(offset);
    if (!pr) return pr.status();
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
        if (count > cap)
            return corrupt(QStringLiteral("Seite %1 hat %2 Schlüssel (zulässig sind höchstens %3).").arg(offset).arg(count).arg(cap));
        n.entries.resize(count);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* e = p + kInteriorDataStart + i * (kl + 8);
            n.entries[i].key = QByteArray(reinterpret_cast<const char*>(e), kl);
            n.entries[i].recno = readBe32(e + kl);
            n.entries[i].child = readBe32(e + kl + 4);
        }
        return n;
    }
    std::vector<Entry>& es = n.entries;
    auto walked = walkLeaf(offset, p, t, [&](int, const char* key, std::uint32_t recno) {
        es.push_back(Entry{QByteArray(key, kl), recno, 0});
        return false;
    });
    if (!walked) return walked.status();
    return n;
}

Result<int> CdxFile::Impl::scanLeaf(std::uint32_t offset, const Tree& t, const RawPredicate& geq, QByteArray* keyOut,
                                   std::uint32_t* recnoOut) {
    if (auto s = checkOffset(offset); !s) return s;
    auto pr = page(offset);
    if (!pr) return pr.status();
    const std::uint8_t* p = *pr;
    return walkLeaf(offset, p, t, [&](int, const char* key, std::uint32_t recno) {
        if (!geq(key, recno)) return false;
        *keyOut = QByteArray(key, t.keyLength);
        *recnoOut = recno;
        return true;
    });
}

template <typename Visit>
Result<int> CdxFile::Impl::walkLeaf(std::uint32_t offset, const std::uint8_t* p, const Tree& t, Visit&& visit) const {
    const int count = readLe16(p + 2);
    const std::uint32_t recMask = readLe32(p + 14);
    const std::uint8_t dupMask = p[18], trailMask = p[19];
    const int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
    if (bytes < 1 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 || recBits + dupBits + trailBits > bytes * 8)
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

bool CdxFile::Impl::fits(const Node& n, const Tree& t) const {
    if (!n.leaf()) return int(n.entries.size()) <= interiorCapacity(t.keyLength);
    return leafSize(n.entries, 0, n.entries.size(), t.keyLength, t.fill) <= kLeafDataSize;
}

Status CdxFile::Impl::writeNode(const Node& n, const Tree& t, bool remember) {
    if (!fits(n, t)) return Status::failure(QStringLiteral("Interner Fehler: Seite %1 ist übervoll.").arg(n.offset));
    auto pr = mutablePage(n.offset);
    if (!pr) return pr.status();
    std::uint8_t* p = *pr;
    if (remember) this->remember(n.offset, t, std::make_shared<const Node>(n));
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
        const int dup = i == 0 ? 0 : dupCount(n.entries[i - 1].key, e.key, trail);
        putLeafEntry(p, i, l, e.recno, dup, trail);
        const int stored = kl - dup - trail;
        keyPos -= stored;
        std::memcpy(p + keyPos, e.key.constData() + dup, stored);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Tree walks

Status CdxFile::Impl::descend(const Tree& t, const std::function<bool(const Entry&)>& geq, std::vector<Step>* path,
                              std::uint32_t* rawLeaf) {
    path->clear();
    auto root = rootOf(t);
    if (!root) return root.status();
    std::uint32_t off = *root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        for (const Step& s : *path)
            if (s.node->offset == off)
                return corrupt(QStringLiteral("Zyklus in den Seitenverweisen bei Seite %1.").arg(off));
        // An interior page decoded before is taken as it is, without a look at the raw page.
        const auto known = nodes.find(off);
        const bool knownInterior = known != nodes.end() && known->second.keyLength == t.keyLength &&
                                   known->second.fill == t.fill && !known->second.node->leaf();
        if (rawLeaf && !knownInterior) {
            if (auto s = checkOffset(off); !s) return s;
            auto p = page(off);
            if (!p) return p.status();
            if (readLe16(*p) & kAttrLeaf) {
                *rawLeaf = off;
                return {};
            }
        }
        NodePtr n;
        if (knownInterior) {
            n = known->second.node;
        } else {
            auto decoded = node(off, t);
            if (!decoded) return decoded.status();
            n = std::move(decoded).value();
        }
        const auto& es = n->entries;
        auto it = std::partition_point(es.begin(), es.end(), [&](const Entry& e) { return !geq(e); });
        int index = int(it - es.begin());
        if (n->leaf()) {
            path->push_back({std::move(n), index});
            return {};
        }
        if (es.empty()) return corrupt(QStringLiteral("Die innere Seite %1 hat keine Schlüssel.").arg(off));
        if (index == int(es.size())) index = int(es.size()) - 1;
        off = es[index].child;
        path->push_back({std::move(n), index});
    }
    return corrupt(QStringLiteral("Der Indexbaum ist tiefer als %1 Ebenen.").arg(kMaxDepth));
}

Status CdxFile::Impl::pathToEntry(const Tree& t, const QByteArray& key, std::uint32_t recno, std::vector<Step>* path,
                                  std::vector<Node>* nodes) {
    if (auto s = descend(t, [&](const Entry& e) { return compareEntries(e.key, e.recno, key, recno) >= 0; }, path); !s)
        return s;
    nodes->clear();
    for (const Step& st : *path) nodes->push_back(*st.node);
    return {};
}

Result<bool> CdxFile::Impl::insert(const Tree& t, const QByteArray& key, std::uint32_t recno) {
    std::vector<Step> path;
    if (t.unique) {
        if (auto s = descend(t, [&](const Entry& e) { return compareKeys(e.key, key) >= 0; }, &path); !s) return s;
        const Step& leaf = path.back();
        if (leaf.index < int(leaf.node->entries.size())) {
            if (leaf.node->entries[leaf.index].key == key) return false;
        } else if (leaf.node->right != kNone) {
            auto r = node(leaf.node->right, t);
            if (!r) return r.status();
            if (!(*r)->entries.empty() && (*r)->entries.front().key == key) return false;
        }
    }
    std::vector<Node> nodes;
    if (auto s = pathToEntry(t, key, recno, &path, &nodes); !s) return s;
    {
        const int at = path.back().index;
        auto& es = nodes.back().entries;
        if (at < int(es.size()) && es[at].key == key && es[at].recno == recno)
            return false;  // the very entry is there already
        es.insert(es.begin() + at, Entry{key, recno, 0});
    }
    ++generation;
    // Rewrite the path bottom-up: a node that overflows is split in two, the new right half
    // goes into the parent beside it; every parent entry carries the greatest key of its child.
    bool split = false;
    Entry leftMax, rightMax;
    for (int level = int(path.size()) - 1; level >= 0; --level) {
        Node& n = nodes[level];
        if (level < int(path.size()) - 1) {
            const int i = path[level].index;
            // The child kept its greatest entry and did not split: nothing above changes.
            if (!split && n.entries[i].recno == leftMax.recno && n.entries[i].key == leftMax.key) break;
            n.entries[i].key = leftMax.key;
            n.entries[i].recno = leftMax.recno;
            if (split) n.entries.insert(n.entries.begin() + i + 1, rightMax);
        }
        split = false;
        if (fits(n, t)) {
            if (auto s = writeNode(n, t); !s) return s;
            leftMax = Entry{n.entries.back().key, n.entries.back().recno, n.offset};
            continue;
        }
        // Split where both halves fit, as near the middle (by bytes for leaves) as possible.
        const std::size_t count = n.entries.size();
        std::size_t cut = count / 2;
        if (n.leaf()) {
            const int total = leafSize(n.entries, 0, count, t.keyLength, t.fill);
            int acc = 0;
            for (std::size_t i = 0; i < count; ++i) {
                acc = leafSize(n.entries, 0, i + 1, t.keyLength, t.fill);
                if (acc * 2 >= total) { cut = std::max<std::size_t>(1, i); break; }
            }
            auto ok = [&](std::size_t c) {
                return c > 0 && c < count && leafSize(n.entries, 0, c, t.keyLength, t.fill) <= kLeafDataSize &&
                       leafSize(n.entries, c, count, t.keyLength, t.fill) <= kLeafDataSize;
            };
            std::size_t found = 0;
            for (std::size_t d = 0; d < count && !found; ++d) {
                if (cut >= d && ok(cut - d)) found = cut - d;
                else if (ok(cut + d)) found = cut + d;
            }
            if (!found) return Status::failure(QStringLiteral("Interner Fehler: Blattseite lässt sich nicht teilen."));
            cut = found;
        }
        auto newOff = allocate();
        if (!newOff) return newOff.status();
        Node right;
        right.offset = *newOff;
        right.attr = n.attr & ~kAttrRoot;
        right.left = n.offset;
        right.right = n.right;
        right.entries.assign(std::make_move_iterator(n.entries.begin() + cut), std::make_move_iterator(n.entries.end()));
        n.entries.resize(cut);
        const bool wasRoot = n.root();
        n.attr &= ~kAttrRoot;
        n.right = right.offset;
        if (right.right != kNone) {
            auto rr = readNode(right.right, t);
            if (!rr) return rr.status();
            rr.value().left = right.offset;
            if (auto s = writeNode(*rr, t); !s) return s;
        }
        if (auto s = writeNode(n, t); !s) return s;
        if (auto s = writeNode(right, t); !s) return s;
        leftMax = Entry{n.entries.back().key, n.entries.back().recno, n.offset};
        rightMax = Entry{right.entries.back().key, right.entries.back().recno, right.offset};
        split = true;
        if (wasRoot) {
            auto rootOff = allocate();
            if (!rootOff) return rootOff.status();
            Node root;
            root.offset = *rootOff;
            root.attr = kAttrRoot;
            root.entries = {leftMax, rightMax};
            if (auto s = writeNode(root, t); !s) return s;
            if (auto s = setRoot(t, root.offset); !s) return s;
        }
    }
    return true;
}

Result<bool> CdxFile::Impl::remove(const Tree& t, const QByteArray& key, std::uint32_t recno) {
    std::vector<Step> path;
    std::vector<Node> nodes;
    if (auto s = pathToEntry(t, key, recno, &path, &nodes); !s) return s;
    {
        const int at = path.back().index;
        auto& es = nodes.back().entries;
        if (at >= int(es.size()) || es[at].key != key || es[at].recno != recno) return false;
        es.erase(es.begin() + at);
    }
    ++generation;
    // What the level below asks of its parent entry at path[level].index.
    enum class Change { Update, Drop, MergedRight, MergedLeft } change = Change::Update;
    Entry childMax;
    auto relink = [&](std::uint32_t off, bool setLeft, std::uint32_t to) -> Status {
        if (off == kNone) return {};
        auto sib = readNode(off, t);
        if (!sib) return sib.status();
        (setLeft ? sib.value().left : sib.value().right) = to;
        return writeNode(*sib, t);
    };
    for (int level = int(path.size()) - 1; level >= 0; --level) {
        Node& n = nodes[level];
        if (level < int(path.size()) - 1) {
            const int i = path[level].index;
            // The child kept its greatest entry: nothing above changes.
            if (change == Change::Update && n.entries[i].recno == childMax.recno && n.entries[i].key == childMax.key)
                break;
            switch (change) {
            case Change::Update:
                n.entries[i].key = childMax.key;
                n.entries[i].recno = childMax.recno;
                break;
            case Change::Drop: n.entries.erase(n.entries.begin() + i); break;
            case Change::MergedRight:  // child i absorbed child i+1
                n.entries[i].key = childMax.key;
                n.entries[i].recno = childMax.recno;
                n.entries.erase(n.entries.begin() + i + 1);
                break;
            case Change::MergedLeft:  // child i-1 absorbed child i
                n.entries[i - 1].key = childMax.key;
                n.entries[i - 1].recno = childMax.recno;
                n.entries.erase(n.entries.begin() + i);
                break;
            }
        }
        change = Change::Update;
        if (level == 0) {
            // The root: an interior root with one child gives way to that child.
            Node* root = &n;
            Node child;
            int guard = 0;
            while (!root->leaf() && root->entries.size() == 1 && guard++ < kMaxDepth) {
                auto c = readNode(root->entries.front().child, t);
                if (!c) return c.status();
                if (auto s = release(root->offset); !s) return s;
                child = std::move(c).value();
                child.attr |= kAttrRoot;
                child.left = child.right = kNone;
                root = &child;
            }
            if (!root->leaf() && root->entries.empty()) {  // nothing left: an empty leaf root
                root->attr = kAttrRoot | kAttrLeaf;
            }
            if (auto s = writeNode(*root, t); !s) return s;
            if (root->offset != n.offset)
                if (auto s = setRoot(t, root->offset); !s) return s;
            break;
        }
        Node& parent = nodes[level - 1];
        const int pi = path[level - 1].index;
        if (n.entries.empty()) {
            if (auto s = relink(n.left, false, n.right); !s) return s;
            if (auto s = relink(n.right, true, n.left); !s) return s;
            if (auto s = release(n.offset); !s) return s;
            change = Change::Drop;
            continue;
        }
        const bool underfull = n.leaf() ? leafSize(n.entries, 0, n.entries.size(), t.keyLength, t.fill) < kLeafDataSize / 3
                                        : int(n.entries.size()) < interiorCapacity(t.keyLength) / 3;
        if (underfull && parent.entries.size() > 1) {
            const bool withRight = pi + 1 < int(parent.entries.size());
            auto sib = readNode(parent.entries[withRight ? pi + 1 : pi - 1].child, t);
            if (!sib) return sib.status();
            Node& leftNode = withRight ? n : sib.value();
            Node& rightNode = withRight ? sib.value() : n;
            Node merged = leftNode;
            merged.entries.insert(merged.entries.end(), rightNode.entries.begin(), rightNode.entries.end());
            merged.right = rightNode.right;
            if (leftNode.leaf() == rightNode.leaf() && fits(merged, t)) {
                if (auto s = relink(rightNode.right, true, merged.offset); !s) return s;
                if (auto s = release(rightNode.offset); !s) return s;
                if (auto s = writeNode(merged, t); !s) return s;
                childMax = Entry{merged.entries.back().key, merged.entries.back().recno, merged.offset};
                change = withRight ? Change::MergedRight : Change::MergedLeft;
                continue;
            }
        }
        if (auto s = writeNode(n, t); !s) return s;
        childMax = Entry{n.entries.back().key, n.entries.back().recno, n.offset};
    }
    return true;
}

Result<std::uint32_t> CdxFile::Impl::build(const Tree& t, const FlatKeys& keys) {
    const int kl = t.keyLength;
    const std::size_t n = keys.size();
    // Compression of each key against the one before it (the first of a leaf stores all of it).
    std::vector<std::uint8_t> trail(n), dup(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char* k = keys.key(i);
        trail[i] = static_cast<std::uint8_t>(trailBytes(k, kl, t.fill));
        int d = 0;
        if (i) {
            const char* prev = keys.key(i - 1);
            while (d < kl && prev[d] == k[d]) ++d;
            d = std::min(d, kl - trail[i]);
        }
        dup[i] = static_cast<std::uint8_t>(d);
    }
    // Leaves: as many entries as fit.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (std::size_t start = 0; start < n;) {
        std::uint32_t maxRec = 0;
        int keyBytes = 0;
        std::size_t end = start;
        for (; end < n; ++end) {
            const std::uint32_t mr = std::max(maxRec, keys.recnos[end]);
            const int kb = keyBytes + kl - (end == start ? 0 : dup[end]) - trail[end];
            if (int(end - start + 1) * leafLayout(kl, mr).bytes + kb > kLeafDataSize) break;
            maxRec = mr;
            keyBytes = kb;
        }
        groups.push_back({start, end});
        start = end;
    }
    if (groups.empty()) groups.push_back({0, 0});

    auto allocateLevel = [&](std::size_t count) -> Result<std::vector<std::uint32_t>> {
        std::vector<std::uint32_t> offsets(count);
        for (auto& o : offsets) {
            auto a = allocate();
            if (!a) return a.status();
            o = *a;
        }
        return offsets;
    };
    auto startPage = [&](std::uint32_t off, std::uint16_t attr, std::size_t g, const std::vector<std::uint32_t>& offs,
                         std::size_t count) -> Result<std::uint8_t*> {
        nodes.erase(off);
        auto pr = mutablePage(off);
        if (!pr) return pr.status();
        std::uint8_t* p = *pr;
        std::memset(p, 0, kPageSize);
        writeLe16(p, attr);
        writeLe16(p + 2, static_cast<std::uint16_t>(count));
        writeLe32(p + 4, g == 0 ? kNone : offs[g - 1]);
        writeLe32(p + 8, g + 1 == offs.size() ? kNone : offs[g + 1]);
        return p;
    };

    // An entry of the level above: the greatest key of a page (by its index in `keys`) and the page.
    struct Upper {
        std::uint32_t last;
        std::uint32_t child;
    };
    std::vector<Upper> upper;
    {
        auto offs = allocateLevel(groups.size());
        if (!offs) return offs.status();
        const std::uint16_t attr = static_cast<std::uint16_t>(kAttrLeaf | (groups.size() == 1 ? kAttrRoot : 0));
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto [from, to] = groups[g];
            auto pr = startPage((*offs)[g], attr, g, *offs, to - from);
            if (!pr) return pr.status();
            std::uint8_t* p = *pr;
            std::uint32_t maxRec = 0;
            int used = 0;
            for (std::size_t i = from; i < to; ++i) {
                maxRec = std::max(maxRec, keys.recnos[i]);
                used += kl - (i == from ? 0 : dup[i]) - trail[i];
            }
            const LeafLayout l = leafLayout(kl, maxRec);
            used += int(to - from) * l.bytes;
            putLeafHeader(p, l, used);
            int keyPos = int(kPageSize);
            for (std::size_t i = from; i < to; ++i) {
                const int d = i == from ? 0 : dup[i];
                putLeafEntry(p, i - from, l, keys.recnos[i], d, trail[i]);
                const int stored = kl - d - trail[i];
                keyPos -= stored;
                std::memcpy(p + keyPos, keys.key(i) + d, std::size_t(stored));
            }
            if (to > from) upper.push_back(Upper{static_cast<std::uint32_t>(to - 1), (*offs)[g]});
        }
        if (groups.size() == 1) return (*offs)[0];
    }
    // Interior levels until one page holds them all.
    const std::size_t cap = std::size_t(interiorCapacity(kl));
    while (true) {
        const std::size_t pages = (upper.size() + cap - 1) / cap;
        auto offs = allocateLevel(pages);
        if (!offs) return offs.status();
        const std::uint16_t attr = pages == 1 ? kAttrRoot : 0;
        std::vector<Upper> next;
        next.reserve(pages);
        for (std::size_t g = 0; g < pages; ++g) {
            const std::size_t from = g * cap, to = std::min(upper.size(), from + cap);
            auto pr = startPage((*offs)[g], attr, g, *offs, to - from);
            if (!pr) return pr.status();
            for (std::size_t i = from; i < to; ++i) {
                std::uint8_t* e = *pr + kInteriorDataStart + (i - from) * std::size_t(kl + 8);
                std::memcpy(e, keys.key(upper[i].last), std::size_t(kl));
                writeBe32(e + kl, keys.recnos[upper[i].last]);
                writeBe32(e + kl + 4, upper[i].child);
            }
            next.push_back(Upper{upper[to - 1].last, (*offs)[g]});
        }
        if (pages == 1) return (*offs)[0];
        upper.swap(next);
    }
}

void CdxFile::Impl::collectPages(const Tree& t, std::vector<std::uint32_t>* pages) {
    auto root = rootOf(t);
    if (!root) return;
    std::vector<std::uint32_t> todo{*root};
    const std::uint64_t bound = pageCount();
    std::unordered_set<std::uint32_t> seen;
    while (!todo.empty() && pages->size() <= bound) {
        const std::uint32_t off = todo.back();
        todo.pop_back();
        if (!seen.insert(off).second) continue;
        auto n = readNode(off, t);
        if (!n) continue;
        pages->push_back(off);
        if (!n->leaf())
            for (const Entry& e : n->entries) todo.push_back(e.child);
    }
}

// ---------------------------------------------------------------------------------------------
// Tags

Status CdxFile::Impl::loadTags() {
    tags.clear();
    auto fh = readHeader(0);
    if (!fh) return fh.status();
    knownCounter = fh->counter;
    Tree dir;
    std::vector<Step> path;
    if (auto s = descend(dir, [](const Entry&) { return true; }, &path); !s) return s;
    Node leaf = *path.back().node;
    std::uint64_t guard = 0;
    while (true) {
        for (const Entry& e : leaf.entries) {
            auto h = readHeader(e.recno);
            if (!h) return h.status();
            Tag tag;
            tag.header = e.recno;
            tag.tagDef.name = fromWindows1252(e.key).trimmed();
            tag.tagDef.keyExpression = h->keyExpression;
            tag.tagDef.forExpression = h->forExpression;
            tag.tagDef.unique = h->options & kOptUnique;
            tag.tagDef.descending = h->descending;
            tag.tagDef.keyType = h->keyType;
            tag.tagDef.keyLength = h->keyLength;
            tag.tagDef.keyTypeRecorded = h->keyTypeRecorded;
            if (!h->keyTypeRecorded)
                if (auto it = keyTypes.find(e.recno); it != keyTypes.end()) tag.tagDef.keyType = it->second;
            tag.tree = Tree{e.recno, h->keyLength, keyFillByte(tag.tagDef.keyType), tag.tagDef.unique, h->descending};
            tags.push_back(tag);
        }
        if (leaf.right == kNone) break;
        if (++guard > pageCount()) return corrupt(QStringLiteral("Zyklus im Tag-Verzeichnis."));
        auto r = readNode(leaf.right, dir);
        if (!r) return r.status();
        if (!r->leaf() || r->left != leaf.offset)
            return corrupt(QStringLiteral("Die Verkettung des Tag-Verzeichnisses bei Seite %1 ist falsch.").arg(leaf.right));
        leaf = std::move(r).value();
    }
    return {};
}

const CdxFile::Impl::Tag* CdxFile::Impl::findTag(const QString& name) const {
    for (const Tag& t : tags)
        if (t.tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

Result<const CdxFile::Impl::Tag*> CdxFile::Impl::requireTag(const QString& name) const {
    if (const Tag* t = findTag(name)) return t;
    return Status::failure(QStringLiteral("Die Indexdatei %1 hat keinen Tag %2.").arg(path, name));
}

Result<QByteArray> CdxFile::Impl::normaliseKey(const Tag& tag, const QByteArray& key) const {
    const int kl = tag.tagDef.keyLength;
    if (key.size() == kl) return key;
    if (tag.tagDef.keyType == IndexKeyType::Character && key.size() < kl) return characterKey(key, kl);
    return Status::failure(QStringLiteral("Der Schlüssel hat die Länge %1, der Tag %2 erwartet %3.")
                               .arg(key.size())
                               .arg(tag.tagDef.name)
                               .arg(kl));
}

// ---------------------------------------------------------------------------------------------
// CdxFile

CdxFile::CdxFile(std::unique_ptr<Impl> d) : d_(std::move(d)) {}

CdxFile::~CdxFile() {
    if (d_ && !d_->readOnly) (void)d_->writeBack();
}

Result<std::unique_ptr<CdxFile>> CdxFile::create(const QString& nativePath) {
    auto d = std::make_unique<Impl>();
    d->path = nativePath;
    d->fd = ::open(QFile::encodeName(nativePath).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (d->fd < 0)
        return Status::failure(QStringLiteral("Die Indexdatei %1 kann nicht angelegt werden: %2")
                                   .arg(nativePath, QString::fromLocal8Bit(std::strerror(errno))));
    d->fileSync.emplace(d->fd, nativePath, true);
    d->fileSize = kHeaderSize;
    for (std::uint32_t off : {0u, kPageSize}) d->markDirty(off, d->cache[off]);
    TagHeader h;
    h.freeList = kNone;
    h.keyLength = kTagNameLength;
    h.options = kOptCompact | kOptCompound;
    auto rootOff = d->allocate();
    if (!rootOff) return rootOff.status();
    h.root = *rootOff;
    {
        auto p = d->mutablePage(0);
        if (!p) return p.status();
        writeLe32(*p + 4, kNone);
    }
    if (auto s = d->writeHeader(0, h); !s) return s;
    Node root;
    root.offset = *rootOff;
    root.attr = kAttrRoot | kAttrLeaf;
    if (auto s = d->writeNode(root, Tree{}); !s) return s;
    if (auto s = d->writeBack(); !s) return s;
    return std::unique_ptr<CdxFile>(new CdxFile(std::move(d)));
}

Result<std::unique_ptr<CdxFile>> CdxFile::open(const QString& nativePath, bool readOnly) {
    auto d = std::make_unique<Impl>();
    d->path = nativePath;
    d->readOnly = readOnly;
    d->fd = ::open(QFile::encodeName(nativePath).constData(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (d->fd < 0)
        return Status::failure(QStringLiteral("Die Indexdatei %1 kann nicht geöffnet werden: %2")
                                   .arg(nativePath, QString::fromLocal8Bit(std::strerror(errno))));
    d->fileSync.emplace(d->fd, nativePath, !readOnly);
    struct stat st {};
    if (::fstat(d->fd, &st) != 0) return d->ioError(QStringLiteral("Dateigröße unbekannt"));
    d->fileSize = std::uint64_t(st.st_size) / kPageSize * kPageSize;
    if (d->fileSize < kHeaderSize + kPageSize) return d->corrupt(QStringLiteral("Die Datei ist zu kurz."));
    if (d->fileSize > 0xFFFFFE00ull) d->fileSize = 0xFFFFFE00ull;
    if (auto s = d->loadTags(); !s) return s;
    return std::unique_ptr<CdxFile>(new CdxFile(std::move(d)));
}

const QString& CdxFile::path() const { return d_->path; }
bool CdxFile::readOnly() const { return d_->readOnly; }

QList<CdxTagSpec> CdxFile::tags() const {
    QList<CdxTagSpec> out;
    for (const auto& t : d_->tags) out.append(t.tagDef);
    return out;
}

std::optional<CdxTagSpec> CdxFile::tag(const QString& name) const {
    if (const auto* t = d_->findTag(name)) return t->tagDef;
    return std::nullopt;
}

Status CdxFile::addTag(const CdxTagSpec& specIn, std::vector<CdxKeyEntry> keys) {
    if (d_->readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    CdxTagSpec tagDef = specIn;
    tagDef.name = tagDef.name.trimmed().toUpper();
    if (tagDef.name.isEmpty() || tagDef.name.size() > kTagNameLength || toWindows1252(tagDef.name).contains('\0') ||
        tagDef.name.contains(QLatin1Char(' ')))
        return Status::failure(QStringLiteral("Der Tag-Name \"%1\" ist ungültig (1 bis 10 Zeichen ohne Leerzeichen).").arg(specIn.name));
    if (tagDef.keyExpression.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Der Tag %1 hat keinen Schlüsselausdruck.").arg(tagDef.name));
    const int fixed = fixedKeyLength(tagDef.keyType);
    if (fixed) tagDef.keyLength = fixed;
    if (tagDef.keyLength < 1 || tagDef.keyLength > kMaxKeyLength)
        return Status::failure(QStringLiteral("Die Schlüssellänge %1 des Tags %2 ist ungültig (1 bis 240).")
                                   .arg(tagDef.keyLength)
                                   .arg(tagDef.name));
    if (toWindows1252(tagDef.keyExpression).size() + toWindows1252(tagDef.forExpression).size() + 2 > 512)
        return Status::failure(QStringLiteral("Schlüssel- und FOR-Ausdruck des Tags %1 sind zu lang.").arg(tagDef.name));
    // One buffer of fixed-width keys; each caller's key is let go as soon as it is copied.
    const int kl = tagDef.keyLength;
    const char fill = keyFillByte(tagDef.keyType);
    FlatKeys flat;
    flat.keyLength = kl;
    flat.bytes.resize(keys.size() * std::size_t(kl));
    flat.recnos.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        QByteArray& k = keys[i].key;
        if (k.size() != kl && !(tagDef.keyType == IndexKeyType::Character && k.size() < kl))
            return Status::failure(QStringLiteral("Der Schlüssel hat die Länge %1, der Tag %2 erwartet %3.")
                                       .arg(k.size())
                                       .arg(tagDef.name)
                                       .arg(kl));
        if (keys[i].recordNumber == 0)
            return Status::failure(QStringLiteral("Datensatznummer 0 im Tag %1.").arg(tagDef.name));
        char* out = flat.bytes.data() + i * std::size_t(kl);
        std::memcpy(out, k.constData(), std::size_t(k.size()));
        std::memset(out + k.size(), fill, std::size_t(kl - k.size()));
        flat.recnos[i] = keys[i].recordNumber;
        k = QByteArray();
    }
    keys = {};
    FlatKeys sorted;
    {
        std::vector<SortItem> items;
        sortKeys(flat, items);
        sorted.keyLength = kl;
        sorted.bytes.resize(flat.bytes.size());
        sorted.recnos.reserve(items.size());
        // A unique tag keeps the first record of each key; no tag holds one entry twice.
        for (const SortItem& it : items) {
            const char* k = flat.key(it.index);
            if (!sorted.recnos.empty()) {
                const char* last = sorted.key(sorted.size() - 1);
                if (std::memcmp(last, k, std::size_t(kl)) == 0 && (tagDef.unique || sorted.recnos.back() == it.recno))
                    continue;
            }
            std::memcpy(sorted.bytes.data() + sorted.size() * std::size_t(kl), k, std::size_t(kl));
            sorted.recnos.push_back(it.recno);
        }
        sorted.bytes.resize(sorted.size() * std::size_t(kl));
    }
    flat = {};
    if (d_->findTag(tagDef.name))
        if (auto s = removeTag(tagDef.name); !s) return s;
    ++d_->generation;
    auto headerOff = d_->allocateHeader();
    if (!headerOff) return headerOff.status();
    Tree tree{*headerOff, tagDef.keyLength, keyFillByte(tagDef.keyType), tagDef.unique, tagDef.descending};
    TagHeader h;
    h.keyLength = tagDef.keyLength;
    h.options = static_cast<std::uint8_t>(kOptCompact | (tagDef.unique ? kOptUnique : 0) |
                                          (tagDef.forExpression.trimmed().isEmpty() ? 0 : kOptFor));
    h.descending = tagDef.descending;
    h.keyExpression = tagDef.keyExpression;
    h.forExpression = tagDef.forExpression;
    h.keyType = tagDef.keyType;
    h.root = kNone;
    if (auto s = d_->writeHeader(*headerOff, h); !s) return s;
    auto root = d_->build(tree, sorted);
    if (!root) return root.status();
    if (auto s = d_->setRoot(tree, *root); !s) return s;
    auto inserted = d_->insert(Tree{}, tagNameKey(tagDef.name), *headerOff);
    if (!inserted) return inserted.status();
    return d_->loadTags();
}

Status CdxFile::setKeyType(const QString& name, IndexKeyType type) {
    auto tag = d_->requireTag(name);
    if (!tag) return tag.status();
    if ((*tag)->tagDef.keyTypeRecorded) {
        if ((*tag)->tagDef.keyType == type) return {};
        return Status::failure(QStringLiteral("Der Tag %1 hat den Schlüsseltyp %2.")
                                   .arg((*tag)->tagDef.name)
                                   .arg(QChar::fromLatin1(static_cast<char>((*tag)->tagDef.keyType))));
    }
    const int fixed = fixedKeyLength(type);
    if (fixed && fixed != (*tag)->tagDef.keyLength)
        return Status::failure(QStringLiteral("Der Tag %1 hat die Schlüssellänge %2, passend zum Typ wären %3.")
                                   .arg((*tag)->tagDef.name)
                                   .arg((*tag)->tagDef.keyLength)
                                   .arg(fixed));
    d_->keyTypes[(*tag)->header] = type;
    ++d_->generation;
    d_->nodes.clear();  // decoded with the old fill byte
    return d_->loadTags();
}

Status CdxFile::removeTag(const QString& name) {
    if (d_->readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    auto tag = d_->requireTag(name);
    if (!tag) return tag.status();
    const Impl::Tag t = **tag;
    auto removed = d_->remove(Tree{}, tagNameKey(t.tagDef.name), t.header);
    if (!removed) return removed.status();
    if (!*removed) return d_->corrupt(QStringLiteral("Der Tag %1 fehlt im Tag-Verzeichnis.").arg(t.tagDef.name));
    ++d_->generation;
    std::vector<std::uint32_t> pages;
    d_->collectPages(t.tree, &pages);
    pages.push_back(t.header);
    pages.push_back(t.header + kPageSize);
    for (std::uint32_t p : pages)
        if (auto s = d_->release(p); !s) return s;
    return d_->loadTags();
}

Result<bool> CdxFile::insertKey(const QString& tagName, const QByteArray& key, std::uint32_t recordNumber) {
    if (d_->readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    auto tag = d_->requireTag(tagName);
    if (!tag) return tag.status();
    auto k = d_->normaliseKey(**tag, key);
    if (!k) return k.status();
    if (recordNumber == 0) return Status::failure(QStringLiteral("Datensatznummer 0 im Tag %1.").arg((*tag)->tagDef.name));
    return d_->insert((*tag)->tree, *k, recordNumber);
}

Result<bool> CdxFile::removeKey(const QString& tagName, const QByteArray& key, std::uint32_t recordNumber) {
    if (d_->readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    auto tag = d_->requireTag(tagName);
    if (!tag) return tag.status();
    auto k = d_->normaliseKey(**tag, key);
    if (!k) return k.status();
    return d_->remove((*tag)->tree, *k, recordNumber);
}

Status CdxFile::flush() { return d_->readOnly ? Status() : d_->writeBack(); }

FileSync& CdxFile::fileSync() { return *d_->fileSync; }

Status CdxFile::invalidate() {
    if (auto s = flush(); !s) return s;
    return d_->reload();
}

Status CdxFile::Impl::reload() {
    cache.clear();
    forgetHot();
    nodes.clear();
    ++generation;
    stale = true;  // until the tags are read again in full
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ioError(QStringLiteral("Dateigröße unbekannt"));
    fileSize = std::min<std::uint64_t>(std::uint64_t(st.st_size) / kPageSize * kPageSize, 0xFFFFFE00ull);
    if (fileSize < kHeaderSize + kPageSize) return corrupt(QStringLiteral("Die Datei ist zu kurz."));
    if (mapped)
        if (auto s = remap(); !s) return s;
    if (auto s = loadTags(); !s) return s;
    stale = false;
    return {};
}

Result<bool> CdxFile::changedOnDisk() const {
    if (d_->stale) return true;
    if (!d_->map) {
        std::uint8_t b[4];
        const ssize_t n = ::pread(d_->fd, b, 4, 8);
        if (n != 4) return d_->ioError(QStringLiteral("Kopf nicht lesbar"));
        return readLe32(b) != d_->knownCounter;
    }
    return d_->diskCounter() != d_->knownCounter;
}

Status CdxFile::shareWithOtherProcesses() {
    if (d_->mapped) return {};
    if (auto s = flush(); !s) return s;
    // Without a mapping the file is read through the cache, under the lock, as before.
    if (auto s = d_->remap(); !s) return {};
    d_->mapped = true;
    d_->cache.clear();
    d_->forgetHot();
    return {};
}

Result<bool> CdxFile::beginUnlockedRead() {
    Impl& d = *d_;
    if (!d.mapped || !d.dirtyList.empty()) return false;
    const std::uint32_t now = d.diskCounter();
    if (now & 1u) return false;  // a writer is at work
    if (now != d.knownCounter || d.stale) {
        // Torn reads while reloading show as a failure or a moved counter; the caller then
        // takes the lock, under which the reload is repeated.
        if (auto s = d.reload(); !s) return false;
    }
    d.readCounter = d.knownCounter;
    return d.diskCounter() == d.readCounter && !(d.readCounter & 1u);
}

bool CdxFile::unlockedReadHeld() const { return d_->diskCounter() == d_->readCounter; }

Result<CdxCursor> CdxFile::cursor(const QString& tagName) {
    auto tag = d_->requireTag(tagName);
    if (!tag) return tag.status();
    auto s = std::make_unique<CdxCursor::State>();
    s->impl = d_.get();
    s->tree = (*tag)->tree;
    s->tagDef = (*tag)->tagDef;
    return CdxCursor(std::move(s));
}

}  // namespace platform::xbase
