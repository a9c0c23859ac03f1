#include "platform/xbase/table.h"

#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/cdx_check.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dbf_file_io.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/dbf_io.h"
#include "platform/xbase/dbf_record.h"
#include "platform/xbase/dbt_file.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/file_sync.h"
#include "platform/xbase/fpt_file.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"

#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace platform::xbase {
namespace {

std::atomic<bool> g_hideDeleted{false};

// Writers of an index hold this byte exclusively, readers shared, so nobody reads a page
// another process is halfway through writing.
constexpr std::int64_t kIndexLockByte = 0x80000000LL;
constexpr int kHeaderLockTimeoutMs = 30000;
constexpr int kIndexLockTimeoutMs = 30000;

QString companionPath(const QString& dbfPath, const char* upperExt) {
    const QFileInfo info(dbfPath);
    const QString suffix = info.suffix();
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower() && suffix != suffix.toUpper();
    const QString ext = lower ? QString::fromLatin1(upperExt).toLower() : QString::fromLatin1(upperExt);
    QString base = dbfPath;
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    return base + QLatin1Char('.') + ext;
}

// An existing file of that name, letter case ignored; else the name as given.
QString resolveExisting(const QString& path) {
    Result<QString> native = fs::nativePath(path);
    return native.ok() ? *native : path;
}

bool fileExists(const QString& path) { return QFileInfo::exists(path); }

FieldInfo fieldInfoOf(const FieldDef& f) {
    FieldInfo info;
    info.name = f.name;
    info.type = QLatin1Char(f.type);
    info.width = f.length;
    info.decimals = f.decimals;
    return info;
}

std::vector<FieldInfo> fieldInfos(const Structure& s) {
    std::vector<FieldInfo> out;
    for (const FieldDef& f : s) out.push_back(fieldInfoOf(f));
    return out;
}

// A value converted to a field's type for APPEND FROM.
Value convertForField(const Value& v, const FieldDef& f) {
    switch (f.type) {
    case 'C':
    case 'M':
        if (v.isText()) return v;
        if (v.isNumber()) return Value::text(NTrim(v));
        if (v.isDate()) return Value::text(DToS(v.dateValue()));
        if (v.isLogical()) return Value::text(v.logicalValue() ? QStringLiteral("T") : QStringLiteral("F"));
        return Value();
    case 'N':
    case 'F':
        if (v.isNumber()) return v;
        if (v.isText()) return Val(v.textValue());
        return Value();
    case 'D':
        if (v.isDate()) return v;
        if (v.isText()) {
            const QString t = v.textValue().trimmed();
            return Value::date(t.size() == 8 && !t.contains(QLatin1Char('.')) ? SToD(t) : CToD(t));
        }
        return Value();
    case 'L':
        if (v.isLogical()) return v;
        if (v.isText()) {
            const QString t = v.textValue().trimmed().toUpper();
            return Value::logical(t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('Y')) ||
                                  t.startsWith(QStringLiteral(".T")));
        }
        return Value();
    default: return Value();
    }
}

