// Table::open, step by step: the descriptor and its open-mode lock, the header, the count, the
// memo file, the production index with what it needs mended, and the orders the opener wants.
#include "platform/xbase/table.h"

#include "platform/fs/path_map.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/dbt_file.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/known_tags.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/table_impl.h"
#include "platform/xbase/table_swap.h"

#include <QFile>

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

// Whether `path` names the file open as `fd`.
bool namesOpenFile(int fd, const QString& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Nobody reads a table halfway through a swap of its files: what a swap cut off left is
// settled first. A table another work area has open stays as it is, which is whole while its
// DBF has its name (see table_swap.h).
Status settleSwapOf(const QString& path) {
    if (path.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive) && (!fileExists(path) || tableSwapPending(path))) {
        Result<SwapSettled> settled = settleTableSwap(path);
        if (auto failed = settled.failure(); failed && !fileExists(path)) return *failed;
    }
    if (!fileExists(path)) return Status::failure(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(path));
    return Status::success();
}

// The descriptor, and the file layer over it. A file the user may read but not write (a
// write-protected share) is read as far as it can be, when the program asked for that.
Status openDescriptor(Table::Impl& t) {
    // An exclusive lock on the open-mode byte needs a descriptor open for writing.
    const bool needWriteFd = !t.readOnly || !t.shared;
    Result<int> fd = io::openFile(t.path, !needWriteFd);
    if (!fd.ok() && t.readOnly) fd = io::openFile(t.path, true);
    if (!fd.ok() && !t.readOnly && t.shared && readOnlyWhenDenied() && writeDenied(t.path)) {
        fd = io::openFile(t.path, true);
        if (fd.ok()) {
            t.readOnly = true;
            noteReadOnlyFallback(t.path);
        }
    }
    if (auto failed = fd.failure()) return *failed;
    t.fd = *fd;
    t.file = std::make_unique<DbfFileIo>(t.fd, t.path, !t.shared);
    return Status::success();
}

// The open-mode byte, shared or exclusive as the open is; HeldElsewhere when another has it.
Status takeOpenMode(Table::Impl& t) {
    Result<bool> mode =
        tryLockRange(t.fd, lock_scheme::kOpenModeByte, 1, t.shared ? LockMode::Shared : LockMode::Exclusive);
    if (auto failed = mode.failure()) return *failed;
    if (*mode) return Status::success();
    // Another work area of this process is no other user: the caller must hear that it is one
    // of its own table objects (or another client's of this program).
    const QString holder = fs::isHeldOpen(t.path) ? QStringLiteral("einem anderen Tabellenobjekt dieses Programms")
                                                  : QStringLiteral("einem anderen Benutzer");
    return Status::failure(ErrorKind::HeldElsewhere,
                           t.shared
                               ? QStringLiteral("Die Tabelle \"%1\" ist von %2 exklusiv geöffnet.").arg(t.path, holder)
                               : QStringLiteral("Die Tabelle \"%1\" ist von %2 geöffnet.").arg(t.path, holder));
}

Status readHeader(Table::Impl& t) {
    Result<QByteArray> first = io::readAt(t.fd, 0, kTableHeaderSize, t.path);
    if (auto failed = first.failure()) return *failed;
    Result<int> headerLength = dbfHeaderLength(first->constData(), static_cast<std::size_t>(first->size()));
    if (!headerLength.ok()) return Status::failure(QStringLiteral("\"%1\": %2").arg(t.path, headerLength.message()));
    Result<QByteArray> bytes = io::readAt(t.fd, 0, *headerLength, t.path);
    if (auto failed = bytes.failure()) return *failed;
    Result<DbfHeader> header = parseDbfHeader(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!header.ok()) return Status::failure(QStringLiteral("\"%1\": %2").arg(t.path, header.message()));
    t.header = *header;
    t.structure = t.header.structure();
    t.dbfRegistration = fs::OpenFileRegistration(t.path);
    return Status::success();
}

