#include "platform/xbase/table.h"

#include "platform/fs/path_map.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/table_notes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace platform::xbase {

using internal::companionPath;
using internal::fileExists;
using internal::resolveExisting;

namespace {

std::vector<FieldInfo> fieldInfos(const Structure& s) {
    std::vector<FieldInfo> out;
    for (const FieldDef& f : s) out.push_back(internal::fieldInfoOf(f));
    return out;
}

}  // namespace

namespace internal {

// Windows takes no control character into a path, and a name that is only an extension (".DBF",
// what an empty name completed gives) names no file: both come from a caller who typed or sent
// something else.
QString unfitFileName(const QString& windowsPath, const QString& what) {
    const QString name = windowsPath.mid(std::max(windowsPath.lastIndexOf(u'\\'), windowsPath.lastIndexOf(u'/')) + 1);
    QString shown = windowsPath;
    bool control = false;
    for (QChar& c : shown)
        if (c.unicode() < 0x20) {
            c = u'?';
            control = true;
        }
    if (control)
        return QStringLiteral("Der Dateiname \"%1\" enthält ein Steuerzeichen; %2 wird nicht angelegt.")
            .arg(shown, what);
    if (name.left(name.lastIndexOf(u'.')).trimmed().isEmpty())
        return QStringLiteral("\"%1\" nennt keine Datei; %2 wird nicht angelegt.").arg(shown, what);
    return {};
}

QString companionPath(const QString& dbfPath, const char* upperExt) {
    const QFileInfo info(dbfPath);
    const QString suffix = info.suffix();
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower() && suffix != suffix.toUpper();
    const QString ext = lower ? QString::fromLatin1(upperExt).toLower() : QString::fromLatin1(upperExt);
    QString base = dbfPath;
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    return base + QLatin1Char('.') + ext;
}

QString resolveExisting(const QString& path) {
    Result<QString> native = fs::nativePath(path);
    return native.ok() ? *native : path;
}

bool fileExists(const QString& path) { return QFileInfo::exists(path); }

}  // namespace internal

MemoryRecord Table::Impl::blankContext() const { return MemoryRecord(fieldInfos(structure)); }

Status Table::Impl::doClose() {
    if (closed) return Status::success();
    Status result = flush();
    if (headerDirty) {
        Status st = writeCounters();
        if (result.ok()) result = st;
    }
    if (!readOnly) {
        for (IndexFile& f : indexFiles) {
            Status st = f.cdx->flush();
            if (!st.ok() && result.ok()) result = st;
        }
    }
    if (file) {
        Status st = file->flush();
        if (result.ok()) result = st;
    }
    // Everything written: the slot in the writers' journal says so.
    if (result.ok() && !readOnly) result = noteInFlight(0);
    // The close's result is the writes' above; the locks go with the descriptor in any case.
    (void)releaseAll();
    cursor.reset();
    tags.clear();
    indexFiles.clear();
    memo.reset();
    file.reset();
    // Closed, the work area no longer counts as this process's holder of its files.
    dbfRegistration.release();
    memoRegistration.release();
    io::closeFile(fd);  // drops the open-mode lock with the descriptor
    fd = -1;
    closed = true;
    return result;
}

// ---------------------------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
// A destructor cannot report: code that needs the close's outcome calls close() first.
Table::~Table() { (void)d_->doClose(); }
Status Table::close() { return d_->doClose(); }

namespace {

// Under the open-mode byte held exclusively: how many records the file at `fd` holds, by its
// header's count or by its length, whichever says more; a failure when it is no table one can
// tell that of (a damaged head is no proof that nothing is in it).
Result<std::uint32_t> recordsHeld(int fd, const QString& path) {
    using R = Result<std::uint32_t>;
    Result<std::int64_t> size = io::fileSize(fd, path);
    if (auto failed = size.failure()) return *failed;
    if (*size == 0) return std::uint32_t{0};
    const R unreadable =
        R::failure(QStringLiteral("Die Datei \"%1\" ist keine lesbare Tabelle und wird nicht ersetzt.").arg(path));
    Result<QByteArray> first = io::readAt(fd, 0, kTableHeaderSize, path);
    if (auto failed = first.failure()) return *failed;
    Result<int> headerLength = dbfHeaderLength(first->constData(), static_cast<std::size_t>(first->size()));
    if (!headerLength.ok()) return unreadable;
    Result<QByteArray> bytes = io::readAt(fd, 0, *headerLength, path);
    if (auto failed = bytes.failure()) return *failed;
    Result<DbfHeader> header = parseDbfHeader(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!header.ok() || header->recordLength <= 0) return unreadable;
    const std::int64_t body = std::max<std::int64_t>(0, *size - header->headerLength);
    const std::int64_t whole = std::max<std::int64_t>(body / header->recordLength, header->recordCount);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(whole, 0xFFFFFFFFLL));
}

}  // namespace

