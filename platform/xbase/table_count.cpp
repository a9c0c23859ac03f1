// The record count: the header's figure against what the file length says.
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/table_notes.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform::xbase {

// The count the file can hold: whole records after the header.
Result<std::uint32_t> Table::Impl::recordsInFile() const {
    Result<std::int64_t> size = file->size();
    if (auto failed = size.failure()) return *failed;
    const std::int64_t body = *size - header.headerLength;
    if (body <= 0) return std::uint32_t{0};
    return static_cast<std::uint32_t>(std::min<std::int64_t>(body / header.recordLength, 0xFFFFFFFFLL));
}

namespace {

std::mutex& repairsMutex() {
    static std::mutex m;
    return m;
}

std::vector<CountRepair>& repairs() {
    static std::vector<CountRepair> list;
    return list;
}

// A copy of the file as it is, beside it under a name that says when: "PROJEKTE_20261217-093012.DBF".
// Never over another file.
Result<QString> keepDatedCopy(const QString& path) {
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 100; ++n) {
        const QString name = info.completeBaseName() + QLatin1Char('_') + stamp +
                             (n > 1 ? QLatin1Char('_') + QString::number(n) : QString()) + suffix;
        const QString copy = info.absolutePath() + QLatin1Char('/') + name;
        if (QFileInfo::exists(copy)) continue;
        QFile from(path);
        if (from.copy(copy)) return copy;
        return Status::failure(
            QStringLiteral("Die Sicherungskopie \"%1\" kann nicht angelegt werden: %2").arg(copy, from.errorString()));
    }
    return Status::failure(
        QStringLiteral("Für \"%1\" ist kein freier Name einer Sicherungskopie zu finden.").arg(path));
}

}  // namespace

std::vector<CountRepair> takeCountRepairs() {
    std::lock_guard<std::mutex> lock(repairsMutex());
    return std::exchange(repairs(), {});
}

// Under the header lock (or exclusively): the header count agrees with the file length. A file
// longer than its header says holds records a killed writer appended: the count rises to them.
// A count the file cannot hold (a file cut short) falls to what it holds, but only once a copy
// of the file as it was lies beside it, so that what the header counted can still be looked for.
//
// The entries the indexes hold for the records that are gone would find other records (those
// appended under the same numbers later), so the lower count is written only once the indexes
// are rebuilt from what the file holds: a kill before leaves the header as it was and the next
// open repairs anew. An open reconciles before its indexes are loaded (`indexesLoaded` false):
// it keeps the header lock and finishes the repair with finishCountRepair() once they are.
Status Table::Impl::reconcileCount(bool indexesLoaded) {
    Result<std::uint32_t> inHeader = file->headerCount();
    const std::uint32_t c = inHeader.ok() ? *inHeader : 0;
    Result<std::uint32_t> inFile = recordsInFile();
    if (!inFile.ok()) return inFile.status();
    if (c > *inFile && !readOnly) {
        Result<QString> copy = keepDatedCopy(path);
        if (!copy.ok())
            return Status::failure(QStringLiteral("Die Tabelle \"%1\" zählt %2 Datensätze, die Datei enthält nur %3 "
                                                  "vollständige. Sie wird ohne Sicherungskopie nicht berichtigt: %4")
                                       .arg(path, QString::number(c), QString::number(*inFile), copy.message()));
        count = *inFile;
        pendingRepair = CountRepair{path, c, *inFile, *copy};
        return indexesLoaded ? finishCountRepair() : Status::success();
    }
    count = *inFile;
    // Alone with the file, what a write cut short left past the last record goes.
    if (!shared && !readOnly) {
        Status st = cutTail();
        if (!st.ok()) return st;
    }
    if (c != count && !readOnly) {
        Status st = writeCounters();
        if (!st.ok()) return st;
    }
    return Status::success();
}

// The lowered count of reconcileCount(): every open index rebuilt from the records the file
// holds, what a cut-off write left past them cut away while nobody else has the file open (a
// file must not shrink under another's reads), and the count written last.
Status Table::Impl::finishCountRepair() {
    if (!pendingRepair) return Status::success();
    Status st;
    if (!indexFiles.empty()) {
        st = lockIndex(true);
        if (!st.ok()) return st;
        st = claimWriterSlot(true);
        for (IndexFile& f : indexFiles)
            if (st.ok()) st = rebuildIndexFile(f);
        Status un = unlockIndex(true);
        if (st.ok()) st = un;
        if (!st.ok()) return st;
    }
    Result<bool> others = othersHaveTableOpen();
    if (!others.ok()) return others.status();
    if (!*others) st = cutTail();
    if (st.ok()) st = writeCounters();
    if (!st.ok()) return st;
    std::lock_guard<std::mutex> lock(repairsMutex());
    repairs().push_back(*std::exchange(pendingRepair, std::nullopt));
    return Status::success();
}

// The file ends after the last counted record and its end-of-file mark: a longer one holds
// the part of a record whose write ran out of space, which no header ever counted.
Status Table::Impl::cutTail() {
    Result<std::int64_t> size = file->size();
    if (!size.ok()) return size.status();
    const std::int64_t end = recordOffset(count + 1);
    if (*size <= end + 1) return Status::success();
    Status st = file->truncate(end);
    if (st.ok()) st = file->write(end, "\x1A", 1);
    return st;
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
