// What a read-write open mends in the index files before the table is used: header fields that
// files of ours written before they were set lack.
#include "platform/xbase/table_impl.h"

namespace platform::xbase {

Status Table::Impl::repairIndexes() {
    if (readOnly) return Status::success();
    for (IndexFile& f : indexFiles) {
        Result<bool> due = f.cdx->mendHeaders(false);
        if (!due.ok()) return due.status();
        if (!*due) continue;
        Status st = lockIndex(true);
        if (!st.ok()) return st;
        Result<bool> mended = f.cdx->mendHeaders(true);
        st = unlockIndex(true);
        if (!mended.ok()) return mended.status();
        if (!st.ok()) return st;
        if (!shared && (st = f.cdx->flush(), !st.ok())) return st;
    }
    return Status::success();
}

}  // namespace platform::xbase
