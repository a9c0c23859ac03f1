/*
 * Stores memos in an FPT file as runs of whole blocks, each addressed by the number of its first
 * block; multiplied by the block size from the head, that number gives the byte offset. Writing
 * first checks the head as it stands on disk, then overwrites the old memo if the new one fits
 * into its blocks, else hands padded blocks to appendBlocks(). Reading ignores the next free block
 * and checks only where the memo itself lies, so memos stay readable when that pointer is wrong.
 * The reader for an image in memory applies the same bounds.
 */
#include "platform/xbase/fpt_file.h"

#include "platform/base/byte_order.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/memo_file_base.h"

#include <cstring>

namespace platform::xbase {
namespace {

// Four bytes of type, then four of length, both big-endian. The length counts the memo's bytes
// without these eight.
constexpr int kBlockHeaderSize = 8;

using byte_order::readBe16;
using byte_order::readBe32;
using byte_order::writeBe16;
using byte_order::writeBe32;

// Rounds up to whole blocks: at block size 64, 512 bytes take (512 + 63) / 64 = 8 blocks and 513
// take 9. `blockSize` must not be 0, so callers refuse that value first.
std::int64_t blocksFor(std::int64_t bytes, int blockSize) { return (bytes + blockSize - 1) / blockSize; }

// Path and reason go in with one arg() call, so a "%3" inside a file name is not taken for a
// placeholder.
QString blockError(const QString& path, std::uint32_t block, const QString& why) {
    return QStringLiteral("Der Memo-Block %1 in \"%2\" ist beschädigt: %3.").arg(block).arg(path, why);
}

// The checks both readers share: where the memo lies and that all of it is in the file.
Result<std::int64_t> memoLength(const char* blockHeader, std::int64_t blockOffset, std::int64_t fileSize,
                                const QString& path, std::uint32_t block) {
    // Held in 64 bits, so that offset, header and a length near 4 GiB add up without overflow. The
    // caller has made sure that the eight header bytes are there to read.
    const std::int64_t length = readBe32(blockHeader + 4);
    // Counts the used bytes, not the padding: a memo of 100 bytes at offset 512 needs a file of
    // 620 bytes, even if its second 64-byte block ends at 640.
    if (blockOffset + kBlockHeaderSize + length > fileSize)
        return Result<std::int64_t>::failure(blockError(path, block, QStringLiteral("der Block ist abgeschnitten")));
    return length;
}

// What is wrong with an FPT head (`header`, the file's first bytes) of a file of `size` bytes;
// empty when it is whole. The next free block may lag behind the end (a writer that died
// between its data and the head), never lie past it: a writer moves it only after its data.
QString headDamage(const QByteArray& header, std::int64_t size, const QString& path) {
    const QString damaged = QStringLiteral("Der Kopf der Memodatei \"%1\" ist beschädigt: %2.").arg(path);
    if (size < kFptHeaderSize || header.size() < kFptHeaderSize)
        return damaged.arg(QStringLiteral("die Datei ist %1 Byte lang, der Kopf allein %2 Byte")
                               .arg(QString::number(size), QString::number(kFptHeaderSize)));
    const int blockSize = readBe16(header.constData() + 6);
    if (blockSize == 0) return damaged.arg(QStringLiteral("Blockgröße 0"));
    const std::int64_t next = readBe32(header.constData());
    // With blocks of 64 bytes and a file of 1000, the pointer may be 8 (just behind the head) to
    // 16 (the end, rounded up to a whole block).
    if (next < blocksFor(kFptHeaderSize, blockSize) || next > blocksFor(size, blockSize))
        return damaged.arg(
            QStringLiteral("der nächste freie Block %1 liegt außerhalb der Datei (Blockgröße %2, %3 Byte)")
                .arg(QString::number(next), QString::number(blockSize), QString::number(size)));
    return {};
}

// The head of the open file as it stands now (header first, then the size: a writer moves the
// pointer only after its data, so the pair read in this order never shows a sound file damaged).
QString currentHeadDamage(int fd, const QString& path) {
    Result<QByteArray> header = io::readAt(fd, 0, kFptHeaderSize, path);
    // A failed read returns its own message like a damage text, so callers test one thing: an
    // empty text means a whole head.
    if (!header.ok()) return header.message();
    Result<std::int64_t> size = io::fileSize(fd, path);
    if (!size.ok()) return size.message();
    return headDamage(*header, *size, path);
}

class FptFile final : public MemoFileBase {
public:
    // The last argument is the first block behind the head: 8 for blocks of 64 bytes, 1 for blocks
    // of 512 or more.
    FptFile(int fd, QString path, bool readOnly, int blockSize)
        : MemoFileBase(fd, std::move(path), readOnly, blockSize, true, blocksFor(kFptHeaderSize, blockSize)) {}

