// FoxPro FPT memo files.
//
// A 512-byte header (big-endian: 0-3 next free block, 6-7 block size), then blocks; a memo
// starts on a block boundary with an 8-byte block header (type: 1 text, 0 picture/binary;
// length) followed by its bytes, and takes as many whole blocks as it needs.
#pragma once

#include "platform/xbase/dbf_memo.h"

namespace platform::xbase {

inline constexpr int kFptHeaderSize = 512;
inline constexpr int kFptDefaultBlockSize = 64;

// Creates (or empties) the memo file at `path`.
Status createFptFile(const QString& path, int blockSize = kFptDefaultBlockSize);

Result<std::unique_ptr<MemoFile>> openFptFile(const QString& path, bool readOnly);

// The memo starting at `block` of an FPT file image held in memory (what the fuzzer drives);
// refused with a German text when the block lies outside `size` or is damaged.
Result<QByteArray> readFptBlockFromImage(const char* data, std::size_t size, std::uint32_t block);

}  // namespace platform::xbase
