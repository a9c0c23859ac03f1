// The bytes of a DBF file as the work area reads and writes them (internal).
//
// A table opened shared may be changed by another process at any moment, so nothing of it is
// cached: reads go through a read-only mapping of the file, which shows another process's
// write at once and costs no system call (a read past the end the file had when last looked
// at looks again; without a mapping, reads go to the file). A table
// opened exclusively has no other writer: one below kHugePagesFrom is read through the same
// mapping (the kernel's pages, no copy of its own), a larger one's blocks stay in a bounded cache (two-way
// set-associative, at most kCacheBlocks of kBlockSize bytes whatever the size of the file:
// a scan by a tag visits the records in scattered order and would otherwise read one block
// a record), a run of reads in file order reads ahead, and writes that extend the file
// (appends) gather in a buffer that goes out in one write when it is full, on flush(), on
// truncate() and before a read of its range. Either way a read sees every write made through
// this object before it.
//
// The file must not shrink while it is open shared (no process truncates a table another has
// open: PACK and ZAP need an exclusive open, and so does replacing the table).
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/file_sync.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::xbase {

class DbfFileIo {
public:
    static constexpr std::int64_t kBlockSize = 1024;    // a miss copies little more than it needs
    static constexpr std::size_t kCacheBlocks = 49152;  // 48 MiB: with the index cache what SQLite is given here
    static constexpr int kReadAheadBlocks = 64;
    static constexpr std::int64_t kMaxPendingBytes = 1 << 20;
    static constexpr std::int64_t kHugePagesFrom = 16 << 20;  // file size

    // `fd` stays owned by the caller. `exclusive`: nobody else writes the file.
    DbfFileIo(int fd, QString path, bool exclusive);
    ~DbfFileIo();
    DbfFileIo(const DbfFileIo&) = delete;
    DbfFileIo& operator=(const DbfFileIo&) = delete;

    // Up to `length` bytes at `offset` into `out`; *got tells how many (fewer at the end).
    Status read(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got);
    // The same for a long read in file order that would only flood the cache or touch every
    // page of the mapping once (a tag built from every record): straight from the file once
    // what is pending is written, the cache left as it is (every other write goes through to
    // the file, so the file holds what it holds).
    Status readPastCache(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got);
    Status write(std::int64_t offset, const char* data, std::int64_t length);
    Status write(std::int64_t offset, const QByteArray& bytes) {
        return write(offset, bytes.constData(), bytes.size());
    }
    // Writes what is pending.
    Status flush();
    // Whether the writes since the last sync are durable, and their sync (once flush() has
    // written what is pending), alone or with other files (FileSync::syncTogether).
    FileSync& fileSync() { return sync_; }
    Status truncate(std::int64_t length);
    // The file's length, pending writes included.
    Result<std::int64_t> size();
    // The record count at bytes 4-7 of the header as the file has it now.
    Result<std::uint32_t> headerCount();

private:
    struct Slot {
        std::int64_t block = -1;
        int valid = 0;      // bytes of the block the file holds
        bool used = false;  // read since it was filled or last passed over
    };
    // Every slot's bytes lie in one mapping, reserved at the first miss and given memory as
    // slots fill. A scan by a tag reads the blocks in scattered order: for a large file the
    // mapping asks for huge pages, so that such reads do not miss the address cache each time.
    // The slots of one way lie together: a file the cache holds whole fills one way only, and
    // so takes no more memory than its size.
    char* slotData(const Slot& s) const {
        const auto index = static_cast<std::size_t>(&s - slots_.data());
        return arena_ + static_cast<std::int64_t>((index % 2) * kSets + index / 2) * kBlockSize;
    }
    bool reserveArena();
    static constexpr std::size_t kSets = kCacheBlocks / 2;
    // The slot holding `block`, or null.
    Slot* find(std::int64_t block) {
        const std::size_t set = static_cast<std::size_t>(block) % kSets;
        for (std::size_t way = 0; way < 2; ++way) {
            Slot& s = slots_[set * 2 + way];
            if (s.block == block) {
                recent_[set] = static_cast<std::uint8_t>(way);
                s.used = true;
                return &s;
            }
        }
        return nullptr;
    }
    // Second chance: a miss takes a slot of its set that was not read since it was filled or
    // last passed over, else passes over both and is not cached. Reads that sweep the file
    // again and again in a scattered order (a scan by a tag) thus keep a stable part of it
    // cached instead of each evicting what the next one needs.
    bool claim(std::int64_t block) {
        const std::size_t set = static_cast<std::size_t>(block) % kSets;
        Slot* ways = &slots_[set * 2];
        if (!ways[0].used || !ways[1].used) return true;
        ways[0].used = ways[1].used = false;
        return false;
    }
    // The slot to fill with `block`: its own, else one not read lately, else the one of its
    // set used longer ago.
    Slot& victim(std::int64_t block) {
        if (Slot* s = find(block)) return *s;
        const std::size_t set = static_cast<std::size_t>(block) % kSets;
        std::size_t way = recent_[set] ^ 1u;
        if (slots_[set * 2 + way].used && !slots_[set * 2 + (way ^ 1u)].used) way ^= 1u;
        recent_[set] = static_cast<std::uint8_t>(way);
        return slots_[set * 2 + way];
    }
    Status fill(std::int64_t block, int needed);
    Status readFile(std::int64_t offset, char* out, std::int64_t length, std::int64_t* got);
    void store(std::int64_t offset, const char* data, std::int64_t length);
    Status writeThrough(std::int64_t offset, const char* data, std::int64_t length);
    Failure ioError(const QString& what, int err) const;

    int fd_;
    QString path_;
    bool exclusive_;
    std::vector<Slot> slots_;           // exclusive and not mapped only: kSets sets of two ways
    char* arena_ = nullptr;             // exclusive only: the slots' bytes, once a block was read
    std::vector<std::uint8_t> recent_;  // per set: the way used last
    std::int64_t diskSize_ = 0;         // exclusive only: what the file holds
    std::int64_t lastFilled_ = -2;      // the block a sequential run of misses ended with
    std::int64_t pendingStart_ = 0;
    QByteArray pending_;
    FileSync sync_;
    // Shared, or exclusive below kHugePagesFrom: the file mapped read-only.
    bool remap();
    const unsigned char* map_ = nullptr;
    std::int64_t mapLength_ = 0;
    std::int64_t mapReserved_ = 0;
};

}  // namespace platform::xbase
