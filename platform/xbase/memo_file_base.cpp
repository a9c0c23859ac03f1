#include "platform/xbase/memo_file_base.h"

#include "platform/base/byte_order.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"

#include <algorithm>

namespace platform::xbase {
namespace {

constexpr int kAllocationLockTimeoutMs = 30000;

}  // namespace

MemoFileBase::MemoFileBase(int fd, QString path, bool readOnly, int blockSize, bool bigEndian, std::int64_t firstBlock)
    : fd_(fd),
      path_(std::move(path)),
      readOnly_(readOnly),
      blockSize_(blockSize),
      bigEndian_(bigEndian),
      firstBlock_(firstBlock),
      sync_(fd, path_, false) {}

MemoFileBase::~MemoFileBase() { io::closeFile(fd_); }

Status MemoFileBase::refuseReadOnly() const {
    if (!readOnly_) return Status::success();
    return Status::failure(QStringLiteral("Die Memodatei \"%1\" ist nur zum Lesen geöffnet.").arg(path_));
}

Result<std::uint32_t> MemoFileBase::appendBlocks(const QByteArray& image) {
    Result<bool> locked =
        lockRangeWait(fd_, lock_scheme::kMemoHeaderByte, 1, LockMode::Exclusive, kAllocationLockTimeoutMs);
    if (auto failed = locked.failure()) return *failed;
    if (!*locked)
        return Result<std::uint32_t>::failure(
            ErrorKind::HeldElsewhere,
            QStringLiteral("Die Memodatei \"%1\" ist von einem anderen Benutzer gesperrt.").arg(path_));
    written();
    Result<std::uint32_t> result = [&]() -> Result<std::uint32_t> {
        Result<QByteArray> header = io::readAt(fd_, 0, 4, path_);
        if (auto failed = header.failure()) return *failed;
        Result<std::int64_t> size = io::fileSize(fd_, path_);
        if (auto failed = size.failure()) return *failed;
        std::int64_t next = 0;
        if (header->size() == 4)
            next = bigEndian_ ? byte_order::readBe32(header->constData()) : byte_order::readLe32(header->constData());
        next = std::max({next, firstBlock_, (*size + blockSize_ - 1) / blockSize_});
        const std::int64_t after = next + image.size() / blockSize_;
        if (after > 0xFFFFFFFFLL)
            return Result<std::uint32_t>::failure(QStringLiteral("Die Memodatei \"%1\" ist voll.").arg(path_));
        // A write cut off (a full disk, say) leaves no blocks behind that nobody points to:
        // under the lock nobody else allocated meanwhile, so the file goes back to its length.
        const auto giveBack = [&](const Status& failed) -> Result<std::uint32_t> {
            if (Result<std::int64_t> now = io::fileSize(fd_, path_); now.ok() && *now > *size) {
                lengthChanged();
                // The write's failure is what the caller hears; a cut that fails leaves the blocks unused.
                (void)io::truncateFile(fd_, *size, path_);
            }
            return *failed.failure();
        };
        Status st = io::writeAt(fd_, next * blockSize_, image, path_);
        if (!st.ok()) return giveBack(st);
        char pointer[4];
        if (bigEndian_)
            byte_order::writeBe32(pointer, static_cast<std::uint32_t>(after));
        else
            byte_order::writeLe32(pointer, static_cast<std::uint32_t>(after));
        st = io::writeAt(fd_, 0, pointer, 4, path_);
        if (!st.ok()) return giveBack(st);
        return static_cast<std::uint32_t>(next);
    }();
    // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
    (void)unlockRange(fd_, lock_scheme::kMemoHeaderByte, 1);
    return result;
}

}  // namespace platform::xbase
