#include "platform/xbase/table.h"

#include "platform/fs/path_map.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/dbt_file.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/known_tags.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/table_notes.h"
#include "platform/xbase/table_swap.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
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

std::atomic<bool> g_readOnlyWhenDenied{false};

std::mutex& fallbacksMutex() {
    static std::mutex m;
    return m;
}

QStringList& fallbacks() {
    static QStringList list;
    return list;
}

bool readOnlyWhenDenied() { return g_readOnlyWhenDenied.load(); }

// Whether the file may not be written (rights, a read-only mount), as opposed to missing or busy.
bool writeDenied(const QString& path) {
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0) return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
}

void noteReadOnlyFallback(const QString& path) {
    std::lock_guard<std::mutex> lock(fallbacksMutex());
    fallbacks() << path;
}

}  // namespace

void setReadOnlyWhenDenied(bool fallBack) { g_readOnlyWhenDenied.store(fallBack); }

QStringList takeReadOnlyFallbacks() {
    std::lock_guard<std::mutex> lock(fallbacksMutex());
    return std::exchange(fallbacks(), {});
}

namespace internal {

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

// Whether `path` names the file open as `fd`.
bool namesOpenFile(int fd, const QString& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

Status Table::create(const QString& windowsPath, const Structure& structure, CreateMode mode) {
    Result<Structure> fields = normalizeStructure(structure);
    if (!fields.ok()) return fields.status();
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

Result<std::unique_ptr<Table>> Table::open(const QString& windowsPath, const OpenOptions& options) {
    using R = Result<std::unique_ptr<Table>>;
    Result<QString> native = fs::nativePath(windowsPath);
    if (auto failed = native.failure()) return *failed;
    auto d = std::make_unique<Impl>();
    d->path = *native;
    d->shared = options.shared;
    d->readOnly = options.readOnly;
    // Nobody reads a table halfway through a swap of its files: what a swap cut off left is
    // settled first. A table another work area has open stays as it is, which is whole while
    // its DBF has its name (see table_swap.h).
    if (d->path.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive) &&
        (!fileExists(d->path) || tableSwapPending(d->path))) {
        Result<SwapSettled> settled = settleTableSwap(d->path);
        if (auto failed = settled.failure(); failed && !fileExists(d->path)) return *failed;
    }
    if (!fileExists(d->path)) return R::failure(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(d->path));

    // An exclusive lock on the open-mode byte needs a descriptor open for writing.
    const bool needWriteFd = !d->readOnly || !d->shared;
    Result<int> fd = io::openFile(d->path, !needWriteFd);
    if (!fd.ok() && d->readOnly) fd = io::openFile(d->path, true);
    if (!fd.ok() && !d->readOnly && d->shared && readOnlyWhenDenied() && writeDenied(d->path)) {
        // A file the user may read but not write (a write-protected share): read what can be read.
        fd = io::openFile(d->path, true);
        if (fd.ok()) {
            d->readOnly = true;
            noteReadOnlyFallback(d->path);
        }
    }
    if (auto failed = fd.failure()) return *failed;
    d->fd = *fd;
    d->file = std::make_unique<DbfFileIo>(d->fd, d->path, !d->shared);
    std::unique_ptr<Table> table(new Table(std::move(d)));
    Impl& t = *table->d_;

    Result<bool> mode =
        tryLockRange(t.fd, lock_scheme::kOpenModeByte, 1, t.shared ? LockMode::Shared : LockMode::Exclusive);
    if (auto failed = mode.failure()) return *failed;
    if (!*mode) {
        // Another work area of this process is no other user: the caller must hear that it is
        // one of its own table objects (or another client's of this program).
        const QString holder = fs::isHeldOpen(t.path) ? QStringLiteral("einem anderen Tabellenobjekt dieses Programms")
                                                      : QStringLiteral("einem anderen Benutzer");
        return R::failure(ErrorKind::HeldElsewhere,
                          t.shared
                              ? QStringLiteral("Die Tabelle \"%1\" ist von %2 exklusiv geöffnet.").arg(t.path, holder)
                              : QStringLiteral("Die Tabelle \"%1\" ist von %2 geöffnet.").arg(t.path, holder));
    }
    // The DBF opened may have been put aside by a swap before the lock was had: the table is
    // what the name holds now.
    if (!namesOpenFile(t.fd, t.path)) {
        static thread_local int again = 0;
        if (again >= 3) return R::failure(QStringLiteral("Die Tabelle \"%1\" wird gerade ersetzt.").arg(t.path));
        table.reset();
        ++again;
        R reopened = open(windowsPath, options);
        --again;
        return reopened;
    }

    Result<QByteArray> first = io::readAt(t.fd, 0, kTableHeaderSize, t.path);
    if (auto failed = first.failure()) return *failed;
    Result<int> headerLength = dbfHeaderLength(first->constData(), static_cast<std::size_t>(first->size()));
    if (!headerLength.ok()) return R::failure(QStringLiteral("\"%1\": %2").arg(t.path, headerLength.message()));
    Result<QByteArray> bytes = io::readAt(t.fd, 0, *headerLength, t.path);
    if (auto failed = bytes.failure()) return *failed;
    Result<DbfHeader> header = parseDbfHeader(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!header.ok()) return R::failure(QStringLiteral("\"%1\": %2").arg(t.path, header.message()));
    t.header = *header;
    t.structure = t.header.structure();
    t.dbfRegistration = fs::OpenFileRegistration(t.path);

    // The count under the header lock, so no append is halfway through. While another
    // process holds the file lock the count is taken as it stands (never beyond the file).
    Status st;
    Result<bool> headerFree =
        t.needsLocks() ? tryLockRange(t.fd, lock_scheme::kHeaderByte, 1, LockMode::Exclusive) : Result<bool>(true);
    if (auto failed = headerFree.failure()) return *failed;
    // A count lowered to what a file cut short holds is written once the indexes are rebuilt
    // (finishCountRepair() below); until then the header lock stays, so that no append comes in
    // between.
    bool headerHeld = false;
    if (*headerFree) {
        st = t.reconcileCount(false);
        headerHeld = t.needsLocks() && t.pendingRepair.has_value();
        // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
        if (t.needsLocks() && !headerHeld) (void)unlockRange(t.fd, lock_scheme::kHeaderByte, 1);
    } else {
        const bool wasShared = t.shared;
        t.shared = true;  // refreshCount() reads the header only for shared opens
        st = t.refreshCount();
        t.shared = wasShared;
        Result<std::uint32_t> inFile = t.recordsInFile();
        if (st.ok() && inFile.ok()) t.count = std::min(t.count, *inFile);
    }
    if (auto failed = st.failure()) return *failed;

    bool hasMemoFields = false;
    for (const FieldDef& f : t.structure) hasMemoFields = hasMemoFields || f.type == 'M';
    if (hasMemoFields) {
        const bool dbt = t.header.memoKind() == MemoKind::Dbt;
        const QString memoPath = resolveExisting(companionPath(t.path, dbt ? "DBT" : "FPT"));
        if (!fileExists(memoPath)) return R::failure(QStringLiteral("Die Memodatei \"%1\" fehlt.").arg(memoPath));
        Result<std::unique_ptr<MemoFile>> memo =
            dbt ? openDbtFile(memoPath, t.readOnly) : openFptFile(memoPath, t.readOnly);
        if (auto failed = memo.failure()) return *failed;
        t.memo = std::move(memo).value();
        t.memoRegistration = fs::OpenFileRegistration(memoPath);
    }

    // The production index; rebuilt from the table class's definitions where it is missing
    // or unreadable.
    const QString cdxPath = resolveExisting(companionPath(t.path, "CDX"));
    const bool wantOrders = !options.requiredOrders.empty() && !t.readOnly;
    // Read under the readers' index lock: another process may be building a tag in the file
    // just now, and its pages are whole only once it lets go of the lock.
    const bool readLocked = t.shared && fileExists(cdxPath);
    if (readLocked && (st = t.lockIndex(false), !st.ok())) return *st.failure();
    if (fileExists(cdxPath)) {
        Result<IndexFile*> f = t.openIndexFile(cdxPath, false);
        if (!f.ok()) {
            // Built anew only by a work area alone with the table: another may be reading it, or
            // may hold it for another engine's reasons.
            Result<bool> others = wantOrders ? t.othersHaveTableOpen() : Result<bool>(true);
            if (!others.ok() || *others) {
                // Letting go of a read lock cannot lose anything; the open's own result is what counts.
                if (readLocked) (void)t.unlockIndex(false);
                if (auto failed = others.failure()) return *failed;
                if (!wantOrders) return R::failure(f.message());
                return R::failure(
                    QStringLiteral("%1 Sie wird erst neu aufgebaut, wenn kein anderer Arbeitsbereich die Tabelle "
                                   "\"%2\" geöffnet hat.")
                        .arg(f.message(), t.path));
            }
            QFile::remove(cdxPath);
        }
    }
    if (!t.indexFiles.empty()) st = t.loadTags();
    // Letting go of a read lock cannot lose anything; the open's own result is what counts.
    if (readLocked) (void)t.unlockIndex(false);
    if (!t.indexFiles.empty()) {
        if (st.ok()) st = t.repairIndexes();
        if (auto failed = st.failure()) return *failed;
    }
    if (t.pendingRepair) {
        st = t.finishCountRepair();
        // As above: an unlock of a byte we hold fails only with the descriptor gone.
        if (headerHeld) (void)unlockRange(t.fd, lock_scheme::kHeaderByte, 1);
        if (auto failed = st.failure()) return *failed;
    }
    if (wantOrders) {
        // An index built anew gets every tag the table has (known_tags.h), not only the opener's;
        // one that is there keeps its own and gets the opener's that it lacks.
        std::vector<bool> known;
        const bool indexThere = fileExists(cdxPath);
        const std::vector<OrderDefinition> anew =
            indexThere ? std::vector<OrderDefinition>()
                       : tagsToBuildAnew(t.path, t.structure, options.requiredOrders, &known);
        const std::vector<OrderDefinition>& wanted = indexThere ? options.requiredOrders : anew;
        std::vector<std::pair<const OrderDefinition*, bool>> missing;  // (tag, only known)
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const OrderDefinition& def = wanted[i];
            bool present = false;
            for (const TagRuntime& tag : t.tags)
                if (tag.tagDef.name.compare(def.name.trimmed(), Qt::CaseInsensitive) == 0) present = true;
            if (!present) missing.emplace_back(&def, i < known.size() && known[i]);
        }
        if (!missing.empty()) {
            for (const auto& [def, onlyKnown] : missing) {
                // A known tag whose key this table cannot compile is none of its tags.
                if (onlyKnown && !t.specFor(*def).ok()) continue;
                st = table->createOrder(*def);
                if (auto failed = st.failure()) return *failed;
            }
            st = table->setOrder(0);
            if (auto failed = st.failure()) return *failed;
        }
    }
    st = t.moveTop();
    if (auto failed = st.failure()) return *failed;
    return table;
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
