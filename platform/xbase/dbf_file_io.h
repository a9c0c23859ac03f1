// The bytes of a DBF file as the work area reads and writes them (internal).
//
// A table opened shared may be changed by another process at any moment, so every read goes
// to the file; only the record count in the header is read through a mapping of the file's
// first page, which shows another process's write at once without a system call. A table
// opened exclusively has no other writer: its blocks stay in a bounded cache (direct-mapped,
// at most kCacheBlocks of kBlockSize bytes, whatever the size of the file), a run of reads in
// file order reads ahead, and writes that extend the file (appends) gather in a buffer that
// goes out in one write when it is full, on flush(), on truncate() and before a read of its
// range. Either way a read sees every write made through this object before it.
//
// The file's first page must stay in the file while it is open (no other process truncates
// a table it has open; the locks make sure of that for this engine).
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::xbase {

class DbfFileIo {
public:
    static constexpr std::int64_t kBlockSize = 4096;
    static constexpr std::size_t kCacheBlocks = 8192;   // 32 MiB
    static constexpr int kReadAheadBlocks = 16;
    static constexpr std::int64_t kMaxPendingBytes = 1 << 20;

    // `fd` stays owned by the caller. `exclusive`: nobody else writes the file.
    DbfFileIo(int fd, QString path, bool exclusive);
    ~DbfFileIo();
    DbfFileIo(const DbfFileIo&) = delete;
    DbfFileIo& operator=(const DbfFileIo&) = delete;

    // Up to `length` bytes at `offset` into `out`; *got tells how many (fewer at the end).
    Status read(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got);
    Status write(std::int64_t offset, const char* data, std::int64_t length);
    Status write(std::int64_t offset, const QByteArray& bytes) { return write(offset, bytes.constData(), bytes.size()); }
    // Writes what is pending.
    Status flush();
    // flush(), then fdatasync when anything was written since the last one.
    Status sync();
    // Whether anything was written (or is pending) since the last sync().
    bool unsynced() const { return unsynced_; }
    Status truncate(std::int64_t length);
    // The file's length, pending writes included.
    Result<std::int64_t> size();
    // The record count at bytes 4-7 of the header as the file has it now.
    Result<std::uint32_t> headerCount();

private:
    struct Slot {
        std::int64_t block = -1;
        int valid = 0;  // bytes of the block the file holds
        std::unique_ptr<char[]> data;
    };
    Slot& slotOf(std::int64_t block) { return slots_[static_cast<std::size_t>(block) % kCacheBlocks]; }
    Status fill(std::int64_t block);
    void store(std::int64_t offset, const char* data, std::int64_t length);
    Status writeThrough(std::int64_t offset, const char* data, std::int64_t length);
    Status ioError(const QString& what, int err) const;

    int fd_;
    QString path_;
    bool exclusive_;
    std::vector<Slot> slots_;        // exclusive only
    std::int64_t diskSize_ = 0;      // exclusive only: what the file holds
    std::int64_t lastFilled_ = -2;   // the block a sequential run of misses ended with
    std::int64_t pendingStart_ = 0;
    QByteArray pending_;
    bool unsynced_ = false;
    const unsigned char* headerMap_ = nullptr;  // the first page, mapped read-only
    std::int64_t headerMapLength_ = 0;
};

}  // namespace platform::xbase
