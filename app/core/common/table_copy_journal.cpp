/*
 * Keeps a table-copy export recoverable by means of a small locked file beside its target. begin()
 * claims a random scratch name, locks the journal and writes the two target names; publish() adds
 * the mark for a complete copy and then does the renames. clearKilledExports() groups the scratch
 * files of a folder by name and lets settle() decide on each group. The lock on the open
 * descriptor is what tells a running export from a killed one, so it is held until the journal's
 * name is gone.
 */
#include "app/core/common/table_copy_journal.h"

#include "platform/xbase/lock_ofd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace marovelion {

using platform::Result;
using platform::Status;

namespace {

const QString kPrefix = QStringLiteral("~KVEXP");
const QString kJournal = QStringLiteral(".LCK");
const QString kTable = QStringLiteral(".PED");
const QString kMemo = QStringLiteral(".FPT");
// The line feed at its end counts: a mark cut off while being written does not match, and the copy
// is then taken as incomplete.
const QByteArray kCopied = "KOPIERT\n";
// Eight hexadecimal digits hold one 32-bit random number.
constexpr int kIdLength = 8;

QString writeFailed(const QString& path) {
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path);
}

QByteArray local(const QString& path) { return QFile::encodeName(path); }

// Tells whether `path` still names the open file, by device and inode. A lock belongs to the file
// and not to its name, so after locking this shows whether the name was removed or given to
// another file meanwhile.
bool sameFile(int fd, const QString& path) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(local(path).constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Writes on after a short write or an interrupting signal, and treats a write of zero bytes as
// failure so that the loop can't run forever. Success means that the bytes have been synced too.
bool writeAll(int fd, const QByteArray& bytes, qint64 at) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return ::fdatasync(fd) == 0;
}

// The scratch name of a file of ours: "~KVEXP" and eight hexadecimal digits, before an
// extension of three characters. Empty for any other name.
QString scratchBase(const QString& fileName) {
    // For "~KVEXP0a1b2c3d.PED" that is 6 + 8 + 4 = 18 characters, with the dot at index 14.
    if (fileName.size() != kPrefix.size() + kIdLength + 4 || !fileName.startsWith(kPrefix, Qt::CaseInsensitive) ||
        fileName.at(kPrefix.size() + kIdLength) != u'.')
        return {};
    for (int i = kPrefix.size(); i < kPrefix.size() + kIdLength; ++i)
        if (!std::isxdigit(fileName.at(i).toLatin1())) return {};
    // Upper case, so that files whose names differ only in case fall into one group.
    return fileName.left(kPrefix.size() + kIdLength).toUpper();
}

// A journal nobody holds: its export was killed. Finishes or undoes it and removes it.
void settle(const QDir& dir, const QString& base, const QStringList& files) {
    QString journalName, memoName;
    QStringList tables;
    for (const QString& f : files) {
        const QString ext = f.mid(base.size()).toUpper();
        if (ext == kJournal)
            journalName = f;
        else if (ext == kMemo)
            memoName = f;
        else
            tables << f;
    }
    // Our exports write one table; more than one is no state of ours to finish.
    const QString tableName = tables.size() == 1 ? tables.first() : QString();
    // Stays -1 for scratch files without a journal; the text is then empty, nothing counts as
    // copied and the files are removed.
    int fd = -1;
    if (!journalName.isEmpty()) {
        const QString journal = dir.absoluteFilePath(journalName);
        fd = ::open(local(journal).constData(), O_RDWR | O_CLOEXEC);
        // Whether the export still runs can't be told without the journal, so its files stay.
        if (fd < 0) return;
        // The same byte range that begin() locks; the two must stay alike, or a running export
        // would look killed.
        const Result<bool> locked = platform::xbase::tryLockRange(fd, 0, 1, platform::xbase::LockMode::Exclusive);
        // Held: the export runs. Renamed or removed meanwhile: its export has ended.
        if (!locked.ok() || !*locked || !sameFile(fd, journal)) {
            ::close(fd);
            return;
        }
    }
    QByteArray text;
    if (fd >= 0) {
        // The handle must outlive `read`: closing it here would give up the lock before the files
        // are settled.
        QFile read;
        if (read.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) text = read.readAll();
    }
    const QList<QByteArray> lines = text.split('\n');
    // A complete journal such as "Plan.OED\nPlan.FPT\nKOPIERT\n" splits into four parts, the last
    // one empty. The mark alone gives two, so the size check guards the two names read below.
    const bool copied = text.endsWith(kCopied) && lines.size() >= 3;
    const QString target = copied ? QFile::decodeName(lines[0]) : QString();
    const QString memo = copied ? QFile::decodeName(lines[1]) : QString();
    // Complete, and its memo renamed already: the table follows, and the pair is whole.
    const bool finish = copied && !tableName.isEmpty() && memoName.isEmpty() && !target.isEmpty() &&
                        !target.contains(u'/') && !memo.contains(u'/') &&
                        QFileInfo(dir.absoluteFilePath(memo)).isFile();
    // Once the table has been moved, the removal below finds nothing under its scratch name.
    if (finish)
        (void)std::rename(local(dir.absoluteFilePath(tableName)).constData(),
                          local(dir.absoluteFilePath(target)).constData());
    // An empty memo name would stand for the folder itself, so it is passed over.
    for (const QString& f : tables + QStringList{memoName})
        if (!f.isEmpty()) QFile::remove(dir.absoluteFilePath(f));
    // The journal goes last, so that a kill during the clearing leaves it for the next one. It is
    // unlinked before it is closed, while the lock still keeps others off.
    if (fd >= 0) {
        ::unlink(local(dir.absoluteFilePath(journalName)).constData());
        ::close(fd);
    }
}

}  // namespace

