// The writers' journal of the index files, and what an open mends with it before the table is
// used: the entries of a record whose writer died while changing it, trees a writer died while
// writing, and header fields that files of ours written before they were set lack.
//
// A writer owns a slot of the journal by holding its lock byte in the DBF (lock_scheme.h), and
// names in it, before it writes a record whose entries change, that record (or, while an
// exclusive open has changes not yet committed, every tag). The lock dies with the process, so
// a slot that holds something while nobody holds its lock was left by a process that died in
// the middle; the change counter of an index file left odd while nobody holds the writers'
// lock was left by one that died while its pages went out. Either is mended under the writers'
// lock, so that other processes with the table open see the index before or after, never
// half mended.
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/lock_wait.h"
#include "platform/xbase/table_impl.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace platform::xbase {

std::uint32_t Table::Impl::mendsNow() {
    std::uint32_t n = 0;
    for (IndexFile& f : indexFiles) n += f.cdx->mendCount();
    return n;
}

Status Table::Impl::claimWriterSlot(bool indexLocked) {
    if (writerSlot >= 0 || noWriterSlot || indexFiles.empty()) return Status::success();
    // The journal's mark goes into each file once, under the writers' lock: marking clears the
    // slots, which must not happen to a journal another process already writes in.
    for (IndexFile& f : indexFiles) {
        if (f.cdx->hasJournal()) continue;
        Status st = indexLocked ? Status::success() : lockIndex(true);
        if (!st.ok()) return st;
        for (IndexFile& g : indexFiles)
            if (st.ok()) st = g.cdx->prepareJournal();
        Status un = indexLocked ? Status::success() : unlockIndex(true);
        if (!st.ok()) return st;
        if (!un.ok()) return un;
        break;
    }
    for (int i = 0; i < CdxFile::kWriterSlots; ++i) {
        if (std::find(repairing.begin(), repairing.end(), i) != repairing.end()) continue;
        if (needsLocks()) {
            Result<bool> got = tryLockRange(fd, lock_scheme::writerSlotByte(i), 1, LockMode::Exclusive);
            if (!got.ok()) return got.status();
            if (!*got) continue;
        }
        writerSlot = i;
        inFlight = 0;
        // What a process that died left in the slot is mended before the slot is used again.
        bool left = false;
        for (IndexFile& f : indexFiles) {
            Result<std::vector<std::uint32_t>> values = f.cdx->writerSlots();
            if (!values.ok()) return values.status();
            left = left || (*values)[std::size_t(i)] != 0;
        }
        return left ? repairSlots({i}, indexLocked) : Status::success();
    }
    // More work areas write than there are slots: this one's changes go unjournalled.
    noWriterSlot = true;
    return Status::success();
}

Status Table::Impl::noteInFlight(std::uint32_t value) {
    if (value == inFlight) return Status::success();
    Status st = claimWriterSlot(false);
    if (!st.ok() || writerSlot < 0) return st;
    // A file opened since the slot was claimed may lack the journal (its mark needs the lock):
    // its changes go unjournalled until the next claim.
    for (IndexFile& f : indexFiles) {
        if (!f.cdx->hasJournal()) continue;
        st = f.cdx->setWriterSlot(writerSlot, value);
        if (!st.ok()) return st;
    }
    inFlight = value;
    return Status::success();
}

// Under the header lock, before record r, the next one, is appended: no other slot may still
// name r as a record being appended, or whoever mends that slot later would take our record for
// the one its owner never wrote and mark it deleted (and hold its lock meanwhile). Such a note
// can only be left by a writer that died after naming r and before the record reached the file:
// the file does not hold r, so neither it nor the tags hold anything of the note, which is
// cleared. A slot whose lock is held is being mended by whoever holds it, which clears the note
// in a moment.
Status Table::Impl::dropDeadAppendNote(std::uint32_t r) {
    const std::uint32_t note = r | CdxFile::kAppendedRecord;
    // One attempt: true when no other slot names r any more, false while a slot that names it
    // is being mended by its holder.
    auto attempt = [&]() -> Result<bool> {
        std::set<int> naming;
        for (IndexFile& f : indexFiles) {
            Result<std::vector<std::uint32_t>> values = f.cdx->writerSlots();
            if (!values.ok()) return *values.failure();
            for (int i = 0; i < CdxFile::kWriterSlots; ++i)
                if (i != writerSlot && (*values)[std::size_t(i)] == note) naming.insert(i);
        }
        if (naming.empty()) return true;
        bool busy = false;
        for (int i : naming) {
            Result<bool> got = tryLockRange(fd, lock_scheme::writerSlotByte(i), 1, LockMode::Exclusive);
            if (!got.ok()) return *got.failure();
            if (!*got) {
                busy = true;
                continue;
            }
            // Read again under the slot's lock: its last holder may have mended it meanwhile.
            Status st;
            for (IndexFile& f : indexFiles) {
                Result<std::vector<std::uint32_t>> values = f.cdx->writerSlots();
                if (!values.ok())
                    st = values.status();
                else if ((*values)[std::size_t(i)] == note)
                    st = f.cdx->setWriterSlot(i, 0);
                if (!st.ok()) break;
            }
            // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
            (void)unlockRange(fd, lock_scheme::writerSlotByte(i), 1);
            if (auto failed = st.failure()) return *failed;
        }
        return !busy;
    };
    return waitForLock(attempt, std::chrono::milliseconds(kSlotWaitMs),
                       QStringLiteral("Der neue Datensatz %1 von \"%2\" ist gesperrt.").arg(QString::number(r), path),
                       kEngineLockBackOff);
}

