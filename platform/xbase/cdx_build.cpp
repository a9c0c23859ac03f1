// A tag built in one go from all its keys: sorted, then written as full leaves from the left
// and the interior levels over them.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/cdx_leaf_format.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/parallel_work.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace platform::xbase {

using namespace cdx;
using byte_order::readLe32;
using byte_order::writeBe32;
using byte_order::writeLe16;
using byte_order::writeLe32;

namespace {

// The sort order of a bulk build: (key, record number), keys of one fixed width.
struct SortItem {
    std::uint64_t head;  // the first eight key bytes, big-endian (zeros past a shorter key)
    std::uint32_t recno;
    std::uint32_t index;  // into the unsorted keys
};

std::uint64_t keyHead(const char* key, int keyLength) {
    std::uint64_t head = 0;
    for (int j = 0; j < 8; ++j) head = (head << 8) | (j < keyLength ? static_cast<unsigned char>(key[j]) : 0u);
    return head;
}

template <class F>
void parallelSlices(std::size_t n, std::size_t minPerSlice, F fn) {
    parallel::slices(n, minPerSlice, fn);
}

using SortItems = std::vector<SortItem, UninitialisedAllocator<SortItem>>;

// The order of the entries of a tag: key bytes, then record number.
struct ItemLess {
    const cdx::FlatKeys& keys;
    bool operator()(const SortItem& a, const SortItem& b) const {
        if (a.head != b.head) return a.head < b.head;
        return restLess(a, b);
    }
    bool restLess(const SortItem& a, const SortItem& b) const {
        if (keys.keyLength > 8) {
            const int c = std::memcmp(keys.key(a.index) + 8, keys.key(b.index) + 8, std::size_t(keys.keyLength - 8));
            if (c) return c < 0;
        }
        return a.recno < b.recno;
    }
};

// Sorts the items of `keys` numbered [from, to) into items[from, to), using other[from, to)
// as scratch. Keys of a tag come in record order from a table, so a stable radix sort on the
// head does nearly all the work; only runs of equal heads of keys longer than eight bytes are
// sorted further. Input in any other order takes a comparison sort.
void radixBucket(const cdx::FlatKeys& keys, SortItem* a, SortItem* scratch, std::size_t n);

void sortRun(const cdx::FlatKeys& keys, SortItem* items, SortItem* other, std::size_t from, std::size_t to) {
    const int kl = keys.keyLength;
    const std::size_t n = to - from;
    SortItem* a = items + from;
    SortItem* b = other + from;
    bool recnoOrdered = true;
    for (std::size_t i = from; i < to; ++i) {
        a[i - from] = SortItem{keyHead(keys.key(i), kl), keys.recnos[i], static_cast<std::uint32_t>(i)};
        if (i > from && keys.recnos[i] < keys.recnos[i - 1]) recnoOrdered = false;
    }
    const ItemLess less{keys};
    if (n == 0) return;
    if (!recnoOrdered || n < 256) {
        std::sort(a, a + n, less);
        return;
    }
    // Below 65,536 keys the counters of sixteen-bit digits (a MiB) cost more than the keys.
    if (n < 65536) {
        radixBucket(keys, a, b, n);
        return;
    }
    // Four stable passes of sixteen bits, least significant first; a pass in which every item
    // has the same digit changes nothing and is left out.
    std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> counts(4 * 65536);
    std::fill(counts.begin(), counts.end(), 0u);
    for (std::size_t i = 0; i < n; ++i)
        for (int d = 0; d < 4; ++d) ++counts[std::size_t(d) * 65536 + ((a[i].head >> (16 * d)) & 0xFFFF)];
    for (int d = 0; d < 4; ++d) {
        std::uint32_t* c = counts.data() + std::size_t(d) * 65536;
        if (c[(a[0].head >> (16 * d)) & 0xFFFF] == n) continue;
        std::uint32_t sum = 0;
        for (int v = 0; v < 65536; ++v) {
            const std::uint32_t k = c[v];
            c[v] = sum;
            sum += k;
        }
        for (std::size_t i = 0; i < n; ++i) b[c[(a[i].head >> (16 * d)) & 0xFFFF]++] = a[i];
        std::swap(a, b);
    }
    // An odd number of passes left the run in the scratch buffer.
    if (a != items + from) std::copy(a, a + n, items + from);
    a = items + from;
    if (kl <= 8) return;  // equal heads are equal keys, already in record order
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && a[j].head == a[i].head) ++j;
        if (j - i > 1)
            std::sort(a + i, a + j, [&](const SortItem& x, const SortItem& y) { return less.restLess(x, y); });
        i = j;
    }
}

