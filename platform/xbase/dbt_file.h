// dBASE III DBT memo files.
//
// 512-byte blocks; the header's first four bytes (little-endian) give the next free block. A
// memo is text from the start of its block to the first 0x1A 0x1A (a single 0x1A or the end of
// the file also end it, as older writers left them). New memos are always appended.
#pragma once

#include "platform/xbase/dbf_memo.h"

namespace platform::xbase {

inline constexpr int kDbtBlockSize = 512;

Status createDbtFile(const QString& path);

Result<std::unique_ptr<MemoFile>> openDbtFile(const QString& path, bool readOnly);

}  // namespace platform::xbase
