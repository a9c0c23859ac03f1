// Internals of Table shared by the files that implement it (table*.cpp). Not a public API.
//
// The functions defined here, and those declared inline and defined in the one file that calls
// them, are on the paths of every seek, skip and field read; a non-inline member of the
// library is called through the PLT and never inlined, so they stay inline.
#pragma once

#include "platform/fs/open_files.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dbf_file_io.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/dbf_memo.h"
#include "platform/xbase/dbf_record.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_notes.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace platform::xbase {

namespace internal {

// The file of the same base name with extension `upperExt`, in the letter case of the DBF's own
// extension.
QString companionPath(const QString& dbfPath, const char* upperExt);
// An existing file of that name, letter case ignored; else the name as given.
QString resolveExisting(const QString& path);
bool fileExists(const QString& path);
// Why no file can be made under this name (a control character, only an extension), in a text
// that names `what` ("die Tabelle"); empty when one can.
QString unfitFileName(const QString& windowsPath, const QString& what);
// The key type of a value of type `t`; false when no key has that type.
inline bool keyTypeOfValue(ValueType t, IndexKeyType* out) {
    switch (t) {
    case ValueType::Text: *out = IndexKeyType::Character; return true;
    case ValueType::Number: *out = IndexKeyType::Numeric; return true;
    case ValueType::Date: *out = IndexKeyType::Date; return true;
    case ValueType::Logical: *out = IndexKeyType::Logical; return true;
    default: return false;
    }
}

inline FieldInfo fieldInfoOf(const FieldDef& f) {
    FieldInfo info;
    info.name = f.name;
    info.type = QLatin1Char(f.type);
    info.width = f.length;
    info.decimals = f.decimals;
    return info;
}

}  // namespace internal

struct TagRuntime {
    CdxTagSpec tagDef;
    Expression key;
    Expression condition;  // invalid: every record
    CdxFile* file = nullptr;
    // A key that is a character field as it stands, or UPPER() of one, of the key's length:
    // its bytes are the key, no evaluation needed. -1: evaluate the expression.
    int directField = -1;
    bool directUpper = false;
};

struct IndexFile {
    std::unique_ptr<CdxFile> cdx;
    fs::OpenFileRegistration registration;
};

struct Table::Impl {
    QString path;
    int fd = -1;
    std::unique_ptr<DbfFileIo> file;  // every read and write of the DBF goes through it
    bool shared = true;
    bool readOnly = false;
    bool closed = false;
    DbfHeader header;
    Structure structure;
    std::uint32_t count = 0;

    std::unique_ptr<MemoFile> memo;
    fs::OpenFileRegistration dbfRegistration;
    fs::OpenFileRegistration memoRegistration;

    // Position and buffer.
    std::uint32_t recno = 1;
    bool atEof = true;
    bool atBof = true;
    bool found = false;
    QByteArray buffer;                      // the current record (blank at EOF)
    QByteArray original;                    // as it was read, for the index keys to remove
    QByteArray scratch;                     // a record read to see whether it is visible
    QByteArray savedBuffer, savedOriginal;  // the position before an unlocked index read
    bool dirty = false;
    bool keysPending = false;                // the current record was appended and is in no index yet
    bool headerDirty = false;                // the count in the header lags behind (exclusive use only)
    std::map<int, QByteArray> pendingMemos;  // field index -> new contents (Windows-1252)

    // Locks.
    std::set<std::uint32_t> lockedRecords;
    bool fileLock = false;

    // Orders.
    std::vector<IndexFile> indexFiles;
    std::vector<TagRuntime> tags;
    int order = 0;  // 1-based into tags; 0 natural
    std::optional<CdxCursor> cursor;
    bool cursorSynced = false;
    QByteArray scopeTop, scopeBottom;
    bool hasScopeTop = false, hasScopeBottom = false;

    Expression filterExpr;

    // --- Record context over a record image ---------------------------------------------
    class ImageRecord final : public RecordContext {
    public:
        ImageRecord(const Impl& impl, const QByteArray& image, std::uint32_t recno, bool usePending)
            : impl_(impl), image_(image), recno_(recno), usePending_(usePending) {}
        int fieldIndex(const QString& name) const override { return findField(impl_.structure, name); }
        FieldInfo fieldInfo(int index) const override {
            return internal::fieldInfoOf(impl_.structure[static_cast<size_t>(index)]);
        }
        Result<Value> fieldValue(int index) const override { return impl_.valueFromImage(image_, index, usePending_); }
        bool deleted() const override { return recordDeleted(image_.constData()); }
        qint64 recNo() const override { return recno_; }