bool keyTypeOfValue(ValueType t, IndexKeyType* out) {
    switch (t) {
    case ValueType::Text: *out = IndexKeyType::Character; return true;
    case ValueType::Number: *out = IndexKeyType::Numeric; return true;
    case ValueType::Date: *out = IndexKeyType::Date; return true;
    case ValueType::Logical: *out = IndexKeyType::Logical; return true;
    default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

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
    QByteArray buffer;    // the current record (blank at EOF)
    QByteArray original;  // as it was read, for the index keys to remove
    QByteArray scratch;   // a record read to see whether it is visible
    QByteArray savedBuffer, savedOriginal;  // the position before an unlocked index read
    bool dirty = false;
    bool keysPending = false;  // the current record was appended and is in no index yet
    bool headerDirty = false;  // the count in the header lags behind (exclusive use only)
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
        FieldInfo fieldInfo(int index) const override { return fieldInfoOf(impl_.structure[static_cast<size_t>(index)]); }
        Result<Value> fieldValue(int index) const override {
            return impl_.valueFromImage(image_, index, usePending_);
        }
        bool deleted() const override { return recordDeleted(image_.constData()); }
        qint64 recNo() const override { return recno_; }

    private:
        const Impl& impl_;
        const QByteArray& image_;
        std::uint32_t recno_;
        bool usePending_;
    };

    MemoryRecord blankContext() const { return MemoryRecord(fieldInfos(structure)); }

    Result<Value> valueFromImage(const QByteArray& image, int index, bool usePending) const {
        if (index < 0 || index >= static_cast<int>(header.fields.size()))
            return Result<Value>::failure(QStringLiteral("Feldnummer %1 gibt es nicht.").arg(index + 1));
        const DbfField& f = header.fields[static_cast<size_t>(index)];
        if (f.def.type == 'M') {
            if (usePending) {
                auto it = pendingMemos.find(index);
                if (it != pendingMemos.end()) return Value::text(fromWindows1252(it->second));
            }
            const std::uint32_t block = decodeMemoBlock(f, image.constData());
            if (block == 0) return Value::text(QString());
            if (!memo)
                return Result<Value>::failure(QStringLiteral("Die Memodatei zu \"%1\" fehlt.").arg(path));
            Result<QByteArray> bytes = memo->read(block);
            if (!bytes.ok()) return bytes.status();
            return Value::text(fromWindows1252(*bytes));
        }
        return decodeField(f, image.constData());
    }

    // --- File access --------------------------------------------------------------------
    std::int64_t recordOffset(std::uint32_t r) const {
        return header.headerLength + static_cast<std::int64_t>(r - 1) * header.recordLength;
    }

    // The count the file can hold: whole records after the header.
    Result<std::uint32_t> recordsInFile() const {
        Result<std::int64_t> size = file->size();
        if (!size.ok()) return size.status();
        const std::int64_t body = *size - header.headerLength;
        if (body <= 0) return std::uint32_t{0};
        return static_cast<std::uint32_t>(std::min<std::int64_t>(body / header.recordLength, 0xFFFFFFFFLL));
    }

    // Re-reads the header's count (shared opens). Writers extend the file before they raise
    // the count, so the count never runs ahead of the file but in a damaged one, where the
    // read of a missing record reports the damage.
    Status refreshCount() {
        if (!shared) return Status::success();
        Result<std::uint32_t> c = file->headerCount();
        if (!c.ok()) return c.status();
        count = *c;
        return Status::success();
    }

    // Under the header lock (or exclusively): the header count agrees with the file length.
    Status reconcileCount() {
        Result<std::uint32_t> inHeader = file->headerCount();
        const std::uint32_t c = inHeader.ok() ? *inHeader : 0;
        Result<std::uint32_t> inFile = recordsInFile();
        if (!inFile.ok()) return inFile.status();
        count = *inFile;
        if (c != count && !readOnly) {
            Status st = writeCounters();
            if (!st.ok()) return st;
        }
        return Status::success();
    }

    Status writeCounters() {
        headerDirty = false;
        return file->write(1, serializeHeaderCounters(QDate::currentDate(), count));
    }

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

    Result<QByteArray> readRecord(std::uint32_t r) const {
        QByteArray out;
        Status st = readRecordInto(r, out);
        if (!st.ok()) return st;
        return out;
    }

    // --- Locks --------------------------------------------------------------------------
    bool needsLocks() const { return shared && !readOnly; }

    Status lockHeader() {
        if (!needsLocks() || fileLock) return Status::success();
        Result<bool> got = lockRangeWait(fd, lock_scheme::kHeaderByte, 1, LockMode::Exclusive, kHeaderLockTimeoutMs);
        if (!got.ok()) return got.status();
        if (!*got)
            return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist von einem anderen Benutzer gesperrt.").arg(path));
        return Status::success();
    }
    void unlockHeader() {
        if (!needsLocks() || fileLock) return;
        (void)unlockRange(fd, lock_scheme::kHeaderByte, 1);
    }

    bool holdsLock(std::uint32_t r) const { return !needsLocks() || fileLock || lockedRecords.count(r) > 0; }

    // Index lock: exclusive for writers, shared for readers, only between shared opens.
    Status lockIndex(bool write) {
        if (!shared || (readOnly && write)) return Status::success();
        Result<bool> got = lockRangeWait(fd, kIndexLockByte, 1, write ? LockMode::Exclusive : LockMode::Shared,
                                         kIndexLockTimeoutMs);
        if (!got.ok()) return got.status();
        if (!*got)
            return Status::failure(QStringLiteral("Der Index von \"%1\" ist von einem anderen Benutzer gesperrt.").arg(path));
        for (IndexFile& f : indexFiles) {
            Result<bool> changed = f.cdx->changedOnDisk();
            if (!changed.ok()) {
                (void)unlockRange(fd, kIndexLockByte, 1);
                return changed.status();
            }
            if (*changed) {
                Status st = f.cdx->invalidate();
                if (!st.ok()) {
                    (void)unlockRange(fd, kIndexLockByte, 1);
                    return st;
                }
            }
        }
        return Status::success();
    }
    Status unlockIndex(bool write) {
        if (!shared || (readOnly && write)) return Status::success();
        Status result;
        if (write)
            for (IndexFile& f : indexFiles) {
                Status st = f.cdx->flush();
                if (!st.ok() && result.ok()) result = st;
            }
        (void)unlockRange(fd, kIndexLockByte, 1);
        return result;
    }

    // A read of the indexes (positioning by the controlling order). Shared opens first try it
    // without the index lock; the change counters of the index files tell afterwards whether a
    // writer was at work meanwhile, and then the position is put back and the read done again
    // under the lock. `op` answers a Result or a Status.
    template <typename F>
    auto readIndexes(F&& op) -> decltype(op()) {
        if (shared && !indexFiles.empty()) {
            bool unlocked = true;
            for (IndexFile& f : indexFiles) {
                Result<bool> ok = f.cdx->beginUnlockedRead();
                if (!ok.ok() || !*ok) { unlocked = false; break; }
            }
            if (unlocked) {
                const std::uint32_t wasRecno = recno;
                const bool wasEof = atEof, wasBof = atBof;
                copyImage(savedBuffer, buffer);
                copyImage(savedOriginal, original);
                auto result = op();
                bool held = true;
                for (IndexFile& f : indexFiles) held = held && f.cdx->unlockedReadHeld();
                if (held) return result;
                recno = wasRecno;
                atEof = wasEof;
                atBof = wasBof;
                copyImage(buffer, savedBuffer);
                copyImage(original, savedOriginal);
                cursorSynced = false;
            }
        }
        Status st = lockIndex(false);
        if (!st.ok()) return st;
        auto result = op();
        (void)unlockIndex(false);
        return result;
    }

    // --- Keys ---------------------------------------------------------------------------
    // The key of a record image for a tag; nullopt when the FOR condition excludes it.
    Result<std::optional<QByteArray>> keyOf(const TagRuntime& tag, const QByteArray& image, std::uint32_t r,
                                            bool usePending) const {
        ImageRecord rec(*this, image, r, usePending);
        if (tag.condition.isValid()) {
            Result<bool> in = tag.condition.evaluateCondition(rec);
            if (!in.ok()) return in.status();
            if (!*in) return std::optional<QByteArray>();
        }
        if (tag.directField >= 0) {
            const DbfField& f = header.fields[static_cast<size_t>(tag.directField)];
            QByteArray key(image.constData() + f.offset, f.def.length);
            bool plain = true;
            if (tag.directUpper) {
                for (char& c : key) {
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    else if (static_cast<unsigned char>(c) >= 0x80) plain = false;  // the code page's own rules
                }
            }
            if (plain) return std::optional<QByteArray>(std::move(key));
        }
        Result<Value> v = tag.key.evaluate(rec);
        if (!v.ok()) return v.status();
        return std::optional<QByteArray>(keyBytes(tag.tagDef, *v, true));
    }

    static QByteArray keyBytes(const CdxTagSpec& tagDef, const Value& v, bool pad) {
        switch (tagDef.keyType) {
        case IndexKeyType::Character: {
            QByteArray bytes = toWindows1252(v.isText() ? v.textValue() : v.toDisplayText());
            if (pad) return characterKey(bytes, tagDef.keyLength);
            if (bytes.size() > tagDef.keyLength) bytes.truncate(tagDef.keyLength);
            return bytes;
        }
        case IndexKeyType::Numeric: return numericKey(v.numberValue());
        case IndexKeyType::Date: return dateKey(v.dateValue());
        case IndexKeyType::Logical: return logicalKey(v.logicalValue());
        }
        return {};
    }

    // Moves the index entries of record r from `before` (null: none) to `after`.
    Status updateKeys(std::uint32_t r, const QByteArray* before, const QByteArray& after, bool usePending) {
        if (tags.empty()) return Status::success();
        // The keys first: a change that moves no key (a field no tag reads) needs no index lock.
        struct Move {
            TagRuntime* tag;
            std::optional<QByteArray> from, to;
        };
        std::vector<Move> moves;
        for (TagRuntime& tag : tags) {
            std::optional<QByteArray> oldKey;
            if (before) {
                Result<std::optional<QByteArray>> k = keyOf(tag, *before, r, false);
                if (!k.ok()) return k.status();
                oldKey = *k;
            }
            Result<std::optional<QByteArray>> k = keyOf(tag, after, r, usePending);
            if (!k.ok()) return k.status();
            if (oldKey != *k) moves.push_back(Move{&tag, std::move(oldKey), *k});
        }
        if (moves.empty()) return Status::success();
        Status st = lockIndex(true);
        if (!st.ok()) return st;
        Status result;
        for (const Move& m : moves) {
            if (m.from) {
                Result<bool> removed = m.tag->file->removeKey(m.tag->tagDef.name, *m.from, r);
                if (!removed.ok()) { result = removed.status(); break; }
            }
            if (m.to) {
                Result<bool> inserted = m.tag->file->insertKey(m.tag->tagDef.name, *m.to, r);
                if (!inserted.ok()) { result = inserted.status(); break; }
            }
        }
        Status un = unlockIndex(true);
        cursorSynced = false;
        if (!result.ok()) return result;
        return un;
    }

    Status buildTag(TagRuntime& tag) {
        std::vector<CdxKeyEntry> keys;
        keys.reserve(count);
        // The records in runs of many at a time: one read each run, whatever the open mode.
        constexpr std::uint32_t kRun = 512;
        QByteArray run;
        for (std::uint32_t first = 1; first <= count; first += kRun) {
            const std::uint32_t n = std::min(kRun, count - first + 1);
            const std::int64_t length = static_cast<std::int64_t>(n) * header.recordLength;
            run.resize(static_cast<qsizetype>(length));
            std::int64_t got = 0;
            Status st = file->read(recordOffset(first), run.data(), length, &got);
            if (!st.ok()) return st;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t r = first + i;
                if ((static_cast<std::int64_t>(i) + 1) * header.recordLength > got)
                    return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist unvollständig.").arg(r).arg(path));
                copyImage(scratch, QByteArray::fromRawData(run.constData() + static_cast<qsizetype>(i) * header.recordLength,
                                                           header.recordLength));
                Result<std::optional<QByteArray>> k = keyOf(tag, scratch, r, false);
                if (!k.ok()) return k.status();
                if (*k) keys.push_back(CdxKeyEntry{std::move(**k), r});
            }
        }
        return tag.file->addTag(tag.tagDef, std::move(keys));
    }

    Result<TagRuntime> compileTag(const CdxTagSpec& stored, CdxFile* file) const {
        TagRuntime tag;
        tag.tagDef = stored;
        tag.file = file;
        MemoryRecord blank = blankContext();
        Result<Expression> key = Expression::compile(stored.keyExpression, blank);
        if (!key.ok()) return key.status();
        tag.key = *key;
        findDirectField(tag);
        if (!stored.forExpression.trimmed().isEmpty()) {
            Result<Expression> cond = Expression::compile(stored.forExpression, blank);
            if (!cond.ok()) return cond.status();
            tag.condition = *cond;
        }
        return tag;
    }

    // Whether the key is a bare character field (NAME, ALIAS->NAME) or UPPER() of one.
    void findDirectField(TagRuntime& tag) const {
        tag.directField = -1;
        if (tag.tagDef.keyType != IndexKeyType::Character || tag.key.fieldIndexes().size() != 1) return;
        QString text = tag.key.text().simplified().toUpper().remove(QLatin1Char(' '));
        bool upper = false;
        if (text.startsWith(QStringLiteral("UPPER(")) && text.endsWith(QLatin1Char(')'))) {
            upper = true;
            text = text.mid(6, text.size() - 7);
        }
        const int arrow = text.lastIndexOf(QStringLiteral("->"));
        if (arrow >= 0) text = text.mid(arrow + 2);
        const int index = tag.key.fieldIndexes().front();
        const DbfField& f = header.fields[static_cast<size_t>(index)];
        if (f.def.type != 'C' || f.def.length != tag.tagDef.keyLength || text != f.def.name.toUpper()) return;
        tag.directField = index;
        tag.directUpper = upper;
    }

    Result<CdxTagSpec> specFor(const OrderDefinition& def) const {
        CdxTagSpec tagDef;
        tagDef.name = def.name.trimmed().toUpper();
        if (tagDef.name.isEmpty() || tagDef.name.size() > 10)
            return Result<CdxTagSpec>::failure(QStringLiteral("Ungültiger Name einer Sortierung: \"%1\".").arg(def.name));
        tagDef.keyExpression = def.keyExpression;
        tagDef.forExpression = def.forExpression;
        tagDef.unique = def.unique;
        tagDef.descending = def.descending;
        MemoryRecord blank = blankContext();
        Result<Expression> key = Expression::compile(def.keyExpression, blank);
        if (!key.ok()) return key.status();
        if (!keyTypeOfValue(key->resultType(), &tagDef.keyType))
            return Result<CdxTagSpec>::failure(
                QStringLiteral("Der Schlüsselausdruck \"%1\" ergibt keinen Text, keine Zahl, kein Datum und keinen Wahrheitswert.")
                    .arg(def.keyExpression));
        tagDef.keyLength = tagDef.keyType == IndexKeyType::Character ? key->resultLength() : fixedKeyLength(tagDef.keyType);
        if (tagDef.keyLength < 1 || tagDef.keyLength > 240)
            return Result<CdxTagSpec>::failure(
                QStringLiteral("Der Schlüssel \"%1\" ist %2 Zeichen lang (erlaubt 1 bis 240).").arg(def.keyExpression).arg(tagDef.keyLength));
        if (!def.forExpression.trimmed().isEmpty()) {
            Result<Expression> cond = Expression::compile(def.forExpression, blank);
            if (!cond.ok()) return cond.status();
            if (cond->resultType() != ValueType::Logical)
                return Result<CdxTagSpec>::failure(
                    QStringLiteral("Die Bedingung \"%1\" ergibt keinen Wahrheitswert.").arg(def.forExpression));
        }
        return tagDef;
    }

    Status loadTags() {
        const QString current = order > 0 ? tags[static_cast<size_t>(order - 1)].tagDef.name : QString();
        tags.clear();
        for (IndexFile& f : indexFiles)
            for (const CdxTagSpec& tagDef : f.cdx->tags()) {
                Result<TagRuntime> tag = compileTag(tagDef, f.cdx.get());
                if (!tag.ok()) return tag.status();
                tags.push_back(std::move(tag).value());
            }
        order = 0;
        for (size_t i = 0; i < tags.size(); ++i)
            if (!current.isEmpty() && tags[i].tagDef.name == current) order = static_cast<int>(i) + 1;
        cursor.reset();
        cursorSynced = false;
        return Status::success();
    }

    Result<IndexFile*> openIndexFile(const QString& cdxPath, bool createIfMissing) {
        for (IndexFile& f : indexFiles)
            if (f.cdx->path() == cdxPath) return &f;
        Result<std::unique_ptr<CdxFile>> cdx = fileExists(cdxPath) ? CdxFile::open(cdxPath, readOnly)
                                              : createIfMissing      ? CdxFile::create(cdxPath)
                                                                     : Result<std::unique_ptr<CdxFile>>::failure(
                                                                           QStringLiteral("Die Indexdatei \"%1\" fehlt.").arg(cdxPath));
        if (!cdx.ok()) return cdx.status();
        if (shared) {
            Status st = (*cdx)->shareWithOtherProcesses();
            if (!st.ok()) return st;
        }
        IndexFile f;
        f.cdx = std::move(cdx).value();
        f.registration = fs::OpenFileRegistration(cdxPath);
        indexFiles.push_back(std::move(f));
        return &indexFiles.back();
    }

    // --- Position -----------------------------------------------------------------------
    void setPhantom() {
        atEof = true;
        recno = count + 1;
        buffer = blankRecord(header);
        original = buffer;
        pendingMemos.clear();
        dirty = false;
    }

    Status load(std::uint32_t r) {
        Status st = readRecordInto(r, scratch);
        if (!st.ok()) return st;
        setCurrent(r, scratch);
        return Status::success();
    }

    // Copies rather than shares the image, so that the next read into the same buffers
    // allocates nothing.
    void setCurrent(std::uint32_t r, const QByteArray& image) {
        recno = r;
        atEof = false;
        copyImage(buffer, image);
        copyImage(original, image);
        pendingMemos.clear();
        dirty = false;
    }
    static void copyImage(QByteArray& to, const QByteArray& from) {
        if (to.size() != from.size() || to.isDetached() == false) to = QByteArray(from.constData(), from.size());
        else std::memcpy(to.data(), from.constData(), static_cast<size_t>(from.size()));
    }

    // Writes the changed buffer: memos, the record, the index keys.
    Status flush() {
        if (!dirty && !keysPending) return Status::success();
        if (atEof) { dirty = keysPending = false; return Status::success(); }
        if (dirty) {
            if (readOnly) return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist nur zum Lesen geöffnet.").arg(path));
            if (!holdsLock(recno))
                return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist nicht gesperrt.").arg(recno).arg(path));
            for (auto& [index, bytes] : pendingMemos) {
                const DbfField& f = header.fields[static_cast<size_t>(index)];
                if (!memo) return Status::failure(QStringLiteral("Die Memodatei zu \"%1\" fehlt.").arg(path));
                Result<std::uint32_t> block = memo->write(decodeMemoBlock(f, original.constData()), bytes, false);
                if (!block.ok()) return block.status();
                encodeMemoBlock(f, *block, buffer.data());
            }
            pendingMemos.clear();
            // The last record of a file we hold alone carries the end-of-file mark with it.
            const bool last = !shared && recno == count;
            Status st = file->write(recordOffset(recno), buffer);
            if (st.ok() && last) st = file->write(recordOffset(recno + 1), "\x1A", 1);
            if (!st.ok()) return st;
            dirty = false;
        }
        // A record appended here enters the indexes with the values it is first written with.
        const bool inIndexes = !keysPending;
        keysPending = false;
        QByteArray before = original;
        original = buffer;
        return updateKeys(recno, inIndexes ? &before : nullptr, buffer, false);
    }

    Result<bool> visible(const QByteArray& image, std::uint32_t r) const {
        if (g_hideDeleted.load() && recordDeleted(image.constData())) return false;
        if (filterExpr.isValid()) {
            ImageRecord rec(*this, image, r, false);
            Result<bool> ok = filterExpr.evaluateCondition(rec);
            if (!ok.ok()) return ok.status();
            return *ok;
        }
        return true;
    }

    // Natural order: the first visible record from r in direction dir (+1/-1), made the
    // current one; 0 when none.
    Result<std::uint32_t> scanNatural(std::int64_t r, int dir) {
        for (; r >= 1 && r <= static_cast<std::int64_t>(count); r += dir) {
            Status st = readRecordInto(static_cast<std::uint32_t>(r), scratch);
            if (!st.ok()) return st;
            Result<bool> v = visible(scratch, static_cast<std::uint32_t>(r));
            if (!v.ok()) return v.status();
            if (*v) {
                setCurrent(static_cast<std::uint32_t>(r), scratch);
                return static_cast<std::uint32_t>(r);
            }
        }
        return std::uint32_t{0};
    }

    TagRuntime* controlling() { return order > 0 ? &tags[static_cast<size_t>(order - 1)] : nullptr; }
    const TagRuntime* controlling() const { return order > 0 ? &tags[static_cast<size_t>(order - 1)] : nullptr; }

    bool inScope(const QByteArray& key, const CdxTagSpec& tagDef) const {
        const int sign = tagDef.descending ? -1 : 1;
        if (hasScopeTop && sign * compareKeys(key.left(scopeTop.size()), scopeTop) < 0) return false;
        if (hasScopeBottom && sign * compareKeys(key.left(scopeBottom.size()), scopeBottom) > 0) return false;
        return true;
    }

    Status ensureCursor() {
        if (cursor) return Status::success();
        TagRuntime* tag = controlling();
        Result<CdxCursor> c = tag->file->cursor(tag->tagDef.name);
        if (!c.ok()) return c.status();
        cursor.emplace(std::move(c).value());
        cursorSynced = false;
        return Status::success();
    }

    // Places the cursor on the current record's entry, or where it would be.
    Status syncCursor() {
        Status st = ensureCursor();
        if (!st.ok()) return st;
        if (cursorSynced && cursor->atEntry() && cursor->recordNumber() == recno) return Status::success();
        TagRuntime* tag = controlling();
        Result<std::optional<QByteArray>> key = keyOf(*tag, original, recno, false);
        if (!key.ok()) return key.status();
        if (*key) {
            Result<bool> at = cursor->seekEntry(**key, recno);
            if (!at.ok()) return at.status();
            if (*at) { cursorSynced = true; return Status::success(); }
            Result<bool> soft = cursor->seek(**key, true);
            if (!soft.ok()) return soft.status();
        } else {
            Result<bool> first = cursor->first();
            if (!first.ok()) return first.status();
        }
        cursorSynced = true;
        return Status::success();
    }

    // From the cursor's entry in direction dir: the first visible entry in scope. true: found
    // and loaded; false: ran out (cursor at an end).
    Result<bool> settleOrdered(int dir, bool startValid) {
        TagRuntime* tag = controlling();
        bool at = startValid;
        for (;;) {
            if (!at || !cursor->atEntry()) return false;
            if (!inScope(cursor->key(), tag->tagDef)) return false;
            const std::uint32_t r = cursor->recordNumber();
            if (r >= 1 && r <= count) {
                Status st = readRecordInto(r, scratch);
                if (!st.ok()) return st;
                Result<bool> v = visible(scratch, r);
                if (!v.ok()) return v.status();
                if (*v) {
                    setCurrent(r, scratch);
                    cursorSynced = true;
                    return true;
                }
            }
            Result<bool> moved = dir > 0 ? cursor->next() : cursor->prev();
            if (!moved.ok()) return moved.status();
            at = *moved;
        }
    }

    Result<bool> orderedTop() {
        Status st = ensureCursor();
        if (!st.ok()) return st;
        Result<bool> at = hasScopeTop ? cursor->seek(scopeTop, true) : cursor->first();
        if (!at.ok()) return at.status();
        return settleOrdered(+1, hasScopeTop ? cursor->atEntry() : *at);
    }

    Result<bool> orderedBottom() {
        Status st = ensureCursor();
        if (!st.ok()) return st;
        TagRuntime* tag = controlling();
        Result<bool> at = true;
        if (hasScopeBottom) {
            at = cursor->seek(scopeBottom, true);
            if (!at.ok()) return at.status();
            // Past every key that still matches the bottom of the scope, then one back.
            while (cursor->atEntry() && inScope(cursor->key(), tag->tagDef)) {
                at = cursor->next();
                if (!at.ok()) return at.status();
            }
            at = cursor->atEntry() ? cursor->prev() : cursor->last();
        } else {
            at = cursor->last();
        }
        if (!at.ok()) return at.status();
        // Records above the top of the scope are not visible either.
        return settleOrdered(-1, *at);
    }

    Status moveTop() { return moveToEnd(true); }
    Status moveBottom() { return moveToEnd(false); }

    // GO TOP / GO BOTTOM: the first visible record from that end; none: EOF and BOF.
    Status moveToEnd(bool top) {
        Status st = refreshCount();
        if (!st.ok()) return st;
        atBof = false;
        bool none = false;
        if (controlling()) {
            Result<bool> ok = readIndexes([&] { return top ? orderedTop() : orderedBottom(); });
            if (!ok.ok()) return ok.status();
            none = !*ok;
        } else {
            Result<std::uint32_t> r = top ? scanNatural(1, +1) : scanNatural(count, -1);
            if (!r.ok()) return r.status();
            none = *r == 0;
        }
        if (none) {
            setPhantom();
            atBof = true;
        }
        return Status::success();
    }

    Status skipOne(int dir) {
        if (dir > 0 && atEof) return Status::success();
        if (dir < 0 && atEof) {
            Status st = moveBottom();
            if (!st.ok()) return st;
            if (atEof) atBof = true;
            return Status::success();
        }
        if (controlling()) {
            Result<bool> ok = readIndexes([&]() -> Result<bool> {
                Status s = refreshCount();
                if (!s.ok()) return s;
                s = syncCursor();
                if (!s.ok()) return s;
                // Off the current record (its key is not in the tag) the cursor already
                // stands where the next entry is.
                const bool onCurrent = cursor->atEntry() && cursor->recordNumber() == recno;
                Result<bool> moved = true;
                if (onCurrent) moved = dir > 0 ? cursor->next() : cursor->prev();
                else if (dir > 0) moved = cursor->atEntry();
                else moved = cursor->atEntry() ? cursor->prev() : cursor->last();
                if (!moved.ok()) return moved.status();
                return settleOrdered(dir, *moved);
            });
            if (!ok.ok()) return ok.status();
            if (!*ok) {
                if (dir > 0) setPhantom();
                else {
                    atBof = true;
                    Status re = load(recno);
                    if (!re.ok()) return re;
                    cursorSynced = false;
                }
            }
            return Status::success();
        }
        if (dir > 0) {
            Status st = refreshCount();
            if (!st.ok()) return st;
        }
        Result<std::uint32_t> r = scanNatural(static_cast<std::int64_t>(recno) + dir, dir);
        if (!r.ok()) return r.status();
        if (*r == 0) {
            if (dir > 0) setPhantom();
            else atBof = true;
        }
        return Status::success();
    }

    // DELETE and RECALL of the current record.
    Status markDeleted(bool deleted) {
        Status st = ensureWritable();
        if (!st.ok()) return st;
        if (atEof) return Status::success();
        if (!holdsLock(recno))
            return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist nicht gesperrt.").arg(recno).arg(path));
        setRecordDeleted(buffer.data(), deleted);
        dirty = true;
        return flush();
    }

    Status ensureWritable() const {
        if (readOnly) return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist nur zum Lesen geöffnet.").arg(path));
        return Status::success();
    }
    Status ensureExclusive(const QString& what) const {
        Status st = ensureWritable();
        if (!st.ok()) return st;
        if (shared)
            return Status::failure(QStringLiteral("%1 verlangt, dass die Tabelle \"%2\" exklusiv geöffnet ist.").arg(what, path));
        return Status::success();
    }

    // PACK of the memo file: the memos of the remaining records move to a new file, which
    // replaces the old one; then the records get their new block numbers. Until the rename
    // the old file is untouched, so a failure before it leaves the table as it was.
    Status packMemos() {
        if (!memo || header.memoKind() != MemoKind::Fpt) return Status::success();
        std::vector<int> memoFields;
        for (size_t i = 0; i < header.fields.size(); ++i)
            if (header.fields[i].def.type == 'M') memoFields.push_back(static_cast<int>(i));
        const QString memoPath = memo->path();
        const QFileInfo info(memoPath);
        const QString tmpPath = info.absolutePath() + QStringLiteral("/~") + info.fileName();
        Status st = createFptFile(tmpPath, memo->blockSize());
        if (!st.ok()) return st;
        std::vector<std::uint32_t> blocks;
        blocks.reserve(static_cast<size_t>(count) * memoFields.size());
        {
            Result<std::unique_ptr<MemoFile>> fresh = openFptFile(tmpPath, false);
            if (!fresh.ok()) { QFile::remove(tmpPath); return fresh.status(); }
            for (std::uint32_t r = 1; r <= count && st.ok(); ++r) {
                Result<QByteArray> image = readRecord(r);
                if (!image.ok()) { st = image.status(); break; }
                for (int index : memoFields) {
                    const std::uint32_t old = decodeMemoBlock(header.fields[static_cast<size_t>(index)], image->constData());
                    // The block keeps its type: a binary memo stays binary.
                    Result<MemoFile::Block> data = memo->readBlock(old);
                    if (!data.ok()) { st = data.status(); break; }
                    Result<std::uint32_t> block = (*fresh)->writeBlock(0, data->data, data->type);
                    if (!block.ok()) { st = block.status(); break; }
                    blocks.push_back(*block);
                }
            }
            if (st.ok()) st = (*fresh)->fileSync().sync();
        }
        if (!st.ok()) { QFile::remove(tmpPath); return st; }
        memo.reset();
        if (::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(memoPath).constData()) != 0) {
            QFile::remove(tmpPath);
            st = Status::failure(QStringLiteral("Die Memodatei \"%1\" kann nicht ersetzt werden.").arg(memoPath));
        }
        Result<std::unique_ptr<MemoFile>> reopened = openFptFile(memoPath, false);
        if (!reopened.ok()) return reopened.status();
        memo = std::move(reopened).value();
        memoRegistration = fs::OpenFileRegistration(memoPath);  // a new file, a new inode
        if (!st.ok()) return st;
        size_t next = 0;
        for (std::uint32_t r = 1; r <= count; ++r) {
            Result<QByteArray> image = readRecord(r);
            if (!image.ok()) return image.status();
            QByteArray changed = *image;
            for (int index : memoFields) encodeMemoBlock(header.fields[static_cast<size_t>(index)], blocks[next++], changed.data());
            if (changed != *image) {
                st = file->write(recordOffset(r), changed);
                if (!st.ok()) return st;
            }
        }
        return Status::success();
    }

    Status releaseAll() {
        if (!needsLocks()) { lockedRecords.clear(); fileLock = false; return Status::success(); }
        if (fileLock) {
            Status st = unlockRange(fd, lock_scheme::fileLockStart(header.headerLength, header.recordLength),
                                    lock_scheme::fileLockLength(header.headerLength, header.recordLength));
            if (!st.ok()) return st;
            fileLock = false;
        }
        for (std::uint32_t r : lockedRecords) (void)unlockRange(fd, lock_scheme::recordByte(r), 1);
        lockedRecords.clear();
        return Status::success();
    }

    Status doClose() {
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
};

