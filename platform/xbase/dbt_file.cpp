#include "platform/xbase/dbt_file.h"

#include "platform/xbase/dbf_io.h"
#include "platform/xbase/memo_file_base.h"

namespace platform::xbase {
namespace {

class DbtFile final : public MemoFileBase {
public:
    DbtFile(int fd, QString path, bool readOnly)
        : MemoFileBase(fd, std::move(path), readOnly, kDbtBlockSize, false, 1) {}

    Result<Block> readBlock(std::uint32_t block) override {
        if (block == 0) return Block{};
        Result<std::int64_t> size = io::fileSize(fd_, path_);
        if (auto failed = size.failure()) return *failed;
        const std::int64_t start = static_cast<std::int64_t>(block) * kDbtBlockSize;
        if (start >= *size)
            return Result<Block>::failure(
                QStringLiteral("Der Memo-Block %1 in \"%2\" liegt außerhalb der Datei.").arg(block).arg(path_));
        Block out;
        for (std::int64_t pos = start; pos < *size; pos += kDbtBlockSize) {
            Result<QByteArray> chunk = io::readAt(fd_, pos, kDbtBlockSize, path_);
            if (auto failed = chunk.failure()) return *failed;
            const qsizetype end = chunk->indexOf('\x1A');
            if (end >= 0) {
                out.data.append(chunk->constData(), end);
                return out;
            }
            out.data.append(*chunk);
            if (chunk->size() < kDbtBlockSize) break;
        }
        return out;  // the end of the file ends the memo
    }

    // dBASE III keeps text only, and always appends.
    Result<std::uint32_t> writeBlock(std::uint32_t, const QByteArray& data, std::uint32_t) override {
        if (auto failed = refuseReadOnly().failure()) return *failed;
        if (data.isEmpty()) return std::uint32_t{0};
        if (data.contains('\x1A'))
            return Result<std::uint32_t>::failure(
                QStringLiteral("Ein dBASE-III-Memo kann das Zeichen 0x1A nicht speichern."));
        QByteArray image = data + QByteArray("\x1A\x1A", 2);
        image.append(QByteArray((kDbtBlockSize - image.size() % kDbtBlockSize) % kDbtBlockSize, '\0'));
        return appendBlocks(image);
    }

    Status clear() override {
        lengthChanged();
        QByteArray header(kDbtBlockSize, '\0');
        header[0] = 1;      // the next free block, little-endian
        header[16] = 0x03;  // dBASE III version byte
        Status st = io::truncateFile(fd_, 0, path_);
        if (st.ok()) st = io::writeAt(fd_, 0, header, path_);
        return st;
    }
};

}  // namespace

Status createDbtFile(const QString& path) {
    Result<int> fd = io::createFile(path);
    if (!fd.ok()) return fd.status();
    DbtFile file(*fd, path, false);
    return file.clear();
}

Result<std::unique_ptr<MemoFile>> openDbtFile(const QString& path, bool readOnly) {
    Result<int> fd = io::openFile(path, readOnly);
    if (auto failed = fd.failure()) return *failed;
    return std::unique_ptr<MemoFile>(new DbtFile(*fd, path, readOnly));
}

}  // namespace platform::xbase
