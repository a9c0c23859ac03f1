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

// Opens the memo file; one whose head is damaged but names a block size opens all the same,
// its memos read as far as they can be and no new one taken (MemoFile::headSound()).
Result<std::unique_ptr<MemoFile>> openFptFile(const QString& path, bool readOnly);

// What is wrong with the head of the FPT file at `path` (native), in German naming the file: the
// file cannot be read, is shorter than its 512-byte head, names no block size, or its next free
// block lies inside the head or past the end of the file. A success when the head is whole.
Status checkFptFile(const QString& path);

// The memo starting at `block` of an FPT file image held in memory (what the fuzzer drives);
// refused with a German text when the block lies outside `size` or is damaged.
Result<QByteArray> readFptBlockFromImage(const char* data, std::size_t size, std::uint32_t block);

}  // namespace platform::xbase