// Sorts the items of `keys`: runs sorted side by side on the cores, then merged pairwise (each
// round's merges side by side, too). The order is total (key, record number, and equal pairs
// are equal entries), so the result is the same however the work was cut.
void sortKeysMerged(const cdx::FlatKeys& keys, SortItems& items) {
    const std::size_t n = keys.size();
    items.resize(n);
    SortItems other(n);
    std::vector<std::size_t> bounds{0};
    std::mutex boundsMutex;
    parallelSlices(n, 1u << 16, [&](std::size_t from, std::size_t to) {
        sortRun(keys, items.data(), other.data(), from, to);
        std::lock_guard<std::mutex> lock(boundsMutex);
        bounds.push_back(to);
    });
    std::sort(bounds.begin(), bounds.end());
    const ItemLess less{keys};
    while (bounds.size() > 2) {
        std::vector<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
            const std::size_t lo = bounds[r], mid = bounds[r + 1];
            const std::size_t hi = r + 2 < bounds.size() ? bounds[r + 2] : mid;
            next.push_back(hi);
            threads.emplace_back([&, lo, mid, hi] {
                std::merge(items.begin() + std::ptrdiff_t(lo), items.begin() + std::ptrdiff_t(mid),
                           items.begin() + std::ptrdiff_t(mid), items.begin() + std::ptrdiff_t(hi),
                           other.begin() + std::ptrdiff_t(lo), less);
            });
        }
        for (std::thread& t : threads) t.join();
        items.swap(other);
        bounds.swap(next);
    }
}

// Sorts the n items at `a` that came in ascending record numbers (dealt into their bucket in
// that order), `scratch` as long: stable passes of eight bits over the head, least significant
// first, leave equal heads in record order; a pass in which every item has the same digit
// changes nothing and is left out. Only runs of equal heads of keys longer than eight bytes
// are sorted further.
void radixBucket(const cdx::FlatKeys& keys, SortItem* a, SortItem* scratch, std::size_t n) {
    if (n < 2) return;
    SortItem* const home = a;
    if (n > 64) {
        std::uint32_t counts[8][256] = {};
        for (std::size_t i = 0; i < n; ++i)
            for (int d = 0; d < 8; ++d) ++counts[d][(a[i].head >> (8 * d)) & 0xFF];
        for (int d = 0; d < 8; ++d) {
            std::uint32_t* c = counts[d];
            if (c[(a[0].head >> (8 * d)) & 0xFF] == n) continue;
            std::uint32_t sum = 0;
            for (int v = 0; v < 256; ++v) {
                const std::uint32_t k = c[v];
                c[v] = sum;
                sum += k;
            }
            for (std::size_t i = 0; i < n; ++i) scratch[c[(a[i].head >> (8 * d)) & 0xFF]++] = a[i];
            std::swap(a, scratch);
        }
        if (a != home) std::copy(a, a + n, home);
    } else {
        std::stable_sort(home, home + n, [](const SortItem& x, const SortItem& y) { return x.head < y.head; });
    }
    if (keys.keyLength <= 8) return;  // equal heads are equal keys, already in record order
    const ItemLess less{keys};
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && home[j].head == home[i].head) ++j;
        if (j - i > 1)
            std::sort(home + i, home + j, [&](const SortItem& x, const SortItem& y) { return less.restLess(x, y); });
        i = j;
    }
}

// Copies the keys of items[from, to) in that order into out[from, to).
void gatherKeys(const cdx::FlatKeys& keys, const SortItems& items, cdx::FlatKeys& out, std::size_t from,
                std::size_t to) {
    const std::size_t kl = std::size_t(keys.keyLength);
    for (std::size_t i = from; i < to; ++i) {
        std::memcpy(out.key(i), keys.key(items[i].index), kl);
        out.recnos[i] = items[i].recno;
    }
}

