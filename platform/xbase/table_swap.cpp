#include "platform/xbase/table_swap.h"

#include "platform/fs/file_ops.h"
#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/table_impl.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <optional>

namespace platform::xbase {

using internal::companionPath;
using internal::fileExists;
using internal::resolveExisting;

namespace {

const char* const kStagedDbf = "SWD";
const char* const kStagedMemo = "SWM";
const char* const kStagedIndex = "SWX";
const char* const kOldDbf = "SWO";
const char* const kJournal = "SWP";
const char* const kJournalDraft = "SW~";

// The files of one table, named as its DBF is where they exist (letter case ignored).
struct Names {
    QString dbf;

    // A DBF named with its extension keeps it as written ("plan.dbf" is swapped under that
    // name, its companions in its letter case); a base without one names "<base>.DBF".
    static Result<Names> of(const QString& base) {
        QString dbfName = base;
        if (!dbfName.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive)) dbfName += QStringLiteral(".DBF");
        Result<QString> native = fs::nativePath(dbfName);
        if (auto failed = native.failure()) return *failed;
        return Names{*native};
    }
    QString file(const char* upperExt) const { return resolveExisting(companionPath(dbf, upperExt)); }
    QString file(const QString& dottedExt) const { return file(dottedExt.mid(1).toLatin1().constData()); }
};

struct Journal {
    QString memo;   // ".FPT" or ".DBT"
    QString index;  // ".CDX" or ".NTX"
    // The new set brings its index (staged as SWX); without, the old index goes. Journals
    // without the line are of swaps that brought none.
    bool newIndex = false;
};

QString failedReplace(const QString& dbf) {
    return QStringLiteral("Ich konnte die Datei %1 nicht aktualisieren!").arg(QFileInfo(dbf).completeBaseName());
}

bool there(const QString& path) { return fileExists(path); }

// Puts `from` in the place of `to`, replacing what is there, in one step.
bool replaceWith(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removeIfThere(const QString& path) { return !there(path) || ::unlink(QFile::encodeName(path).constData()) == 0; }

// Writes what the page cache holds of a file out to the disk.
bool writtenOut(const QString& path) {
    Result<int> fd = io::openFile(path, true);
    if (!fd.ok()) return false;
    const bool synced = ::fdatasync(*fd) == 0;
    io::closeFile(*fd);
    return synced;
}

// Makes the names given in the directory durable (the staged files' and the journal's).
void namesWrittenOut(const QString& path) {
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    // A directory that cannot be synced (some network file systems) keeps the order of its
    // renames all the same; the sync only hurries them to the disk.
    (void)::fsync(dir);
    ::close(dir);
}

std::optional<Journal> readJournal(const Names& n) {
    QFile f(n.file(kJournal));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    Journal j;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("MEMO ")) j.memo = QString::fromLatin1(line.mid(5)).trimmed();
        if (line.startsWith("INDEX ")) j.index = QString::fromLatin1(line.mid(6)).trimmed();
        if (line.trimmed() == "NEWINDEX") j.newIndex = true;
    }
    if (j.memo != u".FPT" && j.memo != u".DBT") j.memo = QStringLiteral(".FPT");
    if (j.index != u".CDX" && j.index != u".NTX") j.index = QStringLiteral(".CDX");
    return j;
}

// The decision to swap: the journal appears whole or not at all.
bool writeJournal(const Names& n, const Journal& j) {
    const QString draft = n.file(kJournalDraft);
    {
        QFile f(draft);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const QByteArray text =
            "MEMO " + j.memo.toLatin1() + "\nINDEX " + j.index.toLatin1() + "\n" + (j.newIndex ? "NEWINDEX\n" : "");
        if (f.write(text) != text.size() || !f.flush() || ::fdatasync(f.handle()) != 0) return false;
    }
    if (!replaceWith(draft, n.file(kJournal))) return false;
    namesWrittenOut(n.dbf);
    return true;
}

