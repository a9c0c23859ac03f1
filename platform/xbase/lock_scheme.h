// Where a table's locks lie in the DBF file.
//
// Record and header locks follow the Visual FoxPro layout so that our locks and FoxPro's
// exclude each other: the header counts as record 0 and is locked at byte 0x7FFFFFFE, record n
// at 0x7FFFFFFE - n. A file lock takes the whole range of every record the file could hold
// plus the header byte. The open-mode byte 0x7FFFFFFF is ours: every shared open holds it
// shared and an exclusive open holds it exclusively, so an exclusive open fails while anyone
// has the table open, and the reverse. So are the bytes from 0x80000000 on (the indexes').
#pragma once

#include <cstdint>

namespace platform::xbase::lock_scheme {

inline constexpr std::int64_t kHeaderByte = 0x7FFFFFFE;
inline constexpr std::int64_t kOpenModeByte = 0x7FFFFFFF;

inline std::int64_t recordByte(std::uint32_t recno) { return kHeaderByte - recno; }

// The highest record number whose lock byte stays clear of the table's own data.
inline std::uint32_t maxRecords(int headerLength, int recordLength) {
    return static_cast<std::uint32_t>((0x80000000LL - headerLength - 2) / (recordLength + 1));
}

// The file lock: [start, kHeaderByte] inclusive.
inline std::int64_t fileLockStart(int headerLength, int recordLength) {
    return kHeaderByte - maxRecords(headerLength, recordLength);
}
inline std::int64_t fileLockLength(int headerLength, int recordLength) {
    return kHeaderByte - fileLockStart(headerLength, recordLength) + 1;
}

// Between shared opens of our own: writers of the indexes hold this byte exclusively, readers
// shared, so nobody reads a page another process is halfway through writing.
inline constexpr std::int64_t kIndexByte = 0x80000000LL;
// A work area that changes the indexes owns a slot of their writers' journal (see
// CdxFile::writerSlots) by holding this byte; the lock dies with the process, which tells
// another that what the slot names was left half done.
inline std::int64_t writerSlotByte(int slot) { return kIndexByte + 1 + slot; }

// The memo file's allocation lock (its header byte), held while a block is allocated.
inline constexpr std::int64_t kMemoHeaderByte = 0x7FFFFFFE;

}  // namespace platform::xbase::lock_scheme
