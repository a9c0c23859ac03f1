// The record count: the header's figure against what the file length says.
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/table_impl.h"

#include <QDate>

#include <algorithm>

namespace platform::xbase {

// The count the file can hold: whole records after the header.
Result<std::uint32_t> Table::Impl::recordsInFile() const {
    Result<std::int64_t> size = file->size();
    if (auto failed = size.failure()) return *failed;
    const std::int64_t body = *size - header.headerLength;
    if (body <= 0) return std::uint32_t{0};
    return static_cast<std::uint32_t>(std::min<std::int64_t>(body / header.recordLength, 0xFFFFFFFFLL));
}

// Under the header lock (or exclusively): the header count agrees with the file length.
Status Table::Impl::reconcileCount() {
    Result<std::uint32_t> inHeader = file->headerCount();
    const std::uint32_t c = inHeader.ok() ? *inHeader : 0;
    Result<std::uint32_t> inFile = recordsInFile();
    if (!inFile.ok()) return inFile.status();
    count = *inFile;
    if (c != count && !readOnly) {
        Status st = writeCounters();
        if (!st.ok()) return st;
    }
    return Status::success();
}

Status Table::Impl::writeCounters() {
    headerDirty = false;
    return file->write(1, serializeHeaderCounters(QDate::currentDate(), count));
}

Result<std::uint32_t> Table::recCount() {
    Status st = d_->refreshCount();
    if (auto failed = st.failure()) return *failed;
    return d_->count;
}

}  // namespace platform::xbase