// The steps after the journal, each done only when it is not done yet, so that a swap cut off
// anywhere is finished by running them again. The old DBF goes aside before any new file takes
// a name, and the new DBF takes its name last: nobody opens the old DBF with the new memo, nor
// the new DBF before its memo and index are in place.
Status finishSwap(const Names& n, const Journal& j) {
    const QString dbf = n.dbf;
    const QString staged = n.file(kStagedDbf);
    const QString aside = n.file(kOldDbf);
    if (there(staged)) {
        if (there(dbf) && !there(aside) && !replaceWith(dbf, aside)) return Status::failure(failedReplace(dbf));
        // A table made under the name while ours was aside is not ours to replace.
        if (there(dbf)) return Status::failure(failedReplace(dbf));
        const QString memo = n.file(j.memo);
        const QString stagedMemo = n.file(kStagedMemo);
        if (there(stagedMemo) && !replaceWith(stagedMemo, memo)) return Status::failure(failedReplace(dbf));
        const QString index = n.file(j.index);
        const QString stagedIndex = n.file(kStagedIndex);
        // The new index is in place once its staged file is gone: only the old one is removed.
        const bool indexed =
            !j.newIndex ? removeIfThere(index) : !there(stagedIndex) || replaceWith(stagedIndex, index);
        if (!indexed || !replaceWith(staged, dbf)) return Status::failure(failedReplace(dbf));
    }
    // What is left of ours makes no harm once the new DBF is in place, but is tidied.
    (void)removeIfThere(n.file(kOldDbf));
    (void)removeIfThere(n.file(kStagedMemo));
    (void)removeIfThere(n.file(kStagedIndex));
    if (!removeIfThere(n.file(kJournal))) return Status::failure(failedReplace(dbf));
    return Status::success();
}

const char* const kUndecided[] = {kJournalDraft, kStagedMemo, kStagedIndex, kStagedDbf};

bool undecidedFilesThere(const Names& n) {
    for (const char* ext : kUndecided)
        // A copy cut off leaves its temporary beside its target (swaps that staged by copying).
        if (there(n.file(ext)) || !fs::copyTemporaries(n.file(ext)).isEmpty()) return true;
    return there(n.file(kOldDbf));
}

// A swap cut off before its decision: the staged files go, the old set stays as it is. The old
// DBF is aside only once a swap is decided; one found aside without a journal is the table's
// own, and takes its name again where that is free.
Status undoSwap(const Names& n) {
    if (const QString aside = n.file(kOldDbf); there(aside))
        if (there(n.dbf) ? !removeIfThere(aside) : !replaceWith(aside, n.dbf))
            return Status::failure(failedReplace(n.dbf));
    for (const char* ext : kUndecided) {
        if (!removeIfThere(n.file(ext))) return Status::failure(failedReplace(n.dbf));
        for (const QString& cutOff : fs::copyTemporaries(n.file(ext)))
            if (!removeIfThere(cutOff)) return Status::failure(failedReplace(n.dbf));
    }
    return Status::success();
}

// With the table held: finishes a decided swap, undoes any other.
Result<SwapSettled> settleHeld(const Names& n) {
    if (const std::optional<Journal> journal = readJournal(n)) {
        if (auto failed = finishSwap(n, *journal).failure()) return *failed;
        return SwapSettled::Finished;
    }
    if (!undecidedFilesThere(n)) return SwapSettled::Nothing;
    if (auto failed = undoSwap(n).failure()) return *failed;
    return SwapSettled::Undone;
}

// Puts the new set's files back under `newBase` after a failure before the decision.
// (a copy, named with no source, is dropped).
void unstage(const std::vector<std::pair<QString, QString>>& moved) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        // Names that were the new set's own a moment ago: putting them back fails only with the directory gone.
        (void)(it->first.isEmpty() ? removeIfThere(it->second) : replaceWith(it->second, it->first));
}

}  // namespace

bool tableSwapPending(const QString& dbfNativePath) {
    for (const char* ext : {kJournal, kStagedDbf, kStagedMemo, kStagedIndex, kJournalDraft})
        if (there(companionPath(dbfNativePath, ext))) return true;
    return false;
}