// Under the writers' lock (or alone with the table): mends what the slots `dead`, whose owners
// are gone, name, and clears them once the mended pages are written.
Status Table::Impl::repairSlots(const std::vector<int>& dead, bool indexLocked) {
    std::vector<std::vector<std::uint32_t>> named(indexFiles.size());
    for (std::size_t k = 0; k < indexFiles.size(); ++k) {
        Result<std::vector<std::uint32_t>> values = indexFiles[k].cdx->writerSlots();
        if (!values.ok()) return values.status();
        for (int i : dead) named[k].push_back((*values)[std::size_t(i)]);
    }
    Status st = indexLocked ? Status::success() : lockIndex(true);
    if (!st.ok()) return st;
    // Whole trees first: a record is mended in a tree that is sound.
    st = repairCutOffWrites();
    if (st.ok()) st = refreshCount();
    // A record appended by a writer that died before its values and entries were written is no
    // row anybody committed: it is marked deleted, before its entries are mended.
    std::set<std::uint32_t> discarded;
    for (const std::vector<std::uint32_t>& values : named)
        for (std::uint32_t v : values)
            if (st.ok() && v != CdxFile::kEveryTag && (v & CdxFile::kAppendedRecord) &&
                discarded.insert(v & ~CdxFile::kAppendedRecord).second)
                st = discardAppended(v & ~CdxFile::kAppendedRecord);
    for (std::size_t k = 0; k < indexFiles.size() && st.ok(); ++k) {
        bool everyTag = false;
        for (std::uint32_t v : named[k]) everyTag = everyTag || v == CdxFile::kEveryTag;
        if (everyTag) {
            st = claimWriterSlot(true);
            if (st.ok()) st = rebuildIndexFile(indexFiles[k]);
            continue;
        }
        bool appended = false;
        for (std::uint32_t v : named[k]) {
            if (!st.ok() || !v) continue;
            appended = appended || (v & CdxFile::kAppendedRecord);
            // Stale entries of an appended record are those of the values it was being given.
            st = repairRecord(indexFiles[k], v & ~CdxFile::kAppendedRecord, true);
        }
        // A writer whose record took the number of one that was never written whole may find
        // the entries entered here for it (see CdxFile::mendCount).
        if (st.ok() && appended) st = indexFiles[k].cdx->countMend();
    }
    // The mended pages go out before the slots are cleared: a kill in between leaves them to
    // be mended again.
    for (IndexFile& f : indexFiles)
        if (st.ok()) st = f.cdx->flush();
    for (IndexFile& f : indexFiles)
        for (int i : dead)
            if (st.ok()) st = f.cdx->setWriterSlot(i, 0);
    if (st.ok())
        for (int i : dead)
            if (i == writerSlot) inFlight = 0;
    Status un = indexLocked ? Status::success() : unlockIndex(true);
    return st.ok() ? un : st;
}

// Under the writers' lock: every index file whose last writer stopped while its pages went out.
Status Table::Impl::repairCutOffWrites() {
    bool cutOff = false;
    for (IndexFile& f : indexFiles) cutOff = cutOff || f.cdx->writeCutOff();
    if (!cutOff) return Status::success();
    // The slot, to say what is being rebuilt; what a dead owner left in it is mended once the
    // trees are sound (repairSlots() comes back here first).
    Status st = claimWriterSlot(true);
    if (st.ok()) st = refreshCount();
    for (IndexFile& f : indexFiles)
        if (st.ok() && f.cdx->writeCutOff()) st = rebuildIndexFile(f);
    return st;
}

// The trees of every tag of `f` anew from the records 1..count, in place. Meanwhile the slot
// of this work area (claimed by the caller) says every tag, so that a kill in the middle leaves
// the rebuild to the next open.
Status Table::Impl::rebuildIndexFile(IndexFile& f) {
    const std::uint32_t was = inFlight;
    Status st = noteInFlight(CdxFile::kEveryTag);
    if (!st.ok()) return st;
    std::vector<CdxKeyBlock> keys;
    for (const CdxTagSpec& wanted : f.cdx->tags()) {
        const TagRuntime* tag = nullptr;
        for (const TagRuntime& t : tags)
            if (t.file == f.cdx.get() && t.tagDef.name == wanted.name) tag = &t;
        if (!tag)
            return Status::failure(QStringLiteral("Der Tag %1 von \"%2\" ist nicht geladen.").arg(wanted.name, path));
        Result<CdxKeyBlock> k = tagKeys(*tag);
        if (!k.ok()) return k.status();
        keys.push_back(std::move(k).value());
    }
    st = f.cdx->rebuildTagsFromBlocks(std::move(keys));
    if (st.ok()) st = f.cdx->flush();
    cursor.reset();
    cursorSynced = false;
    if (!st.ok()) return st;
    return noteInFlight(was);
}

