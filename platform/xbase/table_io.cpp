// The current record: reading its fields, changing them, writing it back; append and commit.
#include "platform/xbase/field_fit.h"
#include "platform/xbase/file_sync.h"
#include "platform/xbase/lock_ofd.h"
#include "platform/xbase/lock_scheme.h"
#include "platform/xbase/table_impl.h"

namespace platform::xbase {

namespace {

// A write to a record this handle has not locked: another process may be writing it.
Status recordNotLocked(std::uint32_t recno, const QString& path) {
    return Status::failure(
        QStringLiteral("Der Datensatz %1 von \"%2\" ist nicht gesperrt.").arg(QString::number(recno), path));
}

QString noSuchField(int position, const QString& path) {
    return QStringLiteral("Das Feld Nummer %1 gibt es in \"%2\" nicht.").arg(QString::number(position), path);
}

}  // namespace

Result<Value> Table::Impl::valueFromImage(const QByteArray& image, int index, bool usePending) const {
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
        if (!memo) return Result<Value>::failure(QStringLiteral("Die Memodatei zu \"%1\" fehlt.").arg(path));
        Result<QByteArray> bytes = memo->read(block);
        if (auto failed = bytes.failure()) return *failed;
        return Value::text(fromWindows1252(*bytes));
    }
    return decodeField(f, image.constData());
}

Result<QByteArray> Table::Impl::readRecord(std::uint32_t r) const {
    QByteArray out;
    Status st = readRecordInto(r, out);
    if (auto failed = st.failure()) return *failed;
    return out;
}

// Writes the changed buffer: memos, the record, the index keys.
Status Table::Impl::flush() {
    if (!dirty && !keysPending) return Status::success();
    if (atEof) {
        dirty = keysPending = false;
        return Status::success();
    }
    if (dirty) {
        if (readOnly)
            return Status::failure(QStringLiteral("Die Tabelle \"%1\" ist nur zum Lesen geöffnet.").arg(path));
        if (!holdsLock(recno)) return recordNotLocked(recno, path);
        for (auto& [index, bytes] : pendingMemos) {
            const DbfField& f = header.fields[static_cast<size_t>(index)];
            if (!memo) return Status::failure(QStringLiteral("Die Memodatei zu \"%1\" fehlt.").arg(path));
            Result<std::uint32_t> block = memo->write(decodeMemoBlock(f, original.constData()), bytes, false);
            if (!block.ok()) return block.status();
            encodeMemoBlock(f, *block, buffer.data());
        }
        pendingMemos.clear();
    }
    // A record appended here enters the indexes with the values it is first written with. The
    // entries that change are known before the record is written, so that the writers' journal
    // names the record first: a kill between the two then leaves a trace. A record whose
    // entries change is written under the index lock, so that whoever mends the indexes under
    // it never reads the record half written.
    const bool appended = keysPending;
    Result<std::vector<KeyMove>> moves = keyMoves(recno, appended ? nullptr : &original, buffer, false);
    if (!moves.ok()) return moves.status();
    const bool locked = !moves->empty();
    if (locked) {
        Status st = claimWriterSlot(false);
        if (st.ok()) st = lockIndex(true);
        if (!st.ok()) return st;
        st = noteInFlight(!shared ? CdxFile::kEveryTag : appended ? recno | CdxFile::kAppendedRecord : recno);
        if (!st.ok()) {
            // The journal's failure is what the caller gets; the lock is ours to let go.
            (void)unlockIndex(true);
            return st;
        }
    }
    if (dirty) {
        // The last record of a file we hold alone carries the end-of-file mark with it.
        const bool last = !shared && recno == count;
        Status st = file->write(recordOffset(recno), buffer);
        if (st.ok() && last) st = file->write(recordOffset(recno + 1), "\x1A", 1);
        if (!st.ok()) {
            // The write's failure is what the caller gets; the lock is ours to let go.
            if (locked) (void)unlockIndex(true);
            return st;
        }
        dirty = false;
    }
    keysPending = false;
    original = buffer;
    Status st = applyMoves(recno, *moves, appended, locked);
    // Cleared once the record and its entries are written: an appended record whose slot still
    // names it was never written whole, and the next open discards it (see repairSlots()); a
    // changed one would have every tag searched for stale entries.
    if (st.ok() && shared && (appended || !moves->empty())) st = noteInFlight(0);
    return st;
}

// DELETE and RECALL of the current record.
Status Table::Impl::markDeleted(bool deleted) {
    Status st = ensureWritable();
    if (!st.ok()) return st;
    if (atEof) return Status::success();
    if (!holdsLock(recno)) return recordNotLocked(recno, path);
    setRecordDeleted(buffer.data(), deleted);
    dirty = true;
    return flush();
}

// --- Current record ---------------------------------------------------------------------

