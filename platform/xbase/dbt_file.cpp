#include "platform/xbase/dbt_file.h"

#include "platform/xbase/dbf_io.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"

namespace platform::xbase {
namespace {

constexpr int kAllocationLockTimeoutMs = 30000;

std::uint32_t getLE32(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24);
}
void putLE32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

class DbtFile final : public MemoFile {
public:
    DbtFile(int fd, QString path, bool readOnly) : fd_(fd), path_(std::move(path)), readOnly_(readOnly) {}
    ~DbtFile() override { io::closeFile(fd_); }

    Result<QByteArray> read(std::uint32_t block) override {
        if (block == 0) return QByteArray();
        Result<std::int64_t> size = io::fileSize(fd_, path_);
        if (!size.ok()) return size.status();
        const std::int64_t start = static_cast<std::int64_t>(block) * kDbtBlockSize;
        if (start >= *size)
            return Result<QByteArray>::failure(
                QStringLiteral("Der Memo-Block %1 in \"%2\" liegt außerhalb der Datei.").arg(block).arg(path_));
        QByteArray out;
        for (std::int64_t pos = start; pos < *size; pos += kDbtBlockSize) {
            Result<QByteArray> chunk = io::readAt(fd_, pos, kDbtBlockSize, path_);
            if (!chunk.ok()) return chunk;
            const qsizetype end = chunk->indexOf('\x1A');
            if (end >= 0) {
                out.append(chunk->constData(), end);
                return out;
            }
            out.append(*chunk);
            if (chunk->size() < kDbtBlockSize) break;
        }
        return out;  // the end of the file ends the memo
    }

    Result<std::uint32_t> write(std::uint32_t, const QByteArray& data, bool) override {
        if (readOnly_)
            return Result<std::uint32_t>::failure(
                QStringLiteral("Die Memodatei \"%1\" ist nur zum Lesen geöffnet.").arg(path_));
        if (data.isEmpty()) return std::uint32_t{0};
        if (data.contains('\x1A'))
            return Result<std::uint32_t>::failure(
                QStringLiteral("Ein dBASE-III-Memo kann das Zeichen 0x1A nicht speichern."));
        unsynced_ = true;
        QByteArray image = data + QByteArray("\x1A\x1A", 2);
        image.append(QByteArray((kDbtBlockSize - image.size() % kDbtBlockSize) % kDbtBlockSize, '\0'));

        Result<bool> locked = lockRangeWait(fd_, lock_scheme::kMemoHeaderByte, 1, LockMode::Exclusive,
                                            kAllocationLockTimeoutMs);
        if (!locked.ok()) return locked.status();
        if (!*locked)
            return Result<std::uint32_t>::failure(
                QStringLiteral("Die Memodatei \"%1\" ist von einem anderen Benutzer gesperrt.").arg(path_));
        Result<std::uint32_t> result = [&]() -> Result<std::uint32_t> {
            Result<QByteArray> header = io::readAt(fd_, 0, 4, path_);
            if (!header.ok()) return header.status();
            Result<std::int64_t> size = io::fileSize(fd_, path_);
            if (!size.ok()) return size.status();
            std::int64_t next = header->size() == 4 ? getLE32(header->constData()) : 1;
            next = std::max<std::int64_t>({next, 1, (*size + kDbtBlockSize - 1) / kDbtBlockSize});
            Status st = io::writeAt(fd_, next * kDbtBlockSize, image, path_);
            if (!st.ok()) return st;
            char bytes[4];
            putLE32(bytes, static_cast<std::uint32_t>(next + image.size() / kDbtBlockSize));
            st = io::writeAt(fd_, 0, bytes, 4, path_);
            if (!st.ok()) return st;
            return static_cast<std::uint32_t>(next);
        }();
        (void)unlockRange(fd_, lock_scheme::kMemoHeaderByte, 1);
        return result;
    }

    bool unsynced() const override { return unsynced_; }
    // Only a file written since the last sync needs one.
    Status sync() override {
        if (readOnly_ || !unsynced_) return Status::success();
        Status st = io::syncData(fd_, path_);
        if (st.ok()) unsynced_ = false;
        return st;
    }

    Status clear() override {
        unsynced_ = true;
        QByteArray header(kDbtBlockSize, '\0');
        putLE32(header.data(), 1);
        header[16] = 0x03;  // dBASE III version byte
        Status st = io::truncateFile(fd_, 0, path_);
        if (st.ok()) st = io::writeAt(fd_, 0, header, path_);
        return st;
    }

    QString path() const override { return path_; }
    int blockSize() const override { return kDbtBlockSize; }

private:
    int fd_;
    QString path_;
    bool readOnly_;
    bool unsynced_ = false;  // written since the last sync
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
    if (!fd.ok()) return fd.status();
    return std::unique_ptr<MemoFile>(new DbtFile(*fd, path, readOnly));
}

}  // namespace platform::xbase