// The merge, then the keys copied in their order side by side.
void sortKeysMerged(const cdx::FlatKeys& keys, SortItems& items, cdx::FlatKeys& out) {
    sortKeysMerged(keys, items);
    parallelSlices(items.size(), 1u << 16,
                   [&](std::size_t from, std::size_t to) { gatherKeys(keys, items, out, from, to); });
}

// Sorts the items of `keys` by buckets of the first key bits in which the keys differ: the
// items are dealt into their buckets side by side (each slice of the input into its own share
// of every bucket, so a bucket keeps the input order), then the buckets are sorted on every core,
// the largest first. Equal entries share a bucket, and the buckets lie in key order, so nothing
// is merged afterwards. Keys that all begin alike in their first eight bytes take the merge.
// The sorted keys go to `out` (as many, of their length), each bucket's as soon as it is
// sorted; `items` tells where each came from.
void sortKeys(const cdx::FlatKeys& keys, SortItems& items, cdx::FlatKeys& out) {
    const std::size_t n = keys.size();
    const int kl = keys.keyLength;
    out.keyLength = kl;
    out.bytes.resize(n * std::size_t(kl));
    out.recnos.resize(n);
    const std::size_t slices = parallel::sliceCount(n, 1u << 16);
    if (slices < 2) {
        sortKeysMerged(keys, items, out);
        return;
    }
    SortItems dealt(n);
    std::vector<std::uint64_t> lows(slices, ~std::uint64_t(0)), highs(slices, 0);
    std::vector<std::uint8_t> ordered(slices, 1);  // record numbers ascending in the slice and from the one before
    parallel::runSlices(slices, [&](std::size_t s) {
        std::uint64_t lo = ~std::uint64_t(0), hi = 0;
        const std::size_t from = n * s / slices, to = n * (s + 1) / slices;
        bool up = from == 0 || keys.recnos[from - 1] < keys.recnos[from];
        for (std::size_t i = from; i < to; ++i) {
            const std::uint64_t h = keyHead(keys.key(i), kl);
            dealt[i] = SortItem{h, keys.recnos[i], static_cast<std::uint32_t>(i)};
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            if (i > from && keys.recnos[i] <= keys.recnos[i - 1]) up = false;
        }
        lows[s] = lo;
        highs[s] = hi;
        ordered[s] = up;
    });
    const bool recnoOrdered = std::all_of(ordered.begin(), ordered.end(), [](std::uint8_t o) { return o != 0; });
    const std::uint64_t lo = *std::min_element(lows.begin(), lows.end());
    const std::uint64_t hi = *std::max_element(highs.begin(), highs.end());
    if (lo == hi) {
        sortKeysMerged(keys, items, out);
        return;
    }
    constexpr int kBits = 16;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    const int shift = std::countl_zero(lo ^ hi);
    auto bucketOf = [shift](std::uint64_t head) { return std::size_t((head << shift) >> (64 - kBits)); };
    // counts[s * kBuckets + b]: first the items of slice s in bucket b, then where they go.
    std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> counts(slices * kBuckets);
    parallel::runSlices(slices, [&](std::size_t s) {
        std::uint32_t* c = counts.data() + s * kBuckets;
        std::fill(c, c + kBuckets, 0u);
        for (std::size_t i = n * s / slices, to = n * (s + 1) / slices; i < to; ++i) ++c[bucketOf(dealt[i].head)];
    });
    std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> starts(kBuckets + 1);
    std::uint32_t pos = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        starts[b] = pos;
        for (std::size_t s = 0; s < slices; ++s) {
            const std::uint32_t c = counts[s * kBuckets + b];
            counts[s * kBuckets + b] = pos;
            pos += c;
        }
    }
    starts[kBuckets] = pos;
    items.resize(n);
    parallel::runSlices(slices, [&](std::size_t s) {
        std::uint32_t* c = counts.data() + s * kBuckets;
        for (std::size_t i = n * s / slices, to = n * (s + 1) / slices; i < to; ++i)
            items[c[bucketOf(dealt[i].head)]++] = dealt[i];
    });
    std::vector<std::uint32_t> buckets;
    for (std::size_t b = 0; b < kBuckets; ++b)
        if (starts[b + 1] > starts[b]) buckets.push_back(static_cast<std::uint32_t>(b));
    std::sort(buckets.begin(), buckets.end(),
              [&](std::uint32_t a, std::uint32_t b) { return starts[a + 1] - starts[a] > starts[b + 1] - starts[b]; });
    const ItemLess less{keys};
    parallel::tasks(buckets.size(), slices, [&](std::size_t t) {
        const std::uint32_t b = buckets[t];
        if (recnoOrdered)
            radixBucket(keys, items.data() + starts[b], dealt.data() + starts[b], starts[b + 1] - starts[b]);
        else
            std::sort(items.begin() + starts[b], items.begin() + starts[b + 1], less);
        gatherKeys(keys, items, out, starts[b], starts[b + 1]);
    });
}