bool Table::deleted() const { return !d_->atEof && recordDeleted(d_->buffer.constData()); }

Result<Value> Table::fieldGet(int position) const {
    if (position < 1 || position > fieldCount()) return Result<Value>::failure(noSuchField(position, d_->path));
    if (d_->atEof) return blankValue(d_->structure[static_cast<size_t>(position - 1)]);
    return d_->valueFromImage(d_->buffer, position - 1, true);
}

Result<Value> Table::fieldGet(const QString& name) const {
    const int pos = fieldPos(name);
    if (pos == 0)
        return Result<Value>::failure(QStringLiteral("Das Feld \"%1\" gibt es in \"%2\" nicht.").arg(name, d_->path));
    return fieldGet(pos);
}

PutStatus Table::fieldPut(int position, const Value& value) {
    Status st = d_->ensureWritable();
    if (!st.ok()) return st;
    if (position < 1 || position > fieldCount()) return Status::failure(noSuchField(position, d_->path));
    if (d_->atEof) return Status::failure(QStringLiteral("Die Tabelle \"%1\" steht am Dateiende.").arg(d_->path));
    if (!d_->holdsLock(d_->recno)) return recordNotLocked(d_->recno, d_->path);
    const DbfField& f = d_->header.fields[static_cast<size_t>(position - 1)];
    if (f.def.type == 'M') {
        if (!value.isText() && !value.isNil())
            return Status::failure(
                QStringLiteral("Datentyp %1 passt nicht zum Memofeld %2.").arg(value.typeLetter(), f.def.name));
        // Refused at the put, while the caller can still say so: the memo could not be written.
        if (d_->memo && !value.textValue().isEmpty())
            if (Status sound = d_->memo->headSound(); !sound.ok())
                return Status::failure(
                    QStringLiteral("%1 Das Memofeld %2 wird nicht gespeichert.").arg(sound.message(), f.def.name));
        d_->pendingMemos[position - 1] = toWindows1252(value.textValue());
    } else {
        st = encodeField(f, value, d_->buffer.data());
        if (!st.ok()) return st;
    }
    d_->dirty = true;
    if (f.def.type == 'C' && value.isText() && textExceeds(value.textValue(), f.def.length))
        return PutStatus::cutText(textTooLongMessage(f.def, value.textValue()));
    return Status::success();
}

PutStatus Table::fieldPut(const QString& name, const Value& value) {
    const int pos = fieldPos(name);
    if (pos == 0)
        return Status::failure(QStringLiteral("Das Feld \"%1\" gibt es in \"%2\" nicht.").arg(name, d_->path));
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
        t.setBlankCurrent(r);
        t.atBof = false;
        t.dirty = true;
        t.keysPending = !t.tags.empty();
        return Status::success();
    }
    if (!t.tags.empty()) {
        st = t.claimWriterSlot(false);
        if (!st.ok()) return st;
    }
    st = t.lockHeader();
    if (!st.ok()) return st;
    st = t.reconcileCount();
    std::uint32_t r = t.count + 1;
    if (st.ok() && r > lock_scheme::maxRecords(t.header.headerLength, t.header.recordLength))
        st = Status::failure(QStringLiteral("Die Tabelle \"%1\" ist voll.").arg(t.path));
    // The new record is in no tag until its values are written (see flush()).
    bool noted = false;
    if (st.ok() && !t.tags.empty()) {
        st = t.dropDeadAppendNote(r);
        t.mendsAtAppend = t.mendsNow();
        if (st.ok()) st = t.noteInFlight(r | CdxFile::kAppendedRecord);
        noted = st.ok();
    }
    QByteArray blank = blankRecord(t.header);
    if (st.ok()) {
        QByteArray image = blank;
        image.append('\x1A');
        st = t.file->write(t.recordOffset(r), image);
        // A number named and never written goes out of the slot: the next appender takes it.
        // The write's failure is what the caller gets.
        if (!st.ok() && noted) (void)t.noteInFlight(0);
    }
    if (st.ok()) {
        t.count = r;
        st = t.writeCounters();
    }
    if (st.ok() && t.needsLocks() && !t.fileLock) {
        Result<bool> got = tryLockRange(t.fd, lock_scheme::recordByte(r), 1, LockMode::Exclusive);
        if (got.ok() && *got)
            t.lockedRecords.insert(r);
        else if (got.ok())
            st = Status::failure(
                ErrorKind::HeldElsewhere,
                QStringLiteral("Der neue Datensatz %1 von \"%2\" ist gesperrt.").arg(QString::number(r), t.path));
        else
            st = got.status();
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
    st = FileSync::syncTogether(files);
    // Alone with the table, the indexes are in step with it again.
    if (st.ok() && !t.shared) st = t.noteInFlight(0);
    return st;
}

}  // namespace platform::xbase
