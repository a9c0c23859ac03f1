#include "platform/xbase/dbf_file_io.h"

#include "platform/base/byte_order.h"
#include "platform/xbase/dbf_io.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::xbase {

DbfFileIo::DbfFileIo(int fd, QString path, bool exclusive)
    : fd_(fd), path_(std::move(path)), exclusive_(exclusive), sync_(fd, path_, false) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) diskSize_ = st.st_size;
    // A file below the size at which the cache would ask for huge pages is read through a
    // mapping like a shared one: its pages are the kernel's, read without a system call and
    // without a copy into slots, which for such a file cost more than the reads they save.
    if (exclusive_ && (diskSize_ >= kHugePagesFrom || !remap())) {
        slots_.resize(kCacheBlocks);
        recent_.resize(kSets);
        return;
    }
    // A map that cannot grow leaves reads to the file itself, which gives the same bytes.
    if (!exclusive_) (void)remap();
}

DbfFileIo::~DbfFileIo() {
    if (map_) ::munmap(const_cast<unsigned char*>(map_), static_cast<size_t>(mapReserved_));
    if (arena_) ::munmap(arena_, static_cast<size_t>(kCacheBlocks * kBlockSize));
}

bool DbfFileIo::reserveArena() {
    if (arena_) return true;
    const auto length = static_cast<size_t>(kCacheBlocks * kBlockSize);
    void* m = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return false;
    // A small file fills a few slots: huge pages would only cost it memory.
    // Only a hint: without huge pages the mapping works the same.
    if (diskSize_ >= kHugePagesFrom) (void)::madvise(m, length, MADV_HUGEPAGE);
    arena_ = static_cast<char*>(m);
    return true;
}

bool DbfFileIo::remap() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    const auto length = static_cast<std::int64_t>(st.st_size);
    // The mapping reaches past the end, so that another process's appends seldom need a new
    // one; only what the file held when last looked at (mapLength_) is ever read.
    if (map_ && length <= mapReserved_) {
        mapLength_ = length;
        return true;
    }
    if (length < 8) return false;
    const std::int64_t reserved = length + std::max<std::int64_t>(length / 4, 16 << 20);
    void* m = ::mmap(nullptr, static_cast<size_t>(reserved), PROT_READ, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return false;
    if (map_) ::munmap(const_cast<unsigned char*>(map_), static_cast<size_t>(mapReserved_));
    map_ = static_cast<const unsigned char*>(m);
    mapLength_ = length;
    mapReserved_ = reserved;
    return true;
}

Failure DbfFileIo::ioError(const QString& what, int err) const {
    return Status::failure(io::errorText(what, path_, err));
}

Result<std::uint32_t> DbfFileIo::headerCount() {
    unsigned char b[4];
    if (map_) {
        std::memcpy(b, map_ + 4, 4);
    } else if (!pending_.isEmpty() && pendingStart_ <= 4) {
        if (auto failed = flush().failure()) return *failed;
        return headerCount();
    } else {
        std::int64_t got = 0;
        if (auto failed = read(4, reinterpret_cast<char*>(b), 4, &got).failure()) return *failed;
        if (got != 4) return Status::failure(QStringLiteral("Der Tabellenkopf von \"%1\" ist beschädigt.").arg(path_));
    }
    return byte_order::readLe32(b);
}

Status DbfFileIo::fill(std::int64_t block, int needed) {
    // A miss right after the blocks read last (a run in file order) reads ahead; any other
    // reads the blocks the request needs.
    int count = block == lastFilled_ + 1 ? kReadAheadBlocks : needed;
    const std::int64_t lastOnDisk = (diskSize_ - 1) / kBlockSize;
    count = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(count, lastOnDisk - block + 1)));
    iovec iov[kReadAheadBlocks];
    Slot* filled[kReadAheadBlocks];
    for (int i = 0; i < count; ++i) {
        Slot& s = victim(block + i);
        s.block = -1;
        filled[i] = &s;
        iov[i] = iovec{slotData(s), static_cast<size_t>(kBlockSize)};
    }
    std::int64_t got = 0;
    const std::int64_t want = count * kBlockSize;
    while (got < want) {
        // Resume within the vector after a short read.
        int first = static_cast<int>(got / kBlockSize);
        iovec rest[kReadAheadBlocks];
        for (int i = first; i < count; ++i) rest[i - first] = iov[i];
        const std::int64_t skip = got - first * kBlockSize;
        rest[0].iov_base = static_cast<char*>(rest[0].iov_base) + skip;
        rest[0].iov_len -= static_cast<size_t>(skip);
        const ssize_t n = ::preadv(fd_, rest, count - first, block * kBlockSize + got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ioError(QStringLiteral("Lesefehler in"), errno);
        }
        if (n == 0) break;
        got += n;
    }
    for (int i = 0; i < count; ++i) {
        Slot& s = *filled[i];
        s.block = block + i;
        s.valid = static_cast<int>(std::clamp<std::int64_t>(got - i * kBlockSize, 0, kBlockSize));
    }
    lastFilled_ = block + count - 1;
    return Status::success();
}

Status DbfFileIo::readFile(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got) {
    while (*got < length) {
        const ssize_t n = ::pread(fd_, out + *got, static_cast<size_t>(length - *got), offset + *got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ioError(QStringLiteral("Lesefehler in"), errno);
        }
        if (n == 0) break;
        *got += n;
    }
    return Status::success();
}

Status DbfFileIo::readPastCache(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got) {
    *got = 0;
    if (Status st = flush(); !st.ok()) return st;
    return readFile(offset, out, length, got);
}