    private:
        const Impl& impl_;
        const QByteArray& image_;
        std::uint32_t recno_;
        bool usePending_;
    };

    MemoryRecord blankContext() const;

    Result<Value> valueFromImage(const QByteArray& image, int index, bool usePending) const;

    // --- File access --------------------------------------------------------------------
    std::int64_t recordOffset(std::uint32_t r) const {
        return header.headerLength + static_cast<std::int64_t>(r - 1) * header.recordLength;
    }

    Result<std::uint32_t> recordsInFile() const;

    // Re-reads the header's count (shared opens). Writers extend the file before they raise
    // the count, so the count never runs ahead of the file but in a damaged one, where the
    // read of a missing record reports the damage.
    Status refreshCount() {
        if (!shared) return Status::success();
        Result<std::uint32_t> c = file->headerCount();
        if (!c.ok()) return c.status();
        // While a lowered count waits for the indexes, the header still has the old one.
        count = pendingRepair ? std::min(*c, pendingRepair->recordsInFile) : *c;
        return Status::success();
    }

    // See table_count.cpp.
    Status reconcileCount(bool indexesLoaded = true);
    Status finishCountRepair();
    Status cutTail();
    Status writeCounters();
    std::optional<CountRepair> pendingRepair;  // a count lowered, not yet written

    // Record r into `out` (resized to the record length; its buffer is reused).
    Status readRecordInto(std::uint32_t r, QByteArray& out) const {
        if (out.size() != header.recordLength) out.resize(header.recordLength);
        std::int64_t got = 0;
        Status st = file->read(recordOffset(r), out.data(), header.recordLength, &got);
        if (!st.ok()) return st;
        if (got != header.recordLength)
            return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist unvollständig.").arg(r).arg(path));
        return Status::success();
    }

    Result<QByteArray> readRecord(std::uint32_t r) const;

    // --- Locks --------------------------------------------------------------------------
    bool needsLocks() const { return shared && !readOnly; }

    Status lockHeader();
    void unlockHeader();

    bool holdsLock(std::uint32_t r) const { return !needsLocks() || fileLock || lockedRecords.count(r) > 0; }

    // Whether another work area (of this process or another, ours or another engine's: every
    // open holds the open-mode byte) has the table open; never for an exclusive open.
    Result<bool> othersHaveTableOpen() const;
    // Refuses to change or remove the tag `name` while other work areas may stand in it: they
    // could not find their place in a tag whose key is another or that is gone.
    Status ensureTagNotInUse(const QString& name, const QString& change) const;

    Status lockIndex(bool write);
    Status unlockIndex(bool write);
    Status releaseAll();

    // The reads by the controlling order: see table_index_reads.h.
    template <typename F>
    inline auto readIndexes(F&& op) -> decltype(op());

    // --- Keys ---------------------------------------------------------------------------
    Result<std::optional<QByteArray>> keyOf(const TagRuntime& tag, const QByteArray& image, std::uint32_t r,
                                            bool usePending) const;
    static QByteArray keyBytes(const CdxTagSpec& tagDef, const Value& v, bool pad);
    struct KeyMove {
        const TagRuntime* tag;
        std::optional<QByteArray> from, to;
    };
    Result<std::vector<KeyMove>> keyMoves(std::uint32_t r, const QByteArray* before, const QByteArray& after,
                                          bool usePending) const;
    Status applyMoves(std::uint32_t r, const std::vector<KeyMove>& moves, bool appended, bool locked);

