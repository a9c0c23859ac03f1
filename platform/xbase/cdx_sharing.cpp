// Sharing the file with other processes: reads through a mapping of the file, the change
// counter that tells whether another writer was at work, and reading the file anew after one.
#include "platform/base/byte_order.h"
#include "platform/xbase/cdx_internal.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

namespace platform::xbase {

using namespace cdx;
using byte_order::readLe32;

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
    if (auto s = takeLength(); !s) return s;
    stale = false;
    return {};
}

// The file's length once more, after the change counter was read with the tags: a writer that
// finished in between has grown the file, and a length older than the counter would leave its
// new pages outside the file.
Status CdxFile::Impl::takeLength() {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ioError(QStringLiteral("Dateigröße unbekannt"));
    fileSize =
        std::max(fileSize, std::min<std::uint64_t>(std::uint64_t(st.st_size) / kPageSize * kPageSize, 0xFFFFFE00ull));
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

}  // namespace platform::xbase