// The count under the header lock, so no append is halfway through. While another process
// holds the file lock the count is taken as it stands (never beyond the file). Answers whether
// the header lock stays held: a count lowered to what a file cut short holds is written once
// the indexes are rebuilt (finishCountRepair()), and until then no append may come in between.
Result<bool> settleCount(Table::Impl& t) {
    Result<bool> headerFree =
        t.needsLocks() ? tryLockRange(t.fd, lock_scheme::kHeaderByte, 1, LockMode::Exclusive) : Result<bool>(true);
    if (auto failed = headerFree.failure()) return *failed;
    if (*headerFree) {
        Status st = t.reconcileCount(false);
        const bool headerHeld = t.needsLocks() && t.pendingRepair.has_value();
        // An unlock of a byte we hold fails only on a closed descriptor, whose locks are gone with it.
        if (t.needsLocks() && !headerHeld) (void)unlockRange(t.fd, lock_scheme::kHeaderByte, 1);
        if (auto failed = st.failure()) return *failed;
        return headerHeld;
    }
    const bool wasShared = t.shared;
    t.shared = true;  // refreshCount() reads the header only for shared opens
    Status st = t.refreshCount();
    t.shared = wasShared;
    Result<std::uint32_t> inFile = t.recordsInFile();
    if (st.ok() && inFile.ok()) t.count = std::min(t.count, *inFile);
    if (auto failed = st.failure()) return *failed;
    return false;
}

Status openMemo(Table::Impl& t) {
    const bool hasMemoFields =
        std::any_of(t.structure.begin(), t.structure.end(), [](const FieldDef& f) { return f.type == 'M'; });
    if (!hasMemoFields) return Status::success();
    const bool dbt = t.header.memoKind() == MemoKind::Dbt;
    const QString memoPath = resolveExisting(companionPath(t.path, dbt ? "DBT" : "FPT"));
    if (!fileExists(memoPath)) return Status::failure(QStringLiteral("Die Memodatei \"%1\" fehlt.").arg(memoPath));
    Result<std::unique_ptr<MemoFile>> memo =
        dbt ? openDbtFile(memoPath, t.readOnly) : openFptFile(memoPath, t.readOnly);
    if (auto failed = memo.failure()) return *failed;
    t.memo = std::move(memo).value();
    t.memoRegistration = fs::OpenFileRegistration(memoPath);
    return Status::success();
}

// The production index with its tags, mended where it needs it. One that cannot be read is
// removed, to be built anew from the table class's definitions, only by a work area that wants
// orders and is alone with the table: another may be reading it, or may hold it for another
// engine's reasons.
Status openProductionIndex(Table::Impl& t, const QString& cdxPath, bool wantOrders) {
    // Read under the readers' index lock: another process may be building a tag in the file
    // just now, and its pages are whole only once it lets go of the lock.
    const bool readLocked = t.shared && fileExists(cdxPath);
    if (readLocked) {
        if (Status st = t.lockIndex(false); !st.ok()) return st;
    }
    if (fileExists(cdxPath)) {
        Result<IndexFile*> f = t.openIndexFile(cdxPath, false);
        if (!f.ok()) {
            Result<bool> others = wantOrders ? t.othersHaveTableOpen() : Result<bool>(true);
            if (!others.ok() || *others) {
                // Letting go of a read lock cannot lose anything; the open's own result is what counts.
                if (readLocked) (void)t.unlockIndex(false);
                if (auto failed = others.failure()) return *failed;
                if (!wantOrders) return Status::failure(f.message());
                return Status::failure(
                    QStringLiteral("%1 Sie wird erst neu aufgebaut, wenn kein anderer Arbeitsbereich die Tabelle "
                                   "\"%2\" geöffnet hat.")
                        .arg(f.message(), t.path));
            }
            QFile::remove(cdxPath);
        }
    }
    Status st = t.indexFiles.empty() ? Status::success() : t.loadTags();
    // As above: letting go of a read lock cannot lose anything.
    if (readLocked) (void)t.unlockIndex(false);
    if (!t.indexFiles.empty() && st.ok()) st = t.repairIndexes();
    return st;
}

