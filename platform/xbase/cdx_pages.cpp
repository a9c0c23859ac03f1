// The page cache: pages read from the file or its mapping, changed in memory, written back
// together; allocation and release of pages.
#include "platform/base/byte_order.h"
#include "platform/base/system_detail.h"
#include "platform/xbase/cdx_internal.h"

#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

using namespace cdx;
using byte_order::readLe32;
using byte_order::writeLe32;

namespace {

constexpr std::size_t kCacheLimit = 32768;  // pages (16 MiB)

}  // namespace

CdxFile::Impl::~Impl() {
    unmap();
    if (fd >= 0) ::close(fd);
}

Failure CdxFile::Impl::corrupt(const QString& what) const {
    return Status::failure(QStringLiteral("Die Indexdatei %1 ist beschädigt: %2").arg(path, what));
}

Failure CdxFile::Impl::ioError(const QString& what) const {
    const QString detail = platform::errnoDetail(errno);
    return Status::failure(QStringLiteral("Fehler beim Zugriff auf die Indexdatei %1: %2").arg(path, what) + detail);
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
    if (auto failed = trimCache().failure()) return *failed;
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
        if (auto failed = remap().failure()) return *failed;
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
            if (auto failed = p.failure()) return *failed;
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
    if (auto failed = p.failure()) return *failed;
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
        if (it->first < kHeaderSize) {
            ++it;
            continue;
        }
        it = cache.erase(it);
        --drop;
    }
    forgetHot();
    return {};
}

Status CdxFile::Impl::writeBack() {
    if (dirtyList.empty() && !oddOnDisk) return {};
    // The change counter tells other processes that their view of the file is stale. It is
    // odd while the pages go out (the file header, page 0, goes first) and even again once all
    // are written (for a change of several writes, once its last is: see HoldOdd), so a reader
    // without the lock knows whether what it read could be torn.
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
    if (holdOdd) {
        knownCounter = writing;  // odd until the flush after the change
        oddOnDisk = true;
    } else {
        std::uint8_t done[4];
        writeLe32(done, writing + 1);
        ssize_t n;
        do n = ::pwrite(fd, done, 4, 8);
        while (n < 0 && errno == EINTR);
        if (n != 4) return ioError(QStringLiteral("Der Dateikopf ist nicht schreibbar"));
        knownCounter = writing + 1;
        oddOnDisk = false;
        if (auto it = cache.find(0); it != cache.end()) std::memcpy(it->second.bytes.data() + 8, done, 4);
    }
    if (mapped) {
        // Written pages are read from the mapping again.
        cache.clear();
        forgetHot();
    }
    fileSync->written();
    return {};
}

Result<std::uint32_t> CdxFile::Impl::allocate() {
    if (!reusable.empty()) {  // a rebuild in place: the old pages, whatever they hold
        const std::uint32_t off = reusable.back();
        reusable.pop_back();
        if (auto failed = trimCache().failure()) return *failed;
        Page& p = cache[off];
        p.bytes.fill(0);
        nodes.erase(off);
        hotSlot(off) = HotSlot{off, &p};
        markDirty(off, p);
        return off;
    }
    auto hp = page(0);
    if (auto failed = hp.failure()) return *failed;
    const std::uint32_t head = readLe32(*hp + 4);
    if (!endOfFreeList(head) && checkOffset(head).ok()) {
        auto fp = page(head);
        if (auto failed = fp.failure()) return *failed;
        std::uint32_t next = readLe32(*fp);
        if (endOfFreeList(next) || !checkOffset(next).ok() || next == head)
            next = kNone;  // the end, or a damaged list: dropped
        auto h = mutablePage(0);
        if (auto failed = h.failure()) return *failed;
        writeLe32(*h + 4, next);
        auto np = mutablePage(head);
        if (auto failed = np.failure()) return *failed;
        std::memset(*np, 0, kPageSize);
        return head;
    }
    if (!endOfFreeList(head)) {  // a damaged free list is forgotten rather than followed
        auto h = mutablePage(0);
        if (auto failed = h.failure()) return *failed;
        writeLe32(*h + 4, kNone);
    }
    if (fileSize + kPageSize > 0xFFFFFE00ull)
        return Status::failure(QStringLiteral("Die Indexdatei %1 hat ihre größte Länge erreicht.").arg(path));
    const auto off = static_cast<std::uint32_t>(fileSize);
    fileSize += kPageSize;
    if (auto failed = trimCache().failure()) return *failed;
    markDirty(off, cache[off]);
    return off;
}

Result<std::uint32_t> CdxFile::Impl::allocateHeader() {
    // Tag headers take two adjacent pages; the free list holds single pages, so headers go to the end.
    if (fileSize + kHeaderSize > 0xFFFFFE00ull)
        return Status::failure(QStringLiteral("Die Indexdatei %1 hat ihre größte Länge erreicht.").arg(path));
    if (auto failed = trimCache().failure()) return *failed;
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
    writeLe32(*p, endOfFreeList(head) ? kNone : head);
    auto h = mutablePage(0);
    if (!h) return h.status();
    writeLe32(*h + 4, offset);
    return {};
}

Status CdxFile::flush() { return d_->readOnly ? Status() : d_->writeBack(); }

}  // namespace platform::xbase