Result<SwapSettled> settleTableSwap(const QString& base) {
    Result<Names> names = Names::of(base);
    if (auto failed = names.failure()) return *failed;
    const Names& n = *names;
    if (!there(n.file(kJournal)) && !undecidedFilesThere(n)) return SwapSettled::Nothing;
    // A swap under way holds the old DBF, under its name or aside, from its first step to its
    // last: both are held for the time, the DBF first, the way the old DBF moves.
    Result<TableHold> table = TableHold::take(n.dbf);
    if (auto failed = table.failure()) return *failed;
    Result<TableHold> old = TableHold::take(n.file(kOldDbf));
    if (!old.ok())
        return Result<SwapSettled>::failure(
            old.kind(),
            QStringLiteral("Die Tabelle \"%1\" wird gerade von einem anderen Benutzer ersetzt.").arg(n.dbf));
    return settleHeld(n);
}

Status replaceTableFiles(const QString& base, const QString& newBase, const TableHold& hold,
                         const QString& memoExtension, NewSet newSet) {
    Result<Names> names = Names::of(base);
    if (auto failed = names.failure()) return *failed;
    const Names& n = *names;
    Result<Names> fresh = Names::of(newBase);
    if (auto failed = fresh.failure()) return *failed;
    if (!hold.holds(n.dbf))
        return Status::failure(
            QStringLiteral("Die Tabelle \"%1\" ist nicht exklusiv geöffnet und wird nicht ersetzt.").arg(n.dbf));
    if (!there(fresh->dbf)) return Status::failure(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(fresh->dbf));
    Journal journal{memoExtension == u".DBT" ? QStringLiteral(".DBT") : QStringLiteral(".FPT"),
                    memoExtension == u".DBT" ? QStringLiteral(".NTX") : QStringLiteral(".CDX")};
    // A file this process has open elsewhere is not pulled from under it.
    for (const QString& own : {n.dbf, n.file(journal.memo), n.file(journal.index), fresh->dbf,
                               fresh->file(journal.memo), fresh->file(journal.index)})
        if (fs::isHeldOpen(own)) return Status::failure(failedReplace(n.dbf));
    // What an earlier swap left is settled first, under the same hold.
    if (auto failed = settleHeld(n).failure()) return *failed;

    // The new set is staged whole, memo and index first, and only then is the swap decided.
    std::vector<std::pair<QString, QString>> moved;
    const std::pair<QString, const char*> stages[] = {
        {fresh->file(journal.memo), kStagedMemo}, {fresh->file(journal.index), kStagedIndex}, {fresh->dbf, kStagedDbf}};
    for (const auto& [from, stage] : stages) {
        if (!there(from)) continue;
        const QString to = n.file(stage);
        const bool staged = newSet == NewSet::Copy ? fs::copyFile(from, to, false).ok() && writtenOut(to)
                                                   : writtenOut(from) && replaceWith(from, to);
        if (!staged) {
            if (newSet == NewSet::Copy) (void)removeIfThere(to);
            unstage(moved);
            return Status::failure(failedReplace(n.dbf));
        }
        if (newSet == NewSet::Move)
            moved.emplace_back(from, to);
        else
            moved.emplace_back(QString(), to);
        if (stage == kStagedIndex) journal.newIndex = true;
    }
    if (!writeJournal(n, journal)) {
        (void)removeIfThere(n.file(kJournalDraft));
        unstage(moved);
        return Status::failure(failedReplace(n.dbf));
    }
    return finishSwap(n, journal);
}

void dropNewSet(const QString& newBase, const QString& memoExtension) {
    Result<Names> names = Names::of(newBase);
    if (!names.ok()) return;
    const bool dbt = memoExtension == u".DBT";
    // A copy into the set cut off left its temporary beside the file it was to become.
    for (const char* ext : {dbt ? "DBT" : "FPT", dbt ? "NTX" : "CDX"}) {
        for (const QString& cutOff : fs::copyTemporaries(names->file(ext))) (void)removeIfThere(cutOff);
        (void)removeIfThere(names->file(ext));
    }
    for (const QString& cutOff : fs::copyTemporaries(names->dbf)) (void)removeIfThere(cutOff);
    (void)removeIfThere(names->dbf);
}

}  // namespace platform::xbase