// Record r's entries in the tags of `f` as its values say: inserted where missing and, with
// `staleEntries` (a change of the record was cut off), any other entry of r removed. An
// appended record counts once the file holds it whole, whatever the header's count says (its
// writer may have died before it raised the count).
Status Table::Impl::repairRecord(IndexFile& f, std::uint32_t r, bool staleEntries) {
    Result<std::uint32_t> inFile = recordsInFile();
    if (!inFile.ok()) return inFile.status();
    if (r == 0 || r > *inFile) return Status::success();  // the record itself was never written
    Result<QByteArray> image = readRecord(r);
    if (!image.ok()) return image.status();
    for (const TagRuntime& tag : tags) {
        if (tag.file != f.cdx.get()) continue;
        Result<std::optional<QByteArray>> key = keyOf(tag, *image, r, false);
        if (!key.ok()) return key.status();
        if (staleEntries) {
            std::vector<QByteArray> stale;
            Result<CdxCursor> opened = f.cdx->cursor(tag.tagDef.name);
            if (!opened.ok()) return opened.status();
            CdxCursor c = std::move(opened).value();
            Result<bool> at = c.first();
            for (; at.ok() && *at; at = c.next())
                if (c.recordNumber() == r && (!*key || c.key() != **key)) stale.push_back(c.key());
            if (!at.ok()) return at.status();
            for (const QByteArray& k : stale) {
                Result<bool> removed = f.cdx->removeKey(tag.tagDef.name, k, r);
                if (!removed.ok()) return removed.status();
            }
        }
        if (*key) {
            Result<bool> inserted = f.cdx->insertKey(tag.tagDef.name, **key, r);
            if (!inserted.ok()) return inserted.status();
        }
    }
    cursorSynced = false;
    return Status::success();
}

// Marks record r deleted, unless another work area holds its lock (it then works on the
// record, which is no longer what the dead writer left). Under the writers' lock.
Status Table::Impl::discardAppended(std::uint32_t r) {
    Result<std::uint32_t> inFile = recordsInFile();
    if (!inFile.ok()) return inFile.status();
    if (r == 0 || r > *inFile) return Status::success();  // never written
    const bool held = holdsLock(r);
    if (!held) {
        Result<bool> got = tryLockRange(fd, lock_scheme::recordByte(r), 1, LockMode::Exclusive);
        if (!got.ok()) return got.status();
        if (!*got) return Status::success();
    }
    Result<QByteArray> image = readRecord(r);
    Status st = image.status();
    if (st.ok() && !recordDeleted(image->constData())) st = file->write(recordOffset(r), "*", 1);
    // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
    if (!held) (void)unlockRange(fd, lock_scheme::recordByte(r), 1);
    if (st.ok() && r == recno && !atEof && !dirty) st = load(r);
    return st;
}

Status Table::Impl::repairIndexes() {
    if (readOnly || indexFiles.empty()) return Status::success();
    bool due = false;
    std::vector<bool> used(CdxFile::kWriterSlots, false);
    for (IndexFile& f : indexFiles) {
        Result<bool> mend = f.cdx->mendHeaders(false);
        if (!mend.ok()) return mend.status();
        due = due || *mend || f.cdx->writeCutOff();
        Result<std::vector<std::uint32_t>> values = f.cdx->writerSlots();
        if (!values.ok()) return values.status();
        for (int i = 0; i < CdxFile::kWriterSlots; ++i)
            used[std::size_t(i)] = used[std::size_t(i)] || (*values)[std::size_t(i)];
    }
    // Alone with the table every owner of a slot is gone; shared, the slots whose lock is free.
    std::vector<int> dead;
    for (int i = 0; i < CdxFile::kWriterSlots; ++i) {
        if (!used[std::size_t(i)]) continue;
        if (needsLocks()) {
            Result<bool> got = tryLockRange(fd, lock_scheme::writerSlotByte(i), 1, LockMode::Exclusive);
            if (!got.ok()) return got.status();
            if (!*got) continue;
        }
        dead.push_back(i);
    }
    if (!due && dead.empty()) return Status::success();
    repairing = dead;
    Status st = lockIndex(true);  // mends a write cut off when shared
    if (st.ok()) {
        for (IndexFile& f : indexFiles)
            if (st.ok()) st = f.cdx->mendHeaders(true).status();
        if (st.ok()) st = repairCutOffWrites();
        if (st.ok() && !dead.empty()) st = repairSlots(dead, true);
        for (IndexFile& f : indexFiles)
            if (st.ok()) st = f.cdx->flush();
        Status un = unlockIndex(true);
        if (st.ok()) st = un;
    }
    repairing.clear();
    if (needsLocks())
        // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
        for (int i : dead) (void)unlockRange(fd, lock_scheme::writerSlotByte(i), 1);
    return st;
}

}  // namespace platform::xbase
