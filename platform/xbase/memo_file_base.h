// What the FPT and DBT memo files share (internal): the descriptor, the read-only guard, the
// sync bookkeeping and the allocation of new blocks at the end under the allocation lock.
#pragma once

#include "platform/xbase/dbf_memo.h"
#include "platform/xbase/file_sync.h"

#include <QString>

#include <cstdint>

namespace platform::xbase {

class MemoFileBase : public MemoFile {
public:
    ~MemoFileBase() override;

    FileSync& fileSync() override { return sync_; }
    QString path() const override { return path_; }
    int blockSize() const override { return blockSize_; }

protected:
    // `bigEndian`: how the header's next-free-block pointer (bytes 0-3) is stored.
    // `firstBlock`: the first block after the file header.
    MemoFileBase(int fd, QString path, bool readOnly, int blockSize, bool bigEndian, std::int64_t firstBlock);

    Status refuseReadOnly() const;
    // Under the allocation lock: `image` (whole blocks) goes to the next free block, which
    // never lies inside the header or the used part of the file (a writer that died between
    // its data and the header leaves the pointer behind), and the pointer moves past it. A
    // write that fails (a full disk) takes the file back to its length before.
    Result<std::uint32_t> appendBlocks(const QByteArray& image);
    // Remember to sync: called by every write, and by a truncation instead.
    void written() { sync_.written(); }
    void lengthChanged() { sync_.lengthChanged(); }

    int fd_;
    QString path_;
    bool readOnly_;
    int blockSize_;

private:
    bool bigEndian_;
    std::int64_t firstBlock_;
    FileSync sync_;
};

}  // namespace platform::xbase