// ---------------------------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
Table::~Table() { (void)d_->doClose(); }
Status Table::close() { return d_->doClose(); }

void Table::setHideDeleted(bool hide) { g_hideDeleted.store(hide); }
bool Table::hideDeleted() { return g_hideDeleted.load(); }

Status Table::create(const QString& windowsPath, const Structure& structure) {
    Result<Structure> fields = normalizeStructure(structure);
    if (!fields.ok()) return fields.status();
    Result<QString> native = fs::nativePath(windowsPath);
    if (!native.ok()) return native.status();
    const QString path = *native;
    if (fs::isHeldOpen(path))
        return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist geöffnet und kann nicht neu angelegt werden.").arg(path));
    DbfHeader header = headerForStructure(*fields);
    // Replacing a table another process has open would pull the file from under it: only
    // with the open-mode byte held exclusively, as an exclusive open would.
    Result<int> fd = fileExists(path) ? io::openFile(path, false) : io::createFile(path);
    if (!fd.ok()) return fd.status();
    Result<bool> alone = tryLockRange(*fd, lock_scheme::kOpenModeByte, 1, LockMode::Exclusive);
    if (!alone.ok() || !*alone) {
        io::closeFile(*fd);
        if (!alone.ok()) return alone.status();
        return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist von einem anderen Benutzer geöffnet und kann nicht neu angelegt werden.").arg(path));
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
    io::closeFile(*fd);
    if (!st.ok()) return st;
    const QString cdx = resolveExisting(companionPath(path, "CDX"));
    if (fileExists(cdx)) QFile::remove(cdx);
    if (header.memoKind() == MemoKind::Fpt) return createFptFile(resolveExisting(companionPath(path, "FPT")));
    return Status::success();
}

Result<std::unique_ptr<Table>> Table::open(const QString& windowsPath, const OpenOptions& options) {
    using R = Result<std::unique_ptr<Table>>;
    Result<QString> native = fs::nativePath(windowsPath);
    if (!native.ok()) return native.status();
    auto d = std::make_unique<Impl>();
    d->path = *native;
    d->shared = options.shared;
    d->readOnly = options.readOnly;
    if (!fileExists(d->path)) return R::failure(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(d->path));

    // An exclusive lock on the open-mode byte needs a descriptor open for writing.
    const bool needWriteFd = !d->readOnly || !d->shared;
    Result<int> fd = io::openFile(d->path, !needWriteFd);
    if (!fd.ok() && d->readOnly) fd = io::openFile(d->path, true);
    if (!fd.ok()) return fd.status();
    d->fd = *fd;
    d->file = std::make_unique<DbfFileIo>(d->fd, d->path, !d->shared);
    std::unique_ptr<Table> table(new Table(std::move(d)));
    Impl& t = *table->d_;

    Result<bool> mode = tryLockRange(t.fd, lock_scheme::kOpenModeByte, 1, t.shared ? LockMode::Shared : LockMode::Exclusive);
    if (!mode.ok()) return mode.status();
    if (!*mode)
        return R::failure(t.shared ? QStringLiteral("Die Tabelle \"%1\" ist von einem anderen Benutzer exklusiv geöffnet.").arg(t.path)
                                   : QStringLiteral("Die Tabelle \"%1\" ist von einem anderen Benutzer geöffnet.").arg(t.path));

    Result<QByteArray> first = io::readAt(t.fd, 0, kTableHeaderSize, t.path);
    if (!first.ok()) return first.status();
    Result<int> headerLength = dbfHeaderLength(first->constData(), static_cast<std::size_t>(first->size()));
    if (!headerLength.ok())
        return R::failure(QStringLiteral("\"%1\": %2").arg(t.path, headerLength.message()));
    Result<QByteArray> bytes = io::readAt(t.fd, 0, *headerLength, t.path);
    if (!bytes.ok()) return bytes.status();
    Result<DbfHeader> header = parseDbfHeader(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!header.ok()) return R::failure(QStringLiteral("\"%1\": %2").arg(t.path, header.message()));
    t.header = *header;
    t.structure = t.header.structure();
    t.dbfRegistration = fs::OpenFileRegistration(t.path);

    // The count under the header lock, so no append is halfway through. While another
    // process holds the file lock the count is taken as it stands (never beyond the file).
    Status st;
    Result<bool> headerFree = t.needsLocks() ? tryLockRange(t.fd, lock_scheme::kHeaderByte, 1, LockMode::Exclusive)
                                             : Result<bool>(true);
    if (!headerFree.ok()) return headerFree.status();
    if (*headerFree) {
        st = t.reconcileCount();
        if (t.needsLocks()) (void)unlockRange(t.fd, lock_scheme::kHeaderByte, 1);
    } else {
        const bool wasShared = t.shared;
        t.shared = true;  // refreshCount() reads the header only for shared opens
        st = t.refreshCount();
        t.shared = wasShared;
        Result<std::uint32_t> inFile = t.recordsInFile();
        if (st.ok() && inFile.ok()) t.count = std::min(t.count, *inFile);
    }
    if (!st.ok()) return st;

    bool hasMemoFields = false;
    for (const FieldDef& f : t.structure) hasMemoFields = hasMemoFields || f.type == 'M';
    if (hasMemoFields) {
        const bool dbt = t.header.memoKind() == MemoKind::Dbt;
        const QString memoPath = resolveExisting(companionPath(t.path, dbt ? "DBT" : "FPT"));
        if (!fileExists(memoPath))
            return R::failure(QStringLiteral("Die Memodatei \"%1\" fehlt.").arg(memoPath));
        Result<std::unique_ptr<MemoFile>> memo = dbt ? openDbtFile(memoPath, t.readOnly) : openFptFile(memoPath, t.readOnly);
        if (!memo.ok()) return memo.status();
        t.memo = std::move(memo).value();
        t.memoRegistration = fs::OpenFileRegistration(memoPath);
    }

    // The production index; rebuilt from the table class's definitions where it is missing
    // or unreadable.
    const QString cdxPath = resolveExisting(companionPath(t.path, "CDX"));
    const bool wantOrders = !options.requiredOrders.empty() && !t.readOnly;
    if (fileExists(cdxPath)) {
        Result<IndexFile*> f = t.openIndexFile(cdxPath, false);
        if (!f.ok()) {
            if (!wantOrders) return R::failure(f.message());
            QFile::remove(cdxPath);
        }
    }
    if (!t.indexFiles.empty()) {
        st = t.loadTags();
        if (!st.ok()) return st;
    }
    if (wantOrders) {
        std::vector<const OrderDefinition*> missing;
        for (const OrderDefinition& def : options.requiredOrders) {
            bool present = false;
            for (const TagRuntime& tag : t.tags)
                if (tag.tagDef.name.compare(def.name.trimmed(), Qt::CaseInsensitive) == 0) present = true;
            if (!present) missing.push_back(&def);
        }
        if (!missing.empty()) {
            for (const OrderDefinition* def : missing) {
                st = table->createOrder(*def);
                if (!st.ok()) return st;
            }
            st = table->setOrder(0);
            if (!st.ok()) return st;
        }
    }
    st = t.moveTop();
    if (!st.ok()) return st;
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

// --- Position -----------------------------------------------------------------------------

Status Table::goTop() {
    Status st = d_->flush();
    if (!st.ok()) return st;
    return d_->moveTop();
}

Status Table::goBottom() {
    Status st = d_->flush();
    if (!st.ok()) return st;
    return d_->moveBottom();
}

Status Table::goTo(std::uint32_t recno) {
    Status st = d_->flush();
    if (!st.ok()) return st;
    d_->atBof = false;
    d_->cursorSynced = false;
    if (recno < 1 || recno > d_->count) {
        st = d_->refreshCount();
        if (!st.ok()) return st;
    }
    if (recno < 1 || recno > d_->count) {
        d_->setPhantom();
        return Status::success();
    }
    return d_->load(recno);
}

Status Table::skip(std::int64_t count) {
    Status st = d_->flush();
    if (!st.ok()) return st;
    if (count == 0) {
        if (d_->atEof) return d_->refreshCount();
        return d_->load(d_->recno);
    }
    d_->atBof = false;
    const int dir = count > 0 ? 1 : -1;
    for (std::int64_t i = 0; i < (count > 0 ? count : -count); ++i) {
        st = d_->skipOne(dir);
        if (!st.ok()) return st;
        if ((dir > 0 && d_->atEof) || (dir < 0 && d_->atBof)) break;
    }
    return Status::success();
}

bool Table::bof() const { return d_->atBof; }
bool Table::eof() const { return d_->atEof; }
std::uint32_t Table::recNo() const { return d_->atEof ? d_->count + 1 : d_->recno; }

Result<std::uint32_t> Table::recCount() {
    Status st = d_->refreshCount();
    if (!st.ok()) return st;
    return d_->count;
}

bool Table::found() const { return d_->found; }

// --- Current record ---------------------------------------------------------------------

bool Table::deleted() const { return !d_->atEof && recordDeleted(d_->buffer.constData()); }

Result<Value> Table::fieldGet(int position) const {
    if (position < 1 || position > fieldCount())
        return Result<Value>::failure(QStringLiteral("Das Feld Nummer %1 gibt es in \"%2\" nicht.").arg(position).arg(d_->path));
    if (d_->atEof) return blankValue(d_->structure[static_cast<size_t>(position - 1)]);
    return d_->valueFromImage(d_->buffer, position - 1, true);
}

Result<Value> Table::fieldGet(const QString& name) const {
    const int pos = fieldPos(name);
    if (pos == 0) return Result<Value>::failure(QStringLiteral("Das Feld \"%1\" gibt es in \"%2\" nicht.").arg(name, d_->path));
    return fieldGet(pos);
}

Status Table::fieldPut(int position, const Value& value) {
    Status st = d_->ensureWritable();
    if (!st.ok()) return st;
    if (position < 1 || position > fieldCount())
        return Status::failure(QStringLiteral("Das Feld Nummer %1 gibt es in \"%2\" nicht.").arg(position).arg(d_->path));
    if (d_->atEof) return Status::failure(QStringLiteral("Die Tabelle \"%1\" steht am Dateiende.").arg(d_->path));
    if (!d_->holdsLock(d_->recno))
        return Status::failure(QStringLiteral("Der Datensatz %1 von \"%2\" ist nicht gesperrt.").arg(d_->recno).arg(d_->path));
    const DbfField& f = d_->header.fields[static_cast<size_t>(position - 1)];
    if (f.def.type == 'M') {
        if (!value.isText() && !value.isNil())
            return Status::failure(QStringLiteral("Datentyp %1 passt nicht zum Memofeld %2.").arg(value.typeLetter(), f.def.name));
        d_->pendingMemos[position - 1] = toWindows1252(value.textValue());
    } else {
        st = encodeField(f, value, d_->buffer.data());
        if (!st.ok()) return st;
    }
    d_->dirty = true;
    return Status::success();
}

Status Table::fieldPut(const QString& name, const Value& value) {
    const int pos = fieldPos(name);
    if (pos == 0) return Status::failure(QStringLiteral("Das Feld \"%1\" gibt es in \"%2\" nicht.").arg(name, d_->path));
    return fieldPut(pos, value);
}

Status Table::append() {
    Impl& t = *d_;
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    st = t.flush();
    if (!st.ok()) return st;
    if (!t.shared) {
        // Alone with the file: the record is written by the flush that writes its values and
        // the header by commit and close. A crash in between loses only what was never
        // committed; the next open reconciles the count with the file length.
        const std::uint32_t r = t.count + 1;
        if (r > lock_scheme::maxRecords(t.header.headerLength, t.header.recordLength))
            return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist voll.").arg(t.path));
        t.count = r;
        t.headerDirty = true;
        t.setCurrent(r, blankRecord(t.header));
        t.atBof = false;
        t.dirty = true;
        t.keysPending = !t.tags.empty();
        return Status::success();
    }
    st = t.lockHeader();
    if (!st.ok()) return st;
    st = t.reconcileCount();
    std::uint32_t r = t.count + 1;
    if (st.ok() && r > lock_scheme::maxRecords(t.header.headerLength, t.header.recordLength))
        st = Status::failure(QStringLiteral("Die Tabelle \"%1\" ist voll.").arg(t.path));
    QByteArray blank = blankRecord(t.header);
    if (st.ok()) {
        QByteArray image = blank;
        image.append('\x1A');
        st = t.file->write(t.recordOffset(r), image);
    }
    if (st.ok()) {
        t.count = r;
        st = t.writeCounters();
    }
    if (st.ok() && t.needsLocks() && !t.fileLock) {
        Result<bool> got = tryLockRange(t.fd, lock_scheme::recordByte(r), 1, LockMode::Exclusive);
        if (got.ok() && *got) t.lockedRecords.insert(r);
        else if (got.ok()) st = Status::failure(QStringLiteral("Der neue Datensatz %1 von \"%2\" ist gesperrt.").arg(r).arg(t.path));
        else st = got.status();
    }
    t.unlockHeader();
    if (!st.ok()) return st;
    t.recno = r;
    t.atEof = false;
    t.atBof = false;
    t.buffer = blank;
    t.original = blank;
    t.pendingMemos.clear();
    t.dirty = false;
    t.keysPending = !t.tags.empty();
    return Status::success();
}

Status Table::deleteRecord() { return d_->markDeleted(true); }
Status Table::recall() { return d_->markDeleted(false); }

Status Table::commit() {
    Impl& t = *d_;
    if (t.readOnly) return Status::success();
    Status st = t.flush();
    if (st.ok() && t.headerDirty) st = t.writeCounters();
    if (!st.ok()) return st;
    // Indexes first, the table last: its sync usually commits the file system's journal (the
    // table grew), which the indexes' data need not wait for, and it flushes for every file
    // that only overwrote what was durable (see FileSync).
    std::vector<FileSync*> files;
    for (IndexFile& f : t.indexFiles) {
        if (st = f.cdx->flush(); !st.ok()) return st;
        files.push_back(&f.cdx->fileSync());
    }
    if (t.memo) files.push_back(&t.memo->fileSync());
    if (st = t.file->flush(); !st.ok()) return st;
    files.push_back(&t.file->fileSync());
    return FileSync::syncTogether(files);
}

Status Table::pack() {
    Impl& t = *d_;
    Status st = t.ensureExclusive(QStringLiteral("PACK"));
    if (!st.ok()) return st;
    st = t.flush();
    if (!st.ok()) return st;
    std::uint32_t out = 0;
    for (std::uint32_t r = 1; r <= t.count; ++r) {
        Result<QByteArray> image = t.readRecord(r);
        if (!image.ok()) return image.status();
        if (recordDeleted(image->constData())) continue;
        ++out;
        if (out != r) {
            st = t.file->write(t.recordOffset(out), *image);
            if (!st.ok()) return st;
        }
    }
    t.count = out;
    st = t.file->write(t.recordOffset(out + 1), QByteArray(1, '\x1A'));
    if (st.ok()) st = t.file->truncate(t.recordOffset(out + 1) + 1);
    if (st.ok()) st = t.writeCounters();
    if (!st.ok()) return st;
    // A memo file that cannot be packed (a damaged block) stays as it is; the records and
    // indexes are packed all the same, and the failure is reported.
    const Status memos = t.packMemos();
    st = reindex();
    if (st.ok()) st = goTop();
    return memos.ok() ? st : memos;
}

Status Table::zap() {
    Impl& t = *d_;
    Status st = t.ensureExclusive(QStringLiteral("ZAP"));
    if (!st.ok()) return st;
    t.dirty = t.keysPending = false;
    t.pendingMemos.clear();
    t.count = 0;
    st = t.file->truncate(t.header.headerLength);
    if (st.ok()) st = t.file->write(t.header.headerLength, QByteArray(1, '\x1A'));
    if (st.ok()) st = t.writeCounters();
    if (st.ok() && t.memo) st = t.memo->clear();
    if (!st.ok()) return st;
    st = reindex();
    if (!st.ok()) return st;
    return goTop();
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
        if (!st.ok()) return st;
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
        if (!st.ok()) return st;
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

// --- Filter --------------------------------------------------------------------------------

Status Table::setFilter(const QString& expression) {
    if (expression.trimmed().isEmpty()) {
        d_->filterExpr = Expression();
        return Status::success();
    }
    MemoryRecord blank = d_->blankContext();
    Result<Expression> e = Expression::compile(expression, blank);
    if (!e.ok()) return e.status();
    if (e->resultType() != ValueType::Logical)
        return Status::failure(QStringLiteral("Der Filter \"%1\" ergibt keinen Wahrheitswert.").arg(expression));
    d_->filterExpr = *e;
    return Status::success();
}

QString Table::filter() const { return d_->filterExpr.isValid() ? d_->filterExpr.text() : QString(); }

// --- Orders ---------------------------------------------------------------------------------

Status Table::createOrder(const OrderDefinition& definition, const QString& indexFile) {
    Impl& t = *d_;
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    st = t.flush();
    if (!st.ok()) return st;
    Result<CdxTagSpec> tagDef = t.specFor(definition);
    if (!tagDef.ok()) return tagDef.status();

    QString cdxPath;
    if (indexFile.trimmed().isEmpty()) {
        cdxPath = resolveExisting(companionPath(t.path, "CDX"));
    } else {
        QString given = indexFile.trimmed();
        if (QFileInfo(given).suffix().isEmpty()) given += QStringLiteral(".CDX");
        if (QFileInfo(given).isRelative() && !given.contains(QLatin1Char('\\')) && !given.contains(QLatin1Char(':')))
            given = QFileInfo(t.path).absolutePath() + QLatin1Char('/') + given;
        Result<QString> native = fs::nativePath(given);
        if (!native.ok()) return native.status();
        cdxPath = *native;
    }
    const bool production = QFileInfo(cdxPath).completeBaseName().compare(QFileInfo(t.path).completeBaseName(),
                                                                         Qt::CaseInsensitive) == 0 &&
                            QFileInfo(cdxPath).absolutePath() == QFileInfo(t.path).absolutePath();
    st = t.lockIndex(true);
    if (!st.ok()) return st;
    Status result = [&]() -> Status {
        Result<IndexFile*> file = t.openIndexFile(cdxPath, true);
        if (!file.ok()) return file.status();
        // A tag of that name in another open index file goes, too.
        for (IndexFile& f : t.indexFiles)
            if (f.cdx.get() != (*file)->cdx.get() && f.cdx->tag(tagDef->name)) {
                Status s = f.cdx->removeTag(tagDef->name);
                if (!s.ok()) return s;
            }
        Result<TagRuntime> tag = t.compileTag(*tagDef, (*file)->cdx.get());
        if (!tag.ok()) return tag.status();
        Status s = t.refreshCount();
        if (!s.ok()) return s;
        s = t.buildTag(tag.value());
        if (!s.ok()) return s;
        return Status::success();
    }();
    Status un = t.unlockIndex(true);
    if (!result.ok()) return result;
    if (!un.ok()) return un;
    if (production && !(t.header.tableFlags & kFlagStructuralIndex)) {
        t.header.tableFlags |= kFlagStructuralIndex;
        const char flags = static_cast<char>(t.header.tableFlags);
        st = t.file->write(28, &flags, 1);
        if (!st.ok()) return st;
    }
    st = t.loadTags();
    if (!st.ok()) return st;
    return setOrder(tagDef->name);
}

Status Table::deleteOrder(const QString& name) {
    Impl& t = *d_;
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    for (const TagRuntime& tag : t.tags)
        if (tag.tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            st = t.lockIndex(true);
            if (!st.ok()) return st;
            Status result = tag.file->removeTag(tag.tagDef.name);
            Status un = t.unlockIndex(true);
            if (!result.ok()) return result;
            if (!un.ok()) return un;
            return t.loadTags();
        }
    return Status::failure(QStringLiteral("Die Sortierung \"%1\" gibt es nicht.").arg(name));
}

Status Table::setOrder(const QString& name) {
    if (name.trimmed().isEmpty()) return setOrder(0);
    for (size_t i = 0; i < d_->tags.size(); ++i)
        if (d_->tags[i].tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return setOrder(static_cast<int>(i) + 1);
    return Status::failure(QStringLiteral("Die Sortierung \"%1\" gibt es für \"%2\" nicht.").arg(name, d_->path));
}

Status Table::setOrder(int number) {
    if (number < 0 || number > static_cast<int>(d_->tags.size()))
        return Status::failure(QStringLiteral("Die Sortierung Nummer %1 gibt es für \"%2\" nicht.").arg(number).arg(d_->path));
    Status st = d_->flush();
    if (!st.ok()) return st;
    d_->order = number;
    d_->cursor.reset();
    d_->cursorSynced = false;
    clearScope();
    return Status::success();
}

int Table::orderNumber() const { return d_->order; }
QString Table::orderName() const { return d_->order > 0 ? d_->tags[static_cast<size_t>(d_->order - 1)].tagDef.name : QString(); }

QStringList Table::orderNames() const {
    QStringList out;
    for (const TagRuntime& tag : d_->tags) out << tag.tagDef.name;
    return out;
}

std::optional<OrderInfo> Table::orderInfo(const QString& name) const {
    const TagRuntime* tag = nullptr;
    if (name.trimmed().isEmpty()) tag = d_->controlling();
    else
        for (const TagRuntime& t : d_->tags)
            if (t.tagDef.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) tag = &t;
    if (!tag) return std::nullopt;
    OrderInfo info;
    info.name = tag->tagDef.name;
    info.keyExpression = tag->tagDef.keyExpression;
    info.forExpression = tag->tagDef.forExpression;
    info.indexFile = tag->file->path();
    info.keyType = static_cast<char>(tag->tagDef.keyType);
    info.keyLength = tag->tagDef.keyLength;
    info.unique = tag->tagDef.unique;
    info.descending = tag->tagDef.descending;
    return info;
}

Status Table::reindex() {
    Impl& t = *d_;
    if (t.tags.empty()) return Status::success();
    Status st = t.ensureWritable();
    if (!st.ok()) return st;
    st = t.flush();
    if (!st.ok()) return st;
    st = t.lockIndex(true);
    if (!st.ok()) return st;
    Status result = t.refreshCount();
    for (TagRuntime& tag : t.tags) {
        if (!result.ok()) break;
        result = t.buildTag(tag);
    }
    Status un = t.unlockIndex(true);
    if (!result.ok()) return result;
    if (!un.ok()) return un;
    return t.loadTags();
}

Status Table::verifyIndexes() {
    Impl& t = *d_;
    Status st = t.flush();
    if (!st.ok()) return st;
    st = t.lockIndex(false);
    if (!st.ok()) return st;
    Status result = t.refreshCount();
    for (IndexFile& f : t.indexFiles) {
        if (!result.ok()) break;
        Result<CdxCheckSummary> summary = checkCdxFile(*f.cdx);
        if (!summary.ok()) result = summary.status();
    }
    for (const TagRuntime& tag : t.tags) {
        if (!result.ok()) break;
        Status failure;
        result = checkCdxTag(*tag.file, tag.tagDef.name, [&](const CdxRecordSink& yield) {
            for (std::uint32_t r = 1; r <= t.count && failure.ok(); ++r) {
                Result<QByteArray> image = t.readRecord(r);
                if (!image.ok()) { failure = image.status(); return; }
                Result<std::optional<QByteArray>> key = t.keyOf(tag, *image, r, false);
                if (!key.ok()) { failure = key.status(); return; }
                yield(r, *key);
            }
        });
        if (result.ok()) result = failure;
    }
    (void)t.unlockIndex(false);
    return result;
}

Result<bool> Table::seek(const Value& key, bool soft) {
    Impl& t = *d_;
    TagRuntime* tag = t.controlling();
    if (!tag) return Result<bool>::failure(QStringLiteral("Für \"%1\" ist keine Sortierung gesetzt.").arg(t.path));
    IndexKeyType type;
    if (!keyTypeOfValue(key.type(), &type) || type != tag->tagDef.keyType)
        return Result<bool>::failure(QStringLiteral("Der Suchbegriff passt nicht zum Schlüssel \"%1\".").arg(tag->tagDef.keyExpression));
    Status st = t.flush();
    if (!st.ok()) return st;
    st = t.refreshCount();
    if (!st.ok()) return st;
    const QByteArray bytes = Impl::keyBytes(tag->tagDef, key, false);
    bool positioned = false;  // on a visible record at or after the key
    Result<bool> result = t.readIndexes([&]() -> Result<bool> {
        positioned = false;
        Status s = t.ensureCursor();
        if (!s.ok()) return s;
        Result<bool> hit = t.cursor->seek(bytes, true);
        if (!hit.ok()) return hit;
        Result<bool> settled = t.settleOrdered(+1, t.cursor->atEntry());
        if (!settled.ok()) return settled;
        if (!*settled) return false;
        positioned = true;
        const QByteArray& at = t.cursor->key();
        // The first visible entry may lie past the sought key.
        const bool match = tag->tagDef.keyType == IndexKeyType::Character
                               ? at.left(bytes.size()) == bytes
                               : at == bytes;
        return match;
    });
    if (!result.ok()) return result;
    t.atBof = false;
    t.found = *result;
    if (!*result && (!soft || !positioned)) t.setPhantom();
    return t.found;
}

Status Table::setScope(const Value& top, const Value& bottom) {
    Impl& t = *d_;
    TagRuntime* tag = t.controlling();
    if (!tag) return Status::failure(QStringLiteral("Für \"%1\" ist keine Sortierung gesetzt.").arg(t.path));
    auto keyOf = [&](const Value& v, QByteArray* out, bool* has) -> Status {
        *has = !v.isNil();
        if (!*has) return Status::success();
        IndexKeyType type;
        if (!keyTypeOfValue(v.type(), &type) || type != tag->tagDef.keyType)
            return Status::failure(QStringLiteral("Der Bereich passt nicht zum Schlüssel \"%1\".").arg(tag->tagDef.keyExpression));
        *out = Impl::keyBytes(tag->tagDef, v, false);
        return Status::success();
    };
    Status st = keyOf(top, &t.scopeTop, &t.hasScopeTop);
    if (st.ok()) st = keyOf(bottom, &t.scopeBottom, &t.hasScopeBottom);
    if (!st.ok()) clearScope();
    return st;
}

void Table::clearScope() {
    d_->hasScopeTop = d_->hasScopeBottom = false;
    d_->scopeTop.clear();
    d_->scopeBottom.clear();
}

// --- Bulk ------------------------------------------------------------------------------------

Status Table::copyTo(const QString& path, std::optional<std::uint32_t> nextCount) {
    Impl& t = *d_;
    Status st = t.flush();
    if (!st.ok()) return st;
    const bool wasEof = t.atEof;
    const std::uint32_t wasRecno = t.recno;
    st = create(path, t.structure);
    if (!st.ok()) return st;
    OpenOptions opts;
    opts.shared = false;
    Result<std::unique_ptr<Table>> target = open(path, opts);
    if (!target.ok()) return target.status();
    Table& out = **target;
    if (!nextCount) st = goTop();
    std::uint32_t copied = 0;
    while (st.ok() && !eof() && (!nextCount || copied < *nextCount)) {
        st = out.append();
        if (!st.ok()) break;
        for (int i = 1; i <= fieldCount() && st.ok(); ++i) {
            Result<Value> v = fieldGet(i);
            if (!v.ok()) { st = v.status(); break; }
            st = out.fieldPut(i, *v);
        }
        if (st.ok() && deleted()) st = out.deleteRecord();
        ++copied;
        if (st.ok()) st = skip(1);
    }
    if (st.ok()) st = out.commit();
    Status closed = out.close();
    if (st.ok()) st = closed;
    Status back = wasEof ? goBottom() : goTo(wasRecno);
    if (wasEof && back.ok()) back = skip(1);
    return st.ok() ? back : st;
}

Status Table::appendFrom(Table& source) {
    if (&source == this)
        return Status::failure(QStringLiteral("Die Tabelle \"%1\" kann nicht an sich selbst angehängt werden.").arg(d_->path));
    Status st = d_->ensureWritable();
    if (!st.ok()) return st;
    st = source.d_->flush();
    if (!st.ok()) return st;
    const bool wasEof = source.eof();
    const std::uint32_t wasRecno = source.d_->recno;
    std::vector<std::pair<int, int>> pairs;  // (our position, source position)
    for (int i = 1; i <= fieldCount(); ++i) {
        const int from = source.fieldPos(fieldName(i));
        if (from > 0) pairs.emplace_back(i, from);
    }
    st = source.goTop();
    while (st.ok() && !source.eof()) {
        st = append();
        for (auto [to, from] : pairs) {
            if (!st.ok()) break;
            Result<Value> v = source.fieldGet(from);
            if (!v.ok()) { st = v.status(); break; }
            st = fieldPut(to, convertForField(*v, d_->structure[static_cast<size_t>(to - 1)]));
        }
        if (st.ok() && source.deleted()) st = deleteRecord();
        if (st.ok()) st = d_->flush();
        if (st.ok() && d_->needsLocks()) st = unlock(d_->recno);
        if (st.ok()) st = source.skip(1);
    }
    Status back = wasEof ? source.goBottom() : source.goTo(wasRecno);
    if (wasEof && back.ok()) back = source.skip(1);
    return st.ok() ? back : st;
}

}  // namespace platform::xbase