    // --- The writers' journal of the index files (see CdxFile::writerSlots) ----------------
    // Before a record whose entries change is written, the slot this work area owns names it
    // in every index file (kEveryTag while an exclusive open has changes not yet committed);
    // an open that finds a slot whose owner is gone mends what it names (table_repair.cpp).
    int writerSlot = -1;              // owned (its lock held on the DBF), -1: none yet
    bool noWriterSlot = false;        // every slot was taken: changes go unjournalled
    std::uint32_t inFlight = 0;       // what the slot says in every index file
    std::uint32_t mendsAtAppend = 0;  // the index files' mend count when keysPending began
    std::vector<int> repairing;       // slots of dead owners being mended here (their locks held)
    // `indexLocked`: the caller holds the writers' lock (claiming may need it, to mark the
    // journal or mend what a dead owner left in the slot).
    Status claimWriterSlot(bool indexLocked);
    // Claims a slot first if none is owned: not while the caller holds the index lock.
    Status noteInFlight(std::uint32_t value);
    std::uint32_t mendsNow();
    Status repairSlots(const std::vector<int>& dead, bool indexLocked);
    Status repairCutOffWrites();
    Status rebuildIndexFile(IndexFile& f);
    Status repairRecord(IndexFile& f, std::uint32_t r, bool staleEntries);
    Status discardAppended(std::uint32_t r);
    // Under the header lock: the note a dead writer left of record r, the next to be appended.
    Status dropDeadAppendNote(std::uint32_t r);
    static constexpr int kSlotWaitMs = 30000;  // for another's mending of a slot to end

    // --- Orders -------------------------------------------------------------------------
    Status buildTag(TagRuntime& tag);
    Result<CdxKeyBlock> tagKeys(const TagRuntime& tag);
    Result<TagRuntime> compileTag(const CdxTagSpec& stored, CdxFile* file) const;
    void findDirectField(TagRuntime& tag) const;
    Result<CdxTagSpec> specFor(const OrderDefinition& def) const;
    Status loadTags();
    Result<IndexFile*> openIndexFile(const QString& cdxPath, bool createIfMissing);
    // On a read-write open: mends what the index files need before the table is used.
    Status repairIndexes();

    // --- Position -----------------------------------------------------------------------
    void setPhantom();
    Status load(std::uint32_t r);

    // Copies rather than shares the image, so that the next read into the same buffers
    // allocates nothing.
    void setCurrent(std::uint32_t r, const QByteArray& image) {
        copyImage(buffer, image);
        copyImage(original, image);
        enterRecord(r);
    }
    // An appended record: blank, as blankRecord() makes it, without a new buffer each time.
    void setBlankCurrent(std::uint32_t r) {
        blankImage(buffer, header.recordLength);
        blankImage(original, header.recordLength);
        enterRecord(r);
    }
    // The record whose image the buffers now hold becomes the current one, unchanged.
    void enterRecord(std::uint32_t r) {
        recno = r;
        atEof = false;
        pendingMemos.clear();
        dirty = false;
    }
    static void blankImage(QByteArray& image, int length) {
        if (image.size() != length || !image.isDetached())
            image = QByteArray(length, ' ');
        else
            std::memset(image.data(), ' ', static_cast<size_t>(length));
    }
    static void copyImage(QByteArray& to, const QByteArray& from) {
        if (to.size() != from.size() || to.isDetached() == false)
            to = QByteArray(from.constData(), from.size());
        else
            std::memcpy(to.data(), from.constData(), static_cast<size_t>(from.size()));
    }

    Status flush();

    inline Result<bool> visible(const QByteArray& image, std::uint32_t r) const;
    Result<std::uint32_t> scanNatural(std::int64_t r, int dir);

    TagRuntime* controlling() { return order > 0 ? &tags[static_cast<size_t>(order - 1)] : nullptr; }
    const TagRuntime* controlling() const { return order > 0 ? &tags[static_cast<size_t>(order - 1)] : nullptr; }

    inline bool inScope(const QByteArray& key, const CdxTagSpec& tagDef) const;
    inline Status ensureCursor();
    inline Status syncCursor();
    Result<bool> settleOrdered(int dir, bool startValid);
    inline Result<bool> orderedTop();
    Result<bool> orderedBottom();

    Status moveTop() { return moveToEnd(true); }
    Status moveBottom() { return moveToEnd(false); }
    Status moveToEnd(bool top);
    inline Status skipOne(int dir);

    Status markDeleted(bool deleted);

    Status ensureWritable() const {
        if (readOnly)
            return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist nur zum Lesen geöffnet.").arg(path));
        return Status::success();
    }
    Status ensureExclusive(const QString& what) const {
        Status st = ensureWritable();
        if (!st.ok()) return st;
        if (shared)
            return Status::failure(
                QStringLiteral("%1 verlangt, dass die Tabelle \"%2\" exklusiv geöffnet ist.").arg(what, path));
        return Status::success();
    }

    Status packMemos();

    Status doClose();
};

}  // namespace platform::xbase