int trailBytes(const char* key, int keyLength, char fill) {
    int n = 0;
    while (n < keyLength && key[keyLength - 1 - n] == fill) ++n;
    return n;
}

}  // namespace

namespace {

// A page's head: attributes, entry count, left and right neighbours; the rest zeros.
void putPageHead(std::uint8_t* p, std::uint16_t attr, std::size_t count, std::uint32_t left, std::uint32_t right) {
    std::memset(p, 0, kPageSize);
    writeLe16(p, attr);
    writeLe16(p + 2, static_cast<std::uint16_t>(count));
    writeLe32(p + 4, left);
    writeLe32(p + 8, right);
}

// The entries [from, to) of `keys` into the leaf page p, whose head is written.
void putLeafEntries(std::uint8_t* p, const Tree& t, const FlatKeys& keys, const Bytes& trail, const Bytes& dup,
                    std::size_t from, std::size_t to) {
    const int kl = t.keyLength;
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
}

}  // namespace

Result<bool> CdxFile::Impl::writeLeavesAtEnd(const Tree& t, const FlatKeys& keys, const Bytes& trail, const Bytes& dup,
                                             const std::vector<std::pair<std::size_t, std::size_t>>& groups,
                                             std::vector<std::uint32_t>* offsets) {
    if (!reusable.empty()) return false;
    auto hp = page(0);
    if (auto failed = hp.failure()) return *failed;
    if (!endOfFreeList(readLe32(*hp + 4))) return false;
    const std::size_t count = groups.size();
    if (fileSize + std::uint64_t(count) * kPageSize > 0xFFFFFE00ull) return false;  // allocate() says so
    const auto base = static_cast<std::uint32_t>(fileSize);
    auto at = [base](std::size_t g) { return static_cast<std::uint32_t>(base + g * kPageSize); };
    const std::uint16_t attr = static_cast<std::uint16_t>(kAttrLeaf | (count == 1 ? kAttrRoot : 0));
    // Each slice fills its pages and writes them; the pages lie past every page the tree or
    // another reader refers to until the root is set.
    Bytes pages(count * kPageSize);
    std::vector<int> failedAt(parallel::sliceCount(count, 256), -1);
    std::vector<int> failedErrno(failedAt.size(), 0);
    parallel::runSlices(failedAt.size(), [&](std::size_t s) {
        const std::size_t from = count * s / failedAt.size(), to = count * (s + 1) / failedAt.size();
        for (std::size_t g = from; g < to; ++g) {
            std::uint8_t* p = pages.data() + g * kPageSize;
            putPageHead(p, attr, groups[g].second - groups[g].first, g == 0 ? kNone : at(g - 1),
                        g + 1 == count ? kNone : at(g + 1));
            putLeafEntries(p, t, keys, trail, dup, groups[g].first, groups[g].second);
        }
        const std::size_t length = (to - from) * kPageSize;
        std::size_t done = 0;
        while (done < length) {
            const ssize_t w =
                ::pwrite(fd, pages.data() + from * kPageSize + done, length - done, off_t(at(from)) + off_t(done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failedAt[s] = static_cast<int>(from + done / kPageSize);
                failedErrno[s] = w < 0 ? errno : ENOSPC;
                return;
            }
            done += std::size_t(w);
        }
    });
    for (std::size_t s = 0; s < failedAt.size(); ++s)
        if (failedAt[s] >= 0) {
            errno = failedErrno[s];
            return ioError(QStringLiteral("Seite %1 ist nicht schreibbar").arg(at(std::size_t(failedAt[s]))));
        }
    fileSize += std::uint64_t(count) * kPageSize;
    if (fileSync) fileSync->written();
    offsets->resize(count);
    for (std::size_t g = 0; g < count; ++g) (*offsets)[g] = at(g);
    return true;
}

Result<std::uint32_t> CdxFile::Impl::build(const Tree& t, const FlatKeys& keys) {
    const int kl = t.keyLength;
    const std::size_t n = keys.size();
    // Compression of each key against the one before it (the first of a leaf stores all of it).
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> trail(n), dup(n);
    parallelSlices(n, 1u << 16, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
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
    });
    // Leaves: as many entries as fit. An entry's width depends only on the bits of the
    // greatest record number of its leaf.
    const int fieldBits = 2 * bitsFor(static_cast<std::uint64_t>(kl));
    auto entryBytes = [fieldBits](std::uint32_t maxRec) {
        return std::max((std::max(bitsFor(maxRec), 1) + fieldBits + 7) / 8, 3);
    };
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (std::size_t start = 0; start < n;) {
        std::uint32_t maxRec = 0;
        int keyBytes = 0, width = entryBytes(0);
        std::size_t end = start;
        for (; end < n; ++end) {
            const std::uint32_t mr = std::max(maxRec, keys.recnos[end]);
            const int w = mr == maxRec ? width : entryBytes(mr);
            const int kb = keyBytes + kl - (end == start ? 0 : dup[end]) - trail[end];
            if (int(end - start + 1) * w + kb > kLeafDataSize) break;
            maxRec = mr;
            width = w;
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
            if (auto failed = a.failure()) return *failed;
            o = *a;
        }
        return offsets;
    };
    auto startPage = [&](std::uint32_t off, std::uint16_t attr, std::size_t g, const std::vector<std::uint32_t>& offs,
                         std::size_t count) -> Result<std::uint8_t*> {
        nodes.erase(off);
        auto pr = mutablePage(off);
        if (auto failed = pr.failure()) return *failed;
        std::uint8_t* p = *pr;
        putPageHead(p, attr, count, g == 0 ? kNone : offs[g - 1], g + 1 == offs.size() ? kNone : offs[g + 1]);
        return p;
    };

    // An entry of the level above: the greatest key of a page (by its index in `keys`) and the page.
    struct Upper {
        std::uint32_t last;
        std::uint32_t child;
    };
    std::vector<Upper> upper;
    {
        std::vector<std::uint32_t> offs;
        auto atEnd = writeLeavesAtEnd(t, keys, trail, dup, groups, &offs);
        if (auto failed = atEnd.failure()) return *failed;
        if (!*atEnd) {
            auto allocated = allocateLevel(groups.size());
            if (auto failed = allocated.failure()) return *failed;
            offs = std::move(allocated).value();
            const std::uint16_t attr = static_cast<std::uint16_t>(kAttrLeaf | (groups.size() == 1 ? kAttrRoot : 0));
            for (std::size_t g = 0; g < groups.size(); ++g) {
                auto pr = startPage(offs[g], attr, g, offs, groups[g].second - groups[g].first);
                if (auto failed = pr.failure()) return *failed;
                putLeafEntries(*pr, t, keys, trail, dup, groups[g].first, groups[g].second);
            }
        }
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (groups[g].second > groups[g].first)
                upper.push_back(Upper{static_cast<std::uint32_t>(groups[g].second - 1), offs[g]});
        if (groups.size() == 1) return offs[0];
    }
    // Interior levels until one page holds them all.
    const std::size_t cap = std::size_t(interiorCapacity(kl));
    while (true) {
        const std::size_t pages = (upper.size() + cap - 1) / cap;
        auto offs = allocateLevel(pages);
        if (auto failed = offs.failure()) return *failed;
        const std::uint16_t attr = pages == 1 ? kAttrRoot : 0;
        std::vector<Upper> next;
        next.reserve(pages);
        for (std::size_t g = 0; g < pages; ++g) {
            const std::size_t from = g * cap, to = std::min(upper.size(), from + cap);
            auto pr = startPage((*offs)[g], attr, g, *offs, to - from);
            if (auto failed = pr.failure()) return *failed;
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

Status CdxKeyBlock::put(std::size_t index, const CdxTagSpec& tagDef, const QByteArray& k, std::uint32_t recordNumber) {
    const int kl = keyLength;
    if (k.size() != kl && !(tagDef.keyType == IndexKeyType::Character && k.size() < kl))
        return Status::failure(QStringLiteral("Der Schlüssel hat die Länge %1, der Tag %2 erwartet %3.")
                                   .arg(QString::number(k.size()), tagDef.name, QString::number(kl)));
    if (recordNumber == 0) return Status::failure(QStringLiteral("Datensatznummer 0 im Tag %1.").arg(tagDef.name));
    char* out = key(index);
    std::memcpy(out, k.constData(), std::size_t(k.size()));
    std::memset(out + k.size(), keyFillByte(tagDef.keyType), std::size_t(kl - k.size()));
    recnos[index] = recordNumber;
    return {};
}

Status CdxKeyBlock::append(const CdxTagSpec& tagDef, const QByteArray& k, std::uint32_t recordNumber) {
    const std::size_t index = size();
    bytes.resize(bytes.size() + std::size_t(std::max(keyLength, 0)));
    recnos.push_back(recordNumber);
    Status s = put(index, tagDef, k, recordNumber);
    if (!s) {
        bytes.resize(index * std::size_t(std::max(keyLength, 0)));
        recnos.pop_back();
    }
    return s;
}

namespace {

// One buffer of fixed-width keys; each caller's key is let go as soon as it is copied.
Result<FlatKeys> flattenKeys(const CdxTagSpec& tagDef, std::vector<CdxKeyEntry> keys) {
    FlatKeys flat;
    flat.keyLength = tagDef.keyLength;
    flat.bytes.reserve(keys.size() * std::size_t(std::max(tagDef.keyLength, 0)));
    flat.recnos.reserve(keys.size());
    for (CdxKeyEntry& e : keys) {
        if (auto failed = flat.append(tagDef, e.key, e.recordNumber).failure()) return *failed;
        e.key = QByteArray();
    }
    return flat;
}

}  // namespace

Result<FlatKeys> CdxFile::Impl::prepareKeys(const CdxTagSpec& tagDef, std::vector<CdxKeyEntry> keys) const {
    auto flat = flattenKeys(tagDef, std::move(keys));
    if (auto failed = flat.failure()) return *failed;
    return prepareKeys(tagDef, std::move(flat).value());
}

Result<FlatKeys> CdxFile::Impl::prepareKeys(const CdxTagSpec& tagDef, FlatKeys flat) const {
    const int kl = tagDef.keyLength;
    if (flat.keyLength != kl || flat.bytes.size() != flat.recnos.size() * std::size_t(kl))
        return Status::failure(QStringLiteral("Der Schlüssel hat die Länge %1, der Tag %2 erwartet %3.")
                                   .arg(QString::number(flat.keyLength), tagDef.name, QString::number(kl)));
    if (std::find(flat.recnos.begin(), flat.recnos.end(), 0u) != flat.recnos.end())
        return Status::failure(QStringLiteral("Datensatznummer 0 im Tag %1.").arg(tagDef.name));
    FlatKeys sorted;
    {
        SortItems items;
        sortKeys(flat, items, sorted);
        // A unique tag keeps the first record of each key, and no tag holds one entry twice.
        // Equal entries lie side by side, so each is judged against the one before it, reading
        // the sorted copies in order.
        const std::size_t n = items.size();
        Bytes drop(n);
        std::fill(drop.begin(), drop.end(), std::uint8_t(0));
        std::atomic<std::size_t> dropped{0};
        parallelSlices(n, 1u << 16, [&](std::size_t from, std::size_t to) {
            std::size_t count = 0;
            for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
                if (items[i - 1].head == items[i].head && (tagDef.unique || items[i - 1].recno == items[i].recno) &&
                    std::memcmp(sorted.key(i - 1), sorted.key(i), std::size_t(kl)) == 0) {
                    drop[i] = 1;
                    ++count;
                }
            dropped += count;
        });
        if (dropped) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (drop[i]) continue;
                if (kept != i) {
                    std::memcpy(sorted.key(kept), sorted.key(i), std::size_t(kl));
                    sorted.recnos[kept] = sorted.recnos[i];
                }
                ++kept;
            }
            sorted.bytes.resize(kept * std::size_t(kl));
            sorted.recnos.resize(kept);
        }
    }
    flat = {};
    return sorted;
}

namespace {

// The tag as addTag() stores it (name in capitals, the key length of its type), or why not.
Result<CdxTagSpec> checkedTagSpec(const CdxTagSpec& specIn) {
    CdxTagSpec tagDef = specIn;
    tagDef.name = tagDef.name.trimmed().toUpper();
    if (tagDef.name.isEmpty() || tagDef.name.size() > kTagNameLength || toWindows1252(tagDef.name).contains('\0') ||
        tagDef.name.contains(QLatin1Char(' ')))
        return Status::failure(
            QStringLiteral("Der Tag-Name \"%1\" ist ungültig (1 bis 10 Zeichen ohne Leerzeichen).").arg(specIn.name));
    if (tagDef.keyExpression.trimmed().isEmpty())
        return Status::failure(QStringLiteral("Der Tag %1 hat keinen Schlüsselausdruck.").arg(tagDef.name));
    const int fixed = fixedKeyLength(tagDef.keyType);
    if (fixed) tagDef.keyLength = fixed;
    if (tagDef.keyLength < 1 || tagDef.keyLength > kMaxKeyLength)
        return Status::failure(QStringLiteral("Die Schlüssellänge %1 des Tags %2 ist ungültig (1 bis 240).")
                                   .arg(tagDef.keyLength)
                                   .arg(tagDef.name));
    if (toWindows1252(tagDef.keyExpression).size() + toWindows1252(tagDef.forExpression).size() + 2 > 512)
        return Status::failure(
            QStringLiteral("Schlüssel- und FOR-Ausdruck des Tags %1 sind zu lang.").arg(tagDef.name));
    return tagDef;
}

}  // namespace

Status CdxFile::addTag(const CdxTagSpec& specIn, std::vector<CdxKeyEntry> keys) {
    if (d_->readOnly)
        return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    Result<CdxTagSpec> tagDef = checkedTagSpec(specIn);
    if (!tagDef) return tagDef.status();
    auto flat = flattenKeys(*tagDef, std::move(keys));
    if (!flat) return flat.status();
    return addTagFromBlock(specIn, std::move(flat).value());
}

// A tag replaced by one that indexes the same way keeps its header, where cursors and other
// processes (ours and other engines') hold it: only its tree is new, and whoever reads it next
// finds its place again by key. Any other tag gets a new header, which the tag directory names
// only once the header is written, and the old header is freed only once the directory no
// longer names it. Trees may be left half built by a kill (the counter then stays odd and the
// next lock holder rebuilds them), headers and the directory never.
Status CdxFile::addTagFromBlock(const CdxTagSpec& specIn, CdxKeyBlock keys) {
    Impl& d = *d_;
    if (d.readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d.path));
    Result<CdxTagSpec> checked = checkedTagSpec(specIn);
    if (!checked) return checked.status();
    const CdxTagSpec tagDef = std::move(checked).value();
    auto prepared = d.prepareKeys(tagDef, std::move(keys));
    if (!prepared) return prepared.status();
    const FlatKeys sorted = std::move(prepared).value();
    Impl::HoldOdd hold(d);
    std::optional<Impl::Tag> old;
    if (const Impl::Tag* found = d.findTag(tagDef.name)) old = *found;
    ++d.generation;
    if (old) {
        // Its pages first, so that the new tree takes them.
        std::vector<std::uint32_t> pages;
        d.collectPages(old->tree, &pages);
        for (std::uint32_t p : pages)
            if (auto s = d.release(p); !s) return s;
    }
    if (old && sameTagDefinition(old->tagDef, tagDef)) {
        auto root = d.build(old->tree, sorted);
        if (!root) return root.status();
        if (auto s = d.setRoot(old->tree, *root); !s) return s;
        return d.loadTags();
    }
    auto headerOff = d.allocateHeader();
    if (!headerOff) return headerOff.status();
    Tree tree{*headerOff, tagDef.keyLength, keyFillByte(tagDef.keyType), tagDef.unique, tagDef.descending};
    TagHeader h;
    h.keyLength = tagDef.keyLength;
    h.options = static_cast<std::uint8_t>(kTagOptions | (tagDef.unique ? kOptUnique : 0) |
                                          (tagDef.forExpression.trimmed().isEmpty() ? 0 : kOptFor));
    h.descending = tagDef.descending;
    h.keyExpression = tagDef.keyExpression;
    h.forExpression = tagDef.forExpression;
    h.keyType = tagDef.keyType;
    h.root = kNone;
    if (auto s = d.writeHeader(*headerOff, h); !s) return s;
    auto root = d.build(tree, sorted);
    if (!root) return root.status();
    if (auto s = d.setRoot(tree, *root); !s) return s;
    if (auto s = d.writeBack(); !s) return s;  // the header whole before the directory names it
    if (old) {
        auto removed = d.remove(Tree{}, tagNameKey(old->tagDef.name), old->header);
        if (!removed) return removed.status();
        if (!*removed) return d.corrupt(QStringLiteral("Der Tag %1 fehlt im Tag-Verzeichnis.").arg(old->tagDef.name));
    }
    auto inserted = d.insert(Tree{}, tagNameKey(tagDef.name), *headerOff);
    if (!inserted) return inserted.status();
    if (old) {
        if (auto s = d.writeBack(); !s) return s;  // the directory without the old header first
        for (std::uint32_t p : {old->header, old->header + kPageSize})
            if (auto s = d.release(p); !s) return s;
    }
    return d.loadTags();
}