    // Reads the head anew on each call, so that a change made by another process since opening is
    // seen.
    Status headSound() const override {
        const QString damage = currentHeadDamage(fd_, path_);
        return damage.isEmpty() ? Status::success() : Status::failure(damage);
    }

    Result<Block> readBlock(std::uint32_t block) override {
        // Block 0 stands for "no memo" and is no error; writeBlock() returns it for empty data.
        if (block == 0) return Block{};
        Result<std::int64_t> size = io::fileSize(fd_, path_);
        if (auto failed = size.failure()) return *failed;
        const std::int64_t offset = static_cast<std::int64_t>(block) * blockSize_;
        // Block 7 at block size 64 would start at 448, inside the head, and is refused; block 8
        // starts at 512. The block header must lie wholly in the file before it is read.
        if (offset < kFptHeaderSize || offset + kBlockHeaderSize > *size)
            return Result<Block>::failure(blockError(path_, block, QStringLiteral("er liegt außerhalb der Datei")));
        Result<QByteArray> head = io::readAt(fd_, offset, kBlockHeaderSize, path_);
        if (auto failed = head.failure()) return *failed;
        if (head->size() < kBlockHeaderSize)
            return Result<Block>::failure(blockError(path_, block, QStringLiteral("der Block ist abgeschnitten")));
        Result<std::int64_t> length = memoLength(head->constData(), offset, *size, path_, block);
        if (auto failed = length.failure()) return *failed;
        Result<QByteArray> data = io::readAt(fd_, offset + kBlockHeaderSize, *length, path_);
        if (auto failed = data.failure()) return *failed;
        // The size was taken before these reads; a file cut short meanwhile shows up here as too
        // few bytes.
        if (data->size() != *length)
            return Result<Block>::failure(blockError(path_, block, QStringLiteral("der Block ist abgeschnitten")));
        return Block{*data, readBe32(head->constData())};
    }

    // Returns the block where the memo now starts, which differs from `oldBlock` once the memo had
    // to move, so the caller must store the result. Empty data gives 0 and leaves the file as it
    // is.
    Result<std::uint32_t> writeBlock(std::uint32_t oldBlock, const QByteArray& data, std::uint32_t type) override {
        if (auto failed = refuseReadOnly().failure()) return *failed;
        if (data.isEmpty()) return std::uint32_t{0};
        if (auto failed = headSound().failure()) return *failed;
        // Called before the first byte goes out, so that a write failing halfway has been
        // announced too.
        written();
        // A memo of 100 bytes needs 108 with its header, so two blocks of 64; the image is 128
        // bytes, its tail zero.
        const std::int64_t needed = blocksFor(kBlockHeaderSize + data.size(), blockSize_);
        QByteArray image(static_cast<qsizetype>(needed * blockSize_), '\0');
        writeBe32(image.data(), type);
        writeBe32(image.data() + 4, static_cast<std::uint32_t>(data.size()));
        std::memcpy(image.data() + kBlockHeaderSize, data.constData(), static_cast<size_t>(data.size()));

        if (oldBlock != 0) {
            const std::int64_t oldOffset = static_cast<std::int64_t>(oldBlock) * blockSize_;
            Result<QByteArray> head = io::readAt(fd_, oldOffset, kBlockHeaderSize, path_);
            // An old block that cannot be read or would lie in the head is no error: the memo is
            // appended instead, and the head is not overwritten.
            if (head.ok() && head->size() == kBlockHeaderSize && oldOffset >= kFptHeaderSize) {
                const std::int64_t oldBlocks =
                    blocksFor(kBlockHeaderSize + readBe32(head->constData() + 4), blockSize_);
                // The room is judged by the old length, which shrinks with each shorter memo. 200
                // bytes hold four blocks of 64; after 100 bytes were written there, only two
                // count, and a memo of 150, needing three, is appended.
                if (oldBlocks >= needed) {
                    // Only the used part: the rest of the old span keeps whatever it held.
                    Status st = io::writeAt(fd_, oldOffset, image.constData(), kBlockHeaderSize + data.size(), path_);
                    if (auto failed = st.failure()) return *failed;
                    return oldBlock;
                }
            }
        }
        // The whole padded image is passed on, so that the end of the new memo falls on a block
        // boundary.
        return appendBlocks(image);
    }