// The count repair settleCount() left pending, written now that the indexes agree with it.
Status finishCountRepair(Table::Impl& t, bool headerHeld) {
    if (!t.pendingRepair) return Status::success();
    Status st = t.finishCountRepair();
    // An unlock of a byte we hold fails only with the descriptor gone.
    if (headerHeld) (void)unlockRange(t.fd, lock_scheme::kHeaderByte, 1);
    return st;
}

// The orders the opener wants that the index lacks. An index built anew gets every tag the
// table has (known_tags.h), not only the opener's; one that is there keeps its own and gets the
// opener's that it lacks.
Status createMissingOrders(Table& table, Table::Impl& t, const QString& cdxPath,
                           const std::vector<OrderDefinition>& required) {
    std::vector<bool> known;
    const bool indexThere = fileExists(cdxPath);
    const std::vector<OrderDefinition> anew =
        indexThere ? std::vector<OrderDefinition>() : tagsToBuildAnew(t.path, t.structure, required, &known);
    const std::vector<OrderDefinition>& wanted = indexThere ? required : anew;
    std::vector<std::pair<const OrderDefinition*, bool>> missing;  // (tag, only known)
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const OrderDefinition& def = wanted[i];
        const bool present = std::any_of(t.tags.begin(), t.tags.end(), [&](const TagRuntime& tag) {
            return tag.tagDef.name.compare(def.name.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (!present) missing.emplace_back(&def, i < known.size() && known[i]);
    }
    if (missing.empty()) return Status::success();
    for (const auto& [def, onlyKnown] : missing) {
        // A known tag whose key this table cannot compile is none of its tags.
        if (onlyKnown && !t.specFor(*def).ok()) continue;
        if (Status st = table.createOrder(*def); !st.ok()) return st;
    }
    return table.setOrder(0);
}

}  // namespace

void setReadOnlyWhenDenied(bool fallBack) { g_readOnlyWhenDenied.store(fallBack); }

QStringList takeReadOnlyFallbacks() {
    std::lock_guard<std::mutex> lock(fallbacksMutex());
    return std::exchange(fallbacks(), {});
}

Result<std::unique_ptr<Table>> Table::open(const QString& windowsPath, const OpenOptions& options) {
    Result<QString> native = fs::nativePath(windowsPath);
    if (auto failed = native.failure()) return *failed;
    if (auto failed = settleSwapOf(*native).failure()) return *failed;
    auto d = std::make_unique<Impl>();
    d->path = *native;
    d->shared = options.shared;
    d->readOnly = options.readOnly;
    if (auto failed = openDescriptor(*d).failure()) return *failed;
    std::unique_ptr<Table> table(new Table(std::move(d)));
    Impl& t = *table->d_;
    if (auto failed = takeOpenMode(t).failure()) return *failed;
    // The DBF opened may have been put aside by a swap before the lock was had: the table is
    // what the name holds now.
    if (!namesOpenFile(t.fd, t.path)) {
        static thread_local int again = 0;
        if (again >= 3)
            return Result<std::unique_ptr<Table>>::failure(
                QStringLiteral("Die Tabelle \"%1\" wird gerade ersetzt.").arg(t.path));
        table.reset();
        ++again;
        Result<std::unique_ptr<Table>> reopened = open(windowsPath, options);
        --again;
        return reopened;
    }
    if (auto failed = readHeader(t).failure()) return *failed;
    Result<bool> headerHeld = settleCount(t);
    if (auto failed = headerHeld.failure()) return *failed;
    if (auto failed = openMemo(t).failure()) return *failed;
    const QString cdxPath = resolveExisting(companionPath(t.path, "CDX"));
    const bool wantOrders = !options.requiredOrders.empty() && !t.readOnly;
    if (auto failed = openProductionIndex(t, cdxPath, wantOrders).failure()) return *failed;
    if (auto failed = finishCountRepair(t, *headerHeld).failure()) return *failed;
    if (wantOrders) {
        if (auto failed = createMissingOrders(*table, t, cdxPath, options.requiredOrders).failure()) return *failed;
    }
    if (auto failed = t.moveTop().failure()) return *failed;
    return table;
}

}  // namespace platform::xbase