Status DbfFileIo::read(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got) {
    *got = 0;
    if (map_) {
        // Through the mapping, which shows what other processes wrote at once; a read past what
        // the file held when last looked at looks again first. Appends still pending (only
        // while exclusive) go to the file before a read reaches them.
        if (!pending_.isEmpty() && offset + length > pendingStart_)
            if (Status st = flush(); !st.ok()) return st;
        // A map that cannot grow leaves the read to the file itself, which gives the same bytes.
        if (offset + length > mapLength_) (void)remap();
        *got = std::clamp<std::int64_t>(mapLength_ - offset, 0, length);
        if (*got > 0) std::memcpy(out, map_ + offset, static_cast<size_t>(*got));
        return Status::success();
    }
    if (!exclusive_) return readFile(offset, out, length, got);
    // What is still pending must reach the file before the blocks that hold it are read.
    if (!pending_.isEmpty() && offset + length + kReadAheadBlocks * kBlockSize > pendingStart_)
        if (Status st = flush(); !st.ok()) return st;
    while (*got < length) {
        const std::int64_t pos = offset + *got;
        const std::int64_t block = pos / kBlockSize;
        Slot* found = find(block);
        if (!found) {
            if ((block != lastFilled_ + 1 && !claim(block)) || !reserveArena()) {
                // Not cached: the rest of the request straight from the file.
                std::int64_t direct = 0;
                Status st = readFile(pos, out + *got, length - *got, &direct);
                *got += direct;
                return st;
            }
            const std::int64_t lastBlock = (offset + length - 1) / kBlockSize;
            const int needed = static_cast<int>(std::min<std::int64_t>(lastBlock - block + 1, kReadAheadBlocks));
            if (Status st = fill(block, needed); !st.ok()) return st;
            found = find(block);
        }
        Slot& s = *found;
        const std::int64_t in = pos - block * kBlockSize;
        const std::int64_t n = std::min<std::int64_t>(length - *got, s.valid - in);
        if (n <= 0) break;  // the end of the file
        std::memcpy(out + *got, slotData(s) + in, static_cast<size_t>(n));
        *got += n;
        if (s.valid < kBlockSize && in + n >= s.valid) break;
    }
    return Status::success();
}

void DbfFileIo::store(std::int64_t offset, const char* data, std::int64_t length) {
    if (slots_.empty()) return;  // read through the mapping
    for (std::int64_t pos = offset; pos < offset + length;) {
        const std::int64_t block = pos / kBlockSize;
        const std::int64_t in = pos - block * kBlockSize;
        const std::int64_t n = std::min<std::int64_t>(offset + length - pos, kBlockSize - in);
        if (Slot* found = find(block)) {
            Slot& s = *found;
            if (in <= s.valid) {
                std::memcpy(slotData(s) + in, data + (pos - offset), static_cast<size_t>(n));
                s.valid = static_cast<int>(std::max<std::int64_t>(s.valid, in + n));
            } else {
                s.block = -1;  // a gap in the block: read it again when needed
            }
        }
        pos += n;
    }
}

Status DbfFileIo::writeThrough(std::int64_t offset, const char* data, std::int64_t length) {
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, data + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ioError(QStringLiteral("Schreibfehler in"), errno);
        }
        done += n;
    }
    diskSize_ = std::max(diskSize_, offset + length);
    return Status::success();
}

Status DbfFileIo::write(std::int64_t offset, const char* data, std::int64_t length) {
    sync_.written();
    if (!exclusive_) return writeThrough(offset, data, length);
    store(offset, data, length);
    const std::int64_t pendingEnd = pendingStart_ + pending_.size();
    // Writes at the end of the file (appends) gather; the first may overwrite the end mark.
    const bool joins = pending_.isEmpty() ? offset + length > diskSize_ && offset >= diskSize_ - 1
                                          : offset >= pendingStart_ && offset <= pendingEnd;
    if (joins) {
        if (pending_.isEmpty()) pendingStart_ = offset;
        const qsizetype at = static_cast<qsizetype>(offset - pendingStart_);
        if (at + length > pending_.size()) pending_.resize(static_cast<qsizetype>(at + length));
        std::memcpy(pending_.data() + at, data, static_cast<size_t>(length));
        if (pending_.size() >= kMaxPendingBytes) return flush();
        return Status::success();
    }
    if (!pending_.isEmpty() && offset + length > pendingStart_)
        if (Status st = flush(); !st.ok()) return st;
    return writeThrough(offset, data, length);
}

Status DbfFileIo::flush() {
    if (pending_.isEmpty()) return Status::success();
    Status st = writeThrough(pendingStart_, pending_.constData(), pending_.size());
    if (!st.ok()) return st;
    pending_.resize(0);  // keeps the capacity for the next run of appends
    return Status::success();
}

Status DbfFileIo::truncate(std::int64_t length) {
    if (Status st = flush(); !st.ok()) return st;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
        return ioError(QStringLiteral("Die Datei kann nicht gekürzt werden:"), errno);
    sync_.lengthChanged();
    diskSize_ = length;
    mapLength_ = std::min(mapLength_, length);  // the pages past the end are gone
    for (Slot& s : slots_) s.block = -1;
    lastFilled_ = -2;
    return Status::success();
}

Result<std::int64_t> DbfFileIo::size() {
    if (exclusive_)
        return pending_.isEmpty() ? diskSize_ : std::max<std::int64_t>(diskSize_, pendingStart_ + pending_.size());
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return ioError(QStringLiteral("Dateigröße unbekannt:"), errno);
    if (map_ && st.st_size <= mapReserved_) mapLength_ = st.st_size;  // what the mapping may show
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace platform::xbase
