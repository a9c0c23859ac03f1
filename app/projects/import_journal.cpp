#include "app/projects/import_journal.h"

#include "platform/base/system_detail.h"
#include "platform/fs/path_map.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace marovelion {

using platform::Result;
using platform::Status;

namespace {

const QString kPrefix = QStringLiteral("~KVIMP");
const QString kExtension = QStringLiteral(".JNL");

QString unreadableJournal(const QString& path, int err) {
    return QStringLiteral(
               "Das Protokoll \"%1\" eines Imports von Projektinformationen kann nicht gelesen "
               "werden.")
               .arg(path) +
           platform::errnoDetail(err);
}

QString unwritableJournal(const QString& path, int err) {
    return QStringLiteral("Das Protokoll \"%1\" des Imports kann nicht geschrieben werden.").arg(path) +
           platform::errnoDetail(err);
}

// The directory of the register's file, as the file system names it.
Result<QString> registerDirectory(MyServer& registerTable) {
    const Result<QString> native = platform::fs::nativePath(registerTable.FullPath());
    if (auto failed = native.failure()) return *failed;
    return QFileInfo(*native).absolutePath();
}

// An exclusive lock on the journal's first byte, held by the open file description: it goes
// when the descriptor is closed or the process dies. 1 taken, 0 held by another, -1 failed.
int tryLockJournal(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 1;
    return errno == EAGAIN || errno == EACCES ? 0 : -1;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

void syncDirectory(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The entry's durability is a matter of the file system; the journal's content is synced itself.
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

ImportJournal::ImportJournal(int fd, QString path) : fd_(fd), path_(std::move(path)) {}

ImportJournal::~ImportJournal() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<ImportJournal>> ImportJournal::begin(MyServer& registerTable) {
    using R = Result<std::unique_ptr<ImportJournal>>;
    const Result<QString> dir = registerDirectory(registerTable);
    if (auto failed = dir.failure()) return *failed;
    const QString stem = kPrefix + QString::number(QRandomGenerator::global()->generate(), 16).toUpper();
    // Made and locked under a name the search does not see, then moved into place: no one finds
    // it unlocked and takes it for the journal of a dead import.
    const QString hidden = *dir + QStringLiteral("/.") + stem + QStringLiteral(".tmp");
    const QString path = *dir + QLatin1Char('/') + stem + kExtension;
    const int fd = ::open(QFile::encodeName(hidden).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return R::failure(unwritableJournal(path, errno));
    const auto failed = [&](int err) {
        ::close(fd);
        ::unlink(QFile::encodeName(hidden).constData());
        return R::failure(unwritableJournal(path, err));
    };
    if (tryLockJournal(fd) != 1) return failed(errno);
    if (::link(QFile::encodeName(hidden).constData(), QFile::encodeName(path).constData()) != 0) return failed(errno);
    ::unlink(QFile::encodeName(hidden).constData());
    syncDirectory(*dir);
    return std::unique_ptr<ImportJournal>(new ImportJournal(fd, path));
}

Status ImportJournal::note(std::uint32_t recno, qint64 number, const QString& name) {
    // The name percent-encoded: one word of visible characters, whatever the name holds.
    const QByteArray line = QByteArray::number(recno) + ' ' + QByteArray::number(number) + ' ' +
                            name.trimmed().toUtf8().toPercentEncoding() + '\n';
    if (!writeAll(fd_, line) || ::fdatasync(fd_) != 0) return Status::failure(unwritableJournal(path_, errno));
    return {};
}

Status ImportJournal::finish() {
    if (::unlink(QFile::encodeName(path_).constData()) != 0 && errno != ENOENT)
        return Status::failure(unwritableJournal(path_, errno));
    ::close(fd_);
    fd_ = -1;
    return {};
}

Result<QString> takeBackUnfinishedImports(MyServer& registerTable) {
    const Result<QString> dir = registerDirectory(registerTable);
    if (auto failed = dir.failure()) return *failed;
    QStringList takenBack;
    const QStringList journals =
        QDir(*dir).entryList({kPrefix + QLatin1Char('*') + kExtension}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : journals) {
        const QString path = *dir + QLatin1Char('/') + name;
        // Only a regular file of that name is a journal.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;  // its import finished a moment ago
            return Result<QString>::failure(unreadableJournal(path, errno));
        }
        struct Close {
            int fd;
            ~Close() { ::close(fd); }
        } closer{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int locked = tryLockJournal(fd);
        if (locked == 0) continue;  // an import that runs now
        if (locked < 0) return Result<QString>::failure(unreadableJournal(path, errno));
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return Result<QString>::failure(unreadableJournal(path, EIO));
        const QByteArray content = file.readAll();
        file.close();
        QList<QByteArray> lines = content.split('\n');
        lines.removeLast();  // after the last line break: empty, or the line a cut left unfinished
        for (const QByteArray& line : lines) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            // A journal of an earlier version names no project: the row's own name is told then.
            if (parts.size() != 2 && parts.size() != 3) continue;
            bool recOk = false;
            bool numberOk = false;
            const std::uint32_t recno = parts[0].toUInt(&recOk);
            const qint64 number = parts[1].toLongLong(&numberOk);
            const QString noted =
                parts.size() == 3 ? QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2])) : QString();
            // A record number past the end: the append never came to the file, nothing to take back.
            if (!recOk || !numberOk || recno == 0 || recno > registerTable.RecCount()) continue;
            if (!registerTable.GoTo(recno) || registerTable.RecNo() != recno) continue;
            const qint64 stored = static_cast<qint64>(registerTable.FieldGet(QStringLiteral("P_NR")).numberValue());
            const QString projectName = registerTable.FieldGetTrim(QStringLiteral("P_NAME"));
            // The row of this import: its number, or the blank record an append left before its values.
            if (stored != number && !(stored == 0 && projectName.isEmpty())) continue;
            // Marked deleted already, as the table's mending leaves a row a kill caught halfway:
            // no longer in the register, but one the import had begun, which the user is told.
            if (!registerTable.Deleted()) {
                if (!registerTable.RLock(recno)) return Result<QString>::failure(registerTable.ErrorText());
                const bool deleted = registerTable.Delete() && registerTable.Commit();
                const QString why = registerTable.ErrorText();
                // The deletion's result is what counts: the lock is ours to let go.
                (void)registerTable.Unlock(recno);
                if (!deleted) return Result<QString>::failure(why);
            }
            const QString told = !noted.isEmpty() ? noted : projectName;
            if (!told.isEmpty()) takenBack << told;
        }
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            return Result<QString>::failure(unwritableJournal(path, errno));
    }
    // A journal a kill caught before it was moved into place names no row: it only goes.
    for (const QString& name : QDir(*dir).entryList({QStringLiteral(".") + kPrefix + QStringLiteral("*.tmp")},
                                                    QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = *dir + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // One another import is making now stays; what cannot be removed is harmless.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && tryLockJournal(fd) == 1)
            (void)::unlink(QFile::encodeName(path).constData());
        ::close(fd);
    }
    if (takenBack.isEmpty()) return QString();
    return QStringLiteral(
               "Ein Import von Projektinformationen wurde nicht zu Ende geführt. Ich habe die Projekte, "
               "die er schon übernommen hatte, wieder entfernt:") +
           QStringLiteral("\r\n") + takenBack.join(QStringLiteral("\r\n"));
}

}  // namespace marovelion