// Returns a journal that is locked and holds both names on disk, or a failure. On the way out of a
// failure the unique_ptr destroys the journal, which removes a file already claimed.
Result<std::unique_ptr<TableCopyJournal>> TableCopyJournal::begin(const QString& dir, const QString& target,
                                                                  const QString& memo) {
    using R = Result<std::unique_ptr<TableCopyJournal>>;
    std::unique_ptr<TableCopyJournal> journal(new TableCopyJournal);
    journal->dir_ = QDir(dir).absolutePath();
    const QDir folder(journal->dir_);
    for (int attempt = 0; attempt < 20 && journal->fd_ < 0; ++attempt) {
        const QString base =
            kPrefix +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), kIdLength, 16, QLatin1Char('0')).toUpper();
        const QString path = folder.absoluteFilePath(base + kJournal);
        // Scratch files without a journal also occupy a name, and the copy must not be written
        // over them.
        if (QFileInfo::exists(folder.absoluteFilePath(base + kTable)) ||
            QFileInfo::exists(folder.absoluteFilePath(base + kMemo)))
            continue;
        // O_EXCL makes claiming the name one step: of two exports drawing the same number, one
        // gets EEXIST and draws again.
        const int fd = ::open(local(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return R::failure(writeFailed(path));
        }
        // Another export's clearing may have taken the new file for a killed one's before we
        // locked it: then it is not ours any more, and another name is taken.
        const Result<bool> locked = platform::xbase::tryLockRange(fd, 0, 1, platform::xbase::LockMode::Exclusive);
        if (!locked.ok() || !*locked || !sameFile(fd, path)) {
            ::close(fd);
            // Closed but not unlinked, as the name may belong to someone else by now.
            continue;
        }
        journal->fd_ = fd;
        journal->base_ = base;
    }
    if (journal->fd_ < 0) return R::failure(writeFailed(folder.absoluteFilePath(kPrefix + kJournal)));
    // For Plan.OED and Plan.FPT this is 18 bytes, and markCopied() appends its mark at that
    // offset.
    const QByteArray head = QFile::encodeName(target) + '\n' + QFile::encodeName(memo) + '\n';
    if (!writeAll(journal->fd_, head, 0))
        return R::failure(writeFailed(folder.absoluteFilePath(journal->base_ + kJournal)));
    journal->written_ = head.size();
    return R(std::move(journal));
}

// Leaves the scratch files alone; publish() or discard() must have dealt with them before.
// Unlinking comes before closing, so that the journal is never seen unlocked under its name.
TableCopyJournal::~TableCopyJournal() {
    if (fd_ < 0) return;
    ::unlink(local(QDir(dir_).absoluteFilePath(base_ + kJournal)).constData());
    ::close(fd_);
}

// The folder is taken from `table` alone, so `memo` must lie in the same one.
Result<std::unique_ptr<TableCopyJournal>> TableCopyJournal::beginExport(const QString& table, const QString& memo) {
    const QString folder = QFileInfo(table).absolutePath();
    clearKilledExports(folder);
    return begin(folder, QFileInfo(table).fileName(), QFileInfo(memo).fileName());
}

QString TableCopyJournal::scratchTable() const { return QDir(dir_).absoluteFilePath(base_ + kTable); }
QString TableCopyJournal::scratchMemo() const { return QDir(dir_).absoluteFilePath(base_ + kMemo); }

// Syncs the journal only, so the copy itself has to be finished before this call.
Status TableCopyJournal::markCopied() {
    if (!writeAll(fd_, kCopied, written_))
        return Status::failure(writeFailed(QDir(dir_).absoluteFilePath(base_ + kJournal)));
    written_ += kCopied.size();
    return {};
}

void TableCopyJournal::discard() {
    QFile::remove(scratchTable());
    QFile::remove(scratchMemo());
}

// The mark must be written before the first rename: settle() finishes a copy only when it is
// marked and its memo has already left the scratch name.
Status TableCopyJournal::publish(const QString& table, const QString& memo, const QString& failed) {
    // std::rename replaces an existing target, which QFile::rename refuses to do.
    const auto rename = [](const QString& from, const QString& to) {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    if (!QFileInfo(scratchMemo()).isFile()) {
        discard();
        return Status::failure(failed);
    }
    if (Status marked = markCopied(); !marked) {
        discard();
        return marked;
    }
    if (!rename(scratchMemo(), memo) || !rename(scratchTable(), table)) {
        discard();
        return Status::failure(failed);
    }
    return {};
}

void clearKilledExports(const QString& dir) {
    const QDir folder(dir);
    QMap<QString, QStringList> byBase;
    // The pattern only narrows the listing; scratchBase() decides, so a name like
    // "~KVEXP0A1B2C3D.OED.BAK" is left out of the groups and stays.
    for (const QString& name : folder.entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System))
        if (const QString base = scratchBase(name); !base.isEmpty()) byBase[base] << name;
    for (auto it = byBase.cbegin(); it != byBase.cend(); ++it) settle(folder, it.key(), it.value());
}

}  // namespace marovelion