    Status clear() override {
        if (Status st = refuseReadOnly(); !st.ok()) return st;
        // The length is about to change, so this is called instead of written(), and before the
        // truncation, so that it holds even if a later step fails.
        lengthChanged();
        QByteArray header(kFptHeaderSize, '\0');
        // The first free block of an empty file is the one behind the head, the lowest value
        // headDamage() accepts.
        writeBe32(header.data(), static_cast<std::uint32_t>(blocksFor(kFptHeaderSize, blockSize_)));
        writeBe16(header.data() + 6, static_cast<std::uint16_t>(blockSize_));
        Status st = io::truncateFile(fd_, 0, path_);
        if (st.ok()) st = io::writeAt(fd_, 0, header, path_);
        return st;
    }
};

}  // namespace

Status createFptFile(const QString& path, int blockSize) {
    // The head has 16 bits for the block size, and 0 would make offsets meaningless. Tested before
    // createFile(), so that a bad size does not cost an existing file its contents.
    if (blockSize < 1 || blockSize > 0xFFFF)
        return Status::failure(QStringLiteral("Ungültige Blockgröße %1 für die Memodatei.").arg(blockSize));
    Result<int> fd = io::createFile(path);
    if (!fd.ok()) return fd.status();
    FptFile file(*fd, path, false, blockSize);
    return file.clear();
}

Result<std::unique_ptr<MemoFile>> openFptFile(const QString& path, bool readOnly) {
    Result<int> fd = io::openFile(path, readOnly);
    if (auto failed = fd.failure()) return *failed;
    Result<QByteArray> header = io::readAt(*fd, 0, kFptHeaderSize, path);
    // Eight bytes suffice to learn the block size; a shorter head or a bad next free block is left
    // for headSound() to refuse when a memo is written.
    if (!header.ok() || header->size() < 8) {
        io::closeFile(*fd);
        if (auto failed = header.failure()) return *failed;
        return Result<std::unique_ptr<MemoFile>>::failure(
            QStringLiteral("Der Kopf der Memodatei \"%1\" ist beschädigt.").arg(path));
    }
    const int blockSize = readBe16(header->constData() + 6);
    if (blockSize == 0) {
        io::closeFile(*fd);
        return Result<std::unique_ptr<MemoFile>>::failure(
            QStringLiteral("Der Kopf der Memodatei \"%1\" ist beschädigt (Blockgröße 0).").arg(path));
    }
    // The early exits above close the descriptor themselves because no FptFile exists yet; from
    // here on the object holds it.
    return std::unique_ptr<MemoFile>(new FptFile(*fd, path, readOnly, blockSize));
}

Status checkFptFile(const QString& path) {
    Result<int> fd = io::openFile(path, true);
    if (auto failed = fd.failure()) return *failed;
    const QString damage = currentHeadDamage(*fd, path);
    io::closeFile(*fd);
    return damage.isEmpty() ? Status::success() : Status::failure(damage);
}

// `path` only fills the place of a file name in the messages. The result is a copy of the memo's
// bytes and does not depend on `data` afterwards; the memo's type is dropped.
Result<QByteArray> readFptBlockFromImage(const char* data, std::size_t size, std::uint32_t block) {
    const QString path = QStringLiteral("(Speicher)");
    if (size < 8) return Result<QByteArray>::failure(QStringLiteral("Der Kopf der Memodatei ist beschädigt."));
    const int blockSize = readBe16(data + 6);
    if (blockSize == 0)
        return Result<QByteArray>::failure(QStringLiteral("Der Kopf der Memodatei ist beschädigt (Blockgröße 0)."));
    if (block == 0) return QByteArray();
    const std::int64_t offset = static_cast<std::int64_t>(block) * blockSize;
    const std::int64_t fileSize = static_cast<std::int64_t>(size);
    // Must come before memoLength(), which reads the eight bytes at `offset` unchecked. An image
    // shorter than 520 bytes thus holds no readable block.
    if (offset < kFptHeaderSize || offset + kBlockHeaderSize > fileSize)
        return Result<QByteArray>::failure(blockError(path, block, QStringLiteral("er liegt außerhalb der Datei")));
    Result<std::int64_t> length = memoLength(data + offset, offset, fileSize, path, block);
    if (auto failed = length.failure()) return *failed;
    return QByteArray(data + offset + kBlockHeaderSize, static_cast<qsizetype>(*length));
}

}  // namespace platform::xbase
