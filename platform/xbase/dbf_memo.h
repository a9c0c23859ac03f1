// A table's memo file: the blocks that hold its memo fields' contents.
//
// A memo field stores a block number (0: empty). FPT files (FoxPro) keep typed blocks with
// their length; DBT files (dBASE III) keep text ended by 0x1A 0x1A in 512-byte blocks. Both
// allocate new blocks at the "next free block" of their header, under the memo file's
// allocation lock, so several processes may write memos at once.
#pragma once

#include "platform/base/result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform::xbase {

class FileSync;

class MemoFile {
public:
    // Block types as FPT files record them; DBT files know only text.
    static constexpr std::uint32_t kBinaryBlock = 0;  // picture / binary
    static constexpr std::uint32_t kTextBlock = 1;
    struct Block {
        QByteArray data;
        std::uint32_t type = kTextBlock;
    };

    virtual ~MemoFile() = default;

    // The memo starting at `block` (block 0: empty text), with its block type.
    virtual Result<Block> readBlock(std::uint32_t block) = 0;
    Result<QByteArray> read(std::uint32_t block) {
        Result<Block> b = readBlock(block);
        if (auto failed = b.failure()) return *failed;
        return b->data;
    }

    // Stores `data` as a block of `type` and returns its block number (0 for empty data).
    // Reuses the blocks of `oldBlock` when the new contents fit there, else allocates new ones
    // at the end.
    virtual Result<std::uint32_t> writeBlock(std::uint32_t oldBlock, const QByteArray& data, std::uint32_t type) = 0;
    Result<std::uint32_t> write(std::uint32_t oldBlock, const QByteArray& data, bool binary) {
        return writeBlock(oldBlock, data, binary ? kBinaryBlock : kTextBlock);
    }

    // Whether the writes since the last sync are durable, and their sync, alone or with
    // other files (FileSync::syncTogether).
    virtual FileSync& fileSync() = 0;

    // Drops every memo (for an emptied table).
    virtual Status clear() = 0;

    // What is wrong with the file's head as it stands now (German, naming the file); a success
    // when it is whole. A memo file with a damaged head takes no new memo: its blocks could only
    // land where the damaged head points.
    virtual Status headSound() const { return Status::success(); }

    virtual QString path() const = 0;
    virtual int blockSize() const = 0;
};

}  // namespace platform::xbase
