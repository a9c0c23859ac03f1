// Reads of the indexes without the index lock, checked afterwards. Private to the table
// engine; included by the files that position the record pointer by an order.
#pragma once

#include "platform/xbase/table_impl.h"

namespace platform::xbase {

// A read of the indexes (positioning by the controlling order). Shared opens first try it
// without the index lock; the change counters of the index files tell afterwards whether a
// writer was at work meanwhile, and then the position is put back and the read done again
// under the lock. `op` answers a Result or a Status.
template <typename F>
inline auto Table::Impl::readIndexes(F&& op) -> decltype(op()) {
    if (shared && !indexFiles.empty()) {
        bool unlocked = true;
        for (IndexFile& f : indexFiles) {
            Result<bool> ok = f.cdx->beginUnlockedRead();
            if (!ok.ok() || !*ok) {
                unlocked = false;
                break;
            }
        }
        if (unlocked) {
            const std::uint32_t wasRecno = recno;
            const bool wasEof = atEof, wasBof = atBof;
            copyImage(savedBuffer, buffer);
            copyImage(savedOriginal, original);
            auto result = op();
            bool held = true;
            for (IndexFile& f : indexFiles) held = held && f.cdx->unlockedReadHeld();
            if (held) return result;
            recno = wasRecno;
            atEof = wasEof;
            atBof = wasBof;
            copyImage(buffer, savedBuffer);
            copyImage(original, savedOriginal);
            cursorSynced = false;
        }
    }
    Status st = lockIndex(false);
    if (auto failed = st.failure()) return *failed;
    auto result = op();
    // Letting go of a read lock cannot lose anything; the read's result is what counts.
    (void)unlockIndex(false);
    return result;
}

}  // namespace platform::xbase