Status Table::create(const QString& windowsPath, const Structure& structure, CreateMode mode) {
    Result<Structure> fields = normalizeStructure(structure);
    if (!fields.ok()) return fields.status();
    if (const QString unfit = internal::unfitFileName(windowsPath, QStringLiteral("die Tabelle")); !unfit.isEmpty())
        return Status::failure(ErrorKind::Refused, unfit);
    Result<QString> native = fs::nativePath(windowsPath);
    if (!native.ok()) return native.status();
    const QString path = *native;
    const bool existed = fileExists(path);
    if (existed && mode == CreateMode::New)
        return Status::failure(
            ErrorKind::Refused,
            QStringLiteral("Die Tabelle \"%1\" gibt es schon; sie wird nicht neu angelegt.").arg(path));
    if (fs::isHeldOpen(path))
        return Status::failure(
            ErrorKind::HeldElsewhere,
            QStringLiteral("Die Tabelle \"%1\" ist geöffnet und kann nicht neu angelegt werden.").arg(path));
    DbfHeader header = headerForStructure(*fields);
    // Replacing a table another process has open would pull the file from under it: only
    // with the open-mode byte held exclusively, as an exclusive open would. A new file is made
    // only where none is (another process may make one of the name at the same moment).
    Result<int> fd = existed ? io::openFile(path, false) : io::createNewFile(path);
    if (!fd.ok()) {
        if (!existed && fileExists(path))
            return Status::failure(
                ErrorKind::Refused,
                QStringLiteral("Die Tabelle \"%1\" gibt es schon; sie wird nicht neu angelegt.").arg(path));
        return fd.status();
    }
    Result<bool> alone = tryLockRange(*fd, lock_scheme::kOpenModeByte, 1, LockMode::Exclusive);
    if (!alone.ok() || !*alone) {
        io::closeFile(*fd);
        if (!alone.ok()) return alone.status();
        return Status::failure(
            ErrorKind::HeldElsewhere,
            QStringLiteral(
                "Die Tabelle \"%1\" ist von einem anderen Benutzer geöffnet und kann nicht neu angelegt werden.")
                .arg(path));
    }
    if (existed && mode == CreateMode::ReplaceEmpty) {
        Result<std::uint32_t> held = recordsHeld(*fd, path);
        if (!held.ok() || *held > 0) {
            io::closeFile(*fd);
            if (!held.ok()) return held.status();
            return Status::failure(QStringLiteral("Die Tabelle \"%1\" enthält %2 Datensätze und wird nicht neu "
                                                  "angelegt.")
                                       .arg(path, QString::number(*held)));
        }
    }
    Status truncated = io::truncateFile(*fd, 0, path);
    if (!truncated.ok()) {
        io::closeFile(*fd);
        return truncated;
    }
    QByteArray bytes = serializeDbfHeader(header);
    bytes.append('\x1A');
    Status st = io::writeAt(*fd, 0, bytes, path);
    if (st.ok()) st = io::syncData(*fd, path);
    // The memo file is made while the table is still had alone, so that a failure of either
    // (a full disk) can take back what this create made: a table cut off under the name would
    // be unreadable and stand in the way of every later create of it.
    const bool memo = header.memoKind() == MemoKind::Fpt;
    const QString fpt = resolveExisting(companionPath(path, "FPT"));
    const bool fptExisted = memo && fileExists(fpt);
    if (st.ok() && memo) st = createFptFile(fpt);
    if (!st.ok()) {
        if (memo && !fptExisted) QFile::remove(fpt);
        if (!existed) QFile::remove(path);
        io::closeFile(*fd);
        return st;
    }
    io::closeFile(*fd);
    const QString cdx = resolveExisting(companionPath(path, "CDX"));
    if (fileExists(cdx)) QFile::remove(cdx);
    return Status::success();
}

// --- Structure ----------------------------------------------------------------------------

const QString& Table::path() const { return d_->path; }
bool Table::shared() const { return d_->shared; }
bool Table::readOnly() const { return d_->readOnly; }
const Structure& Table::structure() const { return d_->structure; }
int Table::fieldCount() const { return static_cast<int>(d_->structure.size()); }
QString Table::fieldName(int position) const {
    if (position < 1 || position > fieldCount()) return {};
    return d_->structure[static_cast<size_t>(position - 1)].name;
}
int Table::fieldPos(const QString& name) const { return findField(d_->structure, name) + 1; }

}  // namespace platform::xbase