Status CdxFile::rebuildTags(std::vector<std::vector<CdxKeyEntry>> keys) {
    if (d_->readOnly)
        return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d_->path));
    std::vector<CdxKeyBlock> blocks;
    for (std::size_t i = 0; i < keys.size() && i < d_->tags.size(); ++i) {
        auto flat = flattenKeys(d_->tags[i].tagDef, std::move(keys[i]));
        if (!flat) return flat.status();
        blocks.push_back(std::move(flat).value());
    }
    if (keys.size() != d_->tags.size()) blocks.resize(keys.size());  // refused there
    keys = {};
    return rebuildTagsFromBlocks(std::move(blocks));
}

Status CdxFile::rebuildTagsFromBlocks(std::vector<CdxKeyBlock> keys) {
    Impl& d = *d_;
    if (d.readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d.path));
    if (keys.size() != d.tags.size())
        return Status::failure(QStringLiteral("Die Indexdatei %1 hat %2 Tags, neu aufzubauen sind %3.")
                                   .arg(d.path, QString::number(d.tags.size()), QString::number(keys.size())));
    std::vector<FlatKeys> sorted;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto prepared = d.prepareKeys(d.tags[i].tagDef, std::move(keys[i]));
        if (!prepared) return prepared.status();
        sorted.push_back(std::move(prepared).value());
    }
    keys = {};
    Impl::HoldOdd hold(d);
    // What stays: the file header, the tag directory, the tag headers. The trees may be
    // damaged, so none of their pages is followed; every other page is taken for the new ones.
    std::unordered_set<std::uint32_t> kept{0, kPageSize};
    std::vector<std::uint32_t> directory;
    d.collectPages(Tree{}, &directory);
    kept.insert(directory.begin(), directory.end());
    for (const Impl::Tag& t : d.tags) kept.insert({t.header, t.header + kPageSize});
    d.reusable.clear();
    for (std::uint64_t off = d.fileSize; off > kHeaderSize;) {
        off -= kPageSize;
        if (!kept.count(std::uint32_t(off)))
            d.reusable.push_back(std::uint32_t(off));  // taken from the back: lowest first
    }
    auto header = d.mutablePage(0);
    if (!header) return header.status();
    writeLe32(*header + 4, kNone);
    ++d.generation;
    d.nodes.clear();
    Status result;
    for (std::size_t i = 0; i < d.tags.size() && result.ok(); ++i) {
        const Tree tree = d.tags[i].tree;
        auto root = d.build(tree, sorted[i]);
        if (!root)
            result = root.status();
        else
            result = d.setRoot(tree, *root);
        sorted[i] = FlatKeys();
    }
    std::vector<std::uint32_t> unused;
    unused.swap(d.reusable);
    for (auto it = unused.rbegin(); it != unused.rend() && result.ok(); ++it) result = d.release(*it);
    if (!result.ok()) return result;
    if (auto s = countMend(); !s) return s;
    return d.loadTags();
}

}  // namespace platform::xbase
