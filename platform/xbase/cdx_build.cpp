// A tag built in one go from all its keys: sorted, then written as full leaves from the left
// and the interior levels over them.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/cdx_leaf_format.h"
#include "platform/xbase/codepage.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace platform::xbase {

using namespace cdx;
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
    for (int j = 0; j < 8; ++j)
        head = (head << 8) | (j < keyLength ? static_cast<unsigned char>(key[j]) : 0u);
    return head;
}

// Runs fn(from, to) over [0, n) in up to one slice per core; small inputs stay on this thread.
// A tag build sits idle on every other core otherwise.
template <class F>
void parallelSlices(std::size_t n, std::size_t minPerSlice, F fn) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t slices = std::clamp<std::size_t>(n / std::max<std::size_t>(minPerSlice, 1), 1, std::min<std::size_t>(cores, 16));
    if (slices < 2) {
        fn(std::size_t(0), n);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(slices - 1);
    for (std::size_t s = 1; s < slices; ++s)
        threads.emplace_back([&fn, s, n, slices] { fn(n * s / slices, n * (s + 1) / slices); });
    fn(0, n / slices);
    for (std::thread& t : threads) t.join();
}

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
    // Four stable passes of sixteen bits, least significant first; a pass in which every item
    // has the same digit changes nothing and is left out.
    std::vector<std::uint32_t> counts(4 * 65536, 0);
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
void sortKeys(const cdx::FlatKeys& keys, std::vector<SortItem>& items) {
    const std::size_t n = keys.size();
    items.resize(n);
    std::vector<SortItem> other(n);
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

int trailBytes(const char* key, int keyLength, char fill) {
    int n = 0;
    while (n < keyLength && key[keyLength - 1 - n] == fill) ++n;
    return n;
}

}  // namespace

Result<std::uint32_t> CdxFile::Impl::build(const Tree& t, const FlatKeys& keys) {
    const int kl = t.keyLength;
    const std::size_t n = keys.size();
    // Compression of each key against the one before it (the first of a leaf stores all of it).
    std::vector<std::uint8_t> trail(n), dup(n);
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

Result<FlatKeys> CdxFile::Impl::prepareKeys(const CdxTagSpec& tagDef, std::vector<CdxKeyEntry> keys) const {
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
        // A unique tag keeps the first record of each key; no tag holds one entry twice.
        // Equal entries lie side by side, so each item is judged against the one before it,
        // and slices of the items are judged and copied side by side.
        const std::size_t n = items.size();
        std::vector<std::uint8_t> keep(n);
        parallelSlices(n, 1u << 16, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                keep[i] = !(i > 0 && std::memcmp(flat.key(items[i - 1].index), flat.key(items[i].index), std::size_t(kl)) == 0 &&
                            (tagDef.unique || items[i - 1].recno == items[i].recno));
            }
        });
        std::vector<std::size_t> at(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) at[i + 1] = at[i] + keep[i];
        sorted.bytes.resize(at[n] * std::size_t(kl));
        sorted.recnos.resize(at[n]);
        parallelSlices(n, 1u << 16, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (!keep[i]) continue;
                std::memcpy(sorted.bytes.data() + at[i] * std::size_t(kl), flat.key(items[i].index), std::size_t(kl));
                sorted.recnos[at[i]] = items[i].recno;
            }
        });
    }
    flat = {};
    return sorted;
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
    auto prepared = d_->prepareKeys(tagDef, std::move(keys));
    if (!prepared) return prepared.status();
    const FlatKeys sorted = std::move(prepared).value();
    if (d_->findTag(tagDef.name))
        if (auto s = removeTag(tagDef.name); !s) return s;
    ++d_->generation;
    auto headerOff = d_->allocateHeader();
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
    if (auto s = d_->writeHeader(*headerOff, h); !s) return s;
    auto root = d_->build(tree, sorted);
    if (!root) return root.status();
    if (auto s = d_->setRoot(tree, *root); !s) return s;
    auto inserted = d_->insert(Tree{}, tagNameKey(tagDef.name), *headerOff);
    if (!inserted) return inserted.status();
    return d_->loadTags();
}

Status CdxFile::rebuildTags(std::vector<std::vector<CdxKeyEntry>> keys) {
    Impl& d = *d_;
    if (d.readOnly) return Status::failure(QStringLiteral("Die Indexdatei %1 ist nur zum Lesen geöffnet.").arg(d.path));
    if (keys.size() != d.tags.size())
        return Status::failure(QStringLiteral("Die Indexdatei %1 hat %2 Tags, neu aufzubauen sind %3.")
                                   .arg(d.path)
                                   .arg(d.tags.size())
                                   .arg(keys.size()));
    std::vector<FlatKeys> sorted;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto prepared = d.prepareKeys(d.tags[i].tagDef, std::move(keys[i]));
        if (!prepared) return prepared.status();
        sorted.push_back(std::move(prepared).value());
    }
    keys = {};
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
        if (!kept.count(std::uint32_t(off))) d.reusable.push_back(std::uint32_t(off));  // taken from the back: lowest first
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
        if (!root) result = root.status();
        else result = d.setRoot(tree, *root);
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
