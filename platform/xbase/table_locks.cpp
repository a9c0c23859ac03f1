// Record, file, header and index locks between work areas and processes.
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/table_impl.h"

namespace platform::xbase {
namespace {

constexpr std::int64_t kIndexLockByte = lock_scheme::kIndexByte;
constexpr int kHeaderLockTimeoutMs = 30000;
constexpr int kIndexLockTimeoutMs = 30000;

}  // namespace

Status Table::Impl::lockHeader() {
    if (!needsLocks() || fileLock) return Status::success();
    Result<bool> got = lockRangeWait(fd, lock_scheme::kHeaderByte, 1, LockMode::Exclusive, kHeaderLockTimeoutMs);
    if (!got.ok()) return got.status();
    if (!*got)
        return Status::failure(ErrorKind::HeldElsewhere,
                               QStringLiteral("Die Tabelle \"%1\" ist von einem anderen Benutzer gesperrt.").arg(path));
    return Status::success();
}

void Table::Impl::unlockHeader() {
    if (!needsLocks() || fileLock) return;
    // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
    (void)unlockRange(fd, lock_scheme::kHeaderByte, 1);
}

Result<bool> Table::Impl::othersHaveTableOpen() const {
    if (!shared) return false;
    return rangeLockedByOther(fd, lock_scheme::kOpenModeByte, 1, LockMode::Exclusive);
}

Status Table::Impl::ensureTagNotInUse(const QString& name, const QString& change) const {
    Result<bool> others = othersHaveTableOpen();
    if (!others.ok()) return others.status();
    if (!*others) return Status::success();
    return Status::failure(
        QStringLiteral("Die Sortierung \"%1\" von \"%2\" ist noch in einem anderen Arbeitsbereich geöffnet "
                       "und kann nur %3 werden, wenn die Tabelle exklusiv geöffnet ist.")
            .arg(name, path, change));
}

// Index lock: exclusive for writers, shared for readers, only between shared opens.
Status Table::Impl::lockIndex(bool write) {
    if (!shared || (readOnly && write)) return Status::success();
    Result<bool> got =
        lockRangeWait(fd, kIndexLockByte, 1, write ? LockMode::Exclusive : LockMode::Shared, kIndexLockTimeoutMs);
    if (!got.ok()) return got.status();
    if (!*got)
        return Status::failure(
            ErrorKind::HeldElsewhere,
            QStringLiteral("Der Index von \"%1\" ist von einem anderen Benutzer gesperrt.").arg(path));
    bool cutOff = false;
    for (IndexFile& f : indexFiles) {
        Result<bool> changed = f.cdx->changedOnDisk();
        if (!changed.ok()) {
            // The failure to read the index is what the caller gets; the lock byte is ours to let go.
            (void)unlockRange(fd, kIndexLockByte, 1);
            return changed.status();
        }
        if (*changed) {
            Status st = f.cdx->invalidate();
            if (!st.ok()) {
                // The failure to reread the index is what the caller gets; the lock byte is ours to let go.
                (void)unlockRange(fd, kIndexLockByte, 1);
                return st;
            }
        }
        cutOff = cutOff || f.cdx->writeCutOff();
    }
    // A counter left odd while nobody else holds the lock: its writer died while its pages went
    // out. Mended before anything reads or writes the trees again (a writer would make the
    // counter even and the damage could no longer be told).
    if (cutOff && !readOnly) {
        if (write) {
            Status st = repairCutOffWrites();
            // The repair's failure is what the caller gets; the lock is ours to let go.
            if (!st.ok()) (void)unlockIndex(true);
            return st;
        }
        // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
        (void)unlockRange(fd, kIndexLockByte, 1);
        Status st = lockIndex(true);
        if (st.ok()) st = unlockIndex(true);
        if (!st.ok()) return st;
        return lockIndex(false);
    }
    return Status::success();
}

Status Table::Impl::unlockIndex(bool write) {
    if (!shared || (readOnly && write)) return Status::success();
    Status result;
    if (write)
        for (IndexFile& f : indexFiles) {
            Status st = f.cdx->flush();
            if (!st.ok() && result.ok()) result = st;
        }
    // The flushes' result is what counts; an unlock of a byte we hold fails only on a closed descriptor.
    (void)unlockRange(fd, kIndexLockByte, 1);
    return result;
}

Status Table::Impl::releaseAll() {
    if (!needsLocks()) {
        lockedRecords.clear();
        fileLock = false;
        return Status::success();
    }
    if (fileLock) {
        Status st = unlockRange(fd, lock_scheme::fileLockStart(header.headerLength, header.recordLength),
                                lock_scheme::fileLockLength(header.headerLength, header.recordLength));
        if (!st.ok()) return st;
        fileLock = false;
    }
    // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
    for (std::uint32_t r : lockedRecords) (void)unlockRange(fd, lock_scheme::recordByte(r), 1);
    lockedRecords.clear();
    return Status::success();
}

// --- Locks -------------------------------------------------------------------------------

Result<bool> Table::lockRecord(std::uint32_t recno) {
    Impl& t = *d_;
    const std::uint32_t r = recno == 0 ? t.recno : recno;
    if (recno == 0 && t.atEof) return false;
    if (t.needsLocks() && !t.fileLock && !t.lockedRecords.count(r)) {
        Result<bool> got = tryLockRange(t.fd, lock_scheme::recordByte(r), 1, LockMode::Exclusive);
        if (!got.ok() || !*got) return got;
        t.lockedRecords.insert(r);
    }
    // What another process wrote before we held the lock.
    if (!t.atEof && r == t.recno && !t.dirty) {
        Status st = t.load(r);
        if (auto failed = st.failure()) return *failed;
    }
    return true;
}

Result<bool> Table::lockFile() {
    Impl& t = *d_;
    if (t.needsLocks() && !t.fileLock) {
        Result<bool> got = tryLockRange(t.fd, lock_scheme::fileLockStart(t.header.headerLength, t.header.recordLength),
                                        lock_scheme::fileLockLength(t.header.headerLength, t.header.recordLength),
                                        LockMode::Exclusive);
        if (!got.ok() || !*got) return got;
        t.fileLock = true;
    }
    if (!t.atEof && !t.dirty) {
        Status st = t.load(t.recno);
        if (auto failed = st.failure()) return *failed;
    }
    return true;
}

bool Table::recordLocked(std::uint32_t recno) const {
    return d_->needsLocks() ? (d_->fileLock || d_->lockedRecords.count(recno) > 0) : !d_->readOnly;
}
bool Table::fileLocked() const { return d_->needsLocks() ? d_->fileLock : !d_->readOnly; }

Status Table::unlock(std::uint32_t recno) {
    Impl& t = *d_;
    Status st = t.flush();
    if (!st.ok()) return st;
    const std::uint32_t r = recno == 0 ? t.recno : recno;
    if (!t.lockedRecords.erase(r)) return Status::success();
    // Under a file lock the byte is part of the file lock's range and stays held.
    if (t.needsLocks() && !t.fileLock) return unlockRange(t.fd, lock_scheme::recordByte(r), 1);
    return Status::success();
}

Status Table::unlockAll() {
    Status st = d_->flush();
    if (!st.ok()) return st;
    return d_->releaseAll();
}

}  // namespace platform::xbase
