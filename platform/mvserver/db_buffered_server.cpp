#include "platform/mvserver/db_buffered_server.h"
#include "platform/xbase/functions.h"

#include "platform/fs/path_map.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/field_fit.h"
#include "platform/xbase/field_text.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <vector>

using platform::Status;
using platform::mvserver::ServerObserver;
using platform::xbase::Table;
using platform::xbase::Value;

namespace mvs = platform::mvserver;

struct dbBufferedServer::State {
    std::unique_ptr<Table> table;
    mutable Status status;
    std::vector<std::optional<Value>> edits;  // per field, 0-based
    // Per edited field: the stored value as this object had read it when the field was first
    // edited, so that a write can tell a change another work area made since.
    std::vector<std::optional<Value>> readBefore;
    std::vector<FieldConflict> conflicts;  // of the last write that stopped for them
    bool refusedPut = false;               // a put into this buffer was refused
    // The values read from the current record since it was positioned (a memo is read from its
    // file each time, so only this remembers what a form was shown).
    std::vector<std::optional<Value>> seen;
    std::uint32_t seenRecno = 0;
    bool pendingAppend = false;
    std::uint32_t recnoBeforeAppend = 0;
    bool eofBeforeAppend = false;
    std::vector<ServerObserver*> observers;
    int suspended = 0;

    bool anyEdit() const {
        return std::any_of(edits.begin(), edits.end(), [](const std::optional<Value>& v) { return v.has_value(); });
    }
    void dropBuffer() {
        const size_t fields = table ? static_cast<size_t>(table->fieldCount()) : 0;
        edits.assign(fields, std::nullopt);
        readBefore.assign(fields, std::nullopt);
        conflicts.clear();
        refusedPut = false;
        pendingAppend = false;
        forgetSeen();
    }
    void forgetSeen() {
        seen.assign(table ? static_cast<size_t>(table->fieldCount()) : 0, std::nullopt);
        seenRecno = 0;
    }
};

namespace {

const char* kNotOpen = "Die Tabelle ist nicht geöffnet.";

bool typeFits(char fieldType, const Value& value) {
    switch (fieldType) {
    case 'C':
    case 'M': return value.isText();
    case 'N':
    case 'F': return value.isNumber();
    case 'D': return value.isDate();
    case 'L': return value.isLogical();
    default: return false;
    }
}

platform::xbase::FieldInfo fieldInfoOf(const platform::xbase::FieldDef& f) {
    return {f.name, QChar::fromLatin1(f.type), f.length, f.decimals};
}

// Whether two values of a field store the same: a text's trailing blanks are the field's padding.
bool sameStored(const Value& a, const Value& b) {
    if (a.isText() && b.isText()) {
        QString x = a.textValue(), y = b.textValue();
        x = platform::xbase::Trim(x);
        y = platform::xbase::Trim(y);
        return x == y;
    }
    return a == b;
}

}  // namespace

dbBufferedServer::dbBufferedServer() : d_(std::make_unique<State>()) {}

dbBufferedServer::~dbBufferedServer() {
    // A destructor cannot report: code that needs the close's outcome calls Close() first. Like
    // the close, it writes nothing of the buffer.
    if (d_->table) (void)Close();
}

bool dbBufferedServer::OpenTable(const QString& file, const platform::xbase::OpenOptions& options) {
    QString path = file.trimmed();
    const QString name = path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    if (!name.contains(QLatin1Char('.'))) path += QStringLiteral(".DBF");
    platform::Result<std::unique_ptr<Table>> opened = Table::open(path, options);
    if (!opened.ok()) return fail(opened.status());
    d_->table = std::move(opened).value();
    d_->dropBuffer();
    clearError();
    return true;
}

Table* dbBufferedServer::table() const { return d_->table.get(); }

bool dbBufferedServer::fail(const Status& status) const {
    d_->status = status.ok() ? Status::failure(QStringLiteral("Unbekannter Fehler.")) : status;
    return false;
}

bool dbBufferedServer::fail(const QString& message) const { return fail(Status::failure(message)); }

bool dbBufferedServer::failHeldElsewhere(const QString& message) const {
    return fail(Status::failure(platform::ErrorKind::HeldElsewhere, message));
}

void dbBufferedServer::clearError() const { d_->status = Status(); }

bool dbBufferedServer::Used() const { return d_->table != nullptr; }
QString dbBufferedServer::ErrorText() const { return d_->status.message(); }
const Status& dbBufferedServer::LastStatus() const { return d_->status; }

// --- Structure -----------------------------------------------------------------------------

int dbBufferedServer::FCount() const { return table() ? table()->fieldCount() : 0; }
QString dbBufferedServer::FieldName(int position) const { return table() ? table()->fieldName(position) : QString(); }
int dbBufferedServer::FieldPos(const QString& name) const { return table() ? table()->fieldPos(name.trimmed()) : 0; }
platform::xbase::Structure dbBufferedServer::DbStruct() const {
    return table() ? table()->structure() : platform::xbase::Structure();
}
QString dbBufferedServer::FullPath() const { return table() ? platform::fs::windowsPath(table()->path()) : QString(); }

// --- The buffer ----------------------------------------------------------------------------

Status dbBufferedServer::writeBuffer(bool save) {
    Table* t = table();
    if (!t) return Status::failure(QString::fromUtf8(kNotOpen));
    State& s = *d_;
    if (!s.pendingAppend && !s.anyEdit()) {
        s.refusedPut = false;  // nothing of it is held
        return Status();
    }
    // After a refused put the buffer is not what its caller meant to store: only the caller's
    // own save writes it, once it has looked; anything else drops it, a pending append included.
    if (s.refusedPut && !save) {
        s.dropBuffer();
        return Status();
    }
    s.conflicts.clear();
    std::uint32_t autoLocked = 0;
    Status st;
    if (s.pendingAppend) {
        st = t->append();  // the new record comes locked
        if (!st.ok()) return st;
        autoLocked = t->recNo();
    } else {
        if (t->eof()) return Status::failure(QStringLiteral("Es ist kein Datensatz aktuell."));
        const std::uint32_t rec = t->recNo();
        if (t->shared() && !t->fileLocked() && !t->recordLocked(rec)) {
            platform::Result<bool> got = t->lockRecord(rec);
            if (!got.ok()) return got.status();
            if (!*got)
                return Status::failure(
                    platform::ErrorKind::HeldElsewhere,
                    QStringLiteral("Der Datensatz %1 ist von einem anderen Benutzer gesperrt.").arg(rec));
            autoLocked = rec;
        } else if (!t->recordLocked(rec)) {
            // Under the file lock alone the record was last read whenever the pointer came here.
            st = t->goTo(rec);
            if (!st.ok()) return st;
        }
        // The record is read afresh under the lock: a field another work area changed since this
        // object read it is not overwritten unasked. Where only one side changed a field, that
        // side's value stands.
        for (size_t i = 0; i < s.edits.size(); ++i) {
            if (!s.edits[i] || !s.readBefore[i]) continue;
            platform::Result<Value> stored = t->fieldGet(static_cast<int>(i) + 1);
            if (!stored.ok()) {
                st = stored.status();
                break;
            }
            if (sameStored(*stored, *s.readBefore[i]) || sameStored(*stored, *s.edits[i])) continue;
            if (sameStored(*s.edits[i], *s.readBefore[i])) {
                s.edits[i].reset();  // unchanged here: the other's value stays
                s.readBefore[i].reset();
                continue;
            }
            s.conflicts.push_back({t->fieldName(static_cast<int>(i) + 1), *stored, *s.edits[i]});
        }
        // While deleted records are hidden, a record that is current and deleted was deleted since
        // it was read, here or at another work area: the edits are not written into a row nobody
        // finds any more; the buffer stays for its owner to drop.
        if (st.ok() && Table::hideDeleted() && t->deleted()) {
            s.conflicts.clear();  // nothing of it is left to resolve
            st = Status::failure(QStringLiteral("Der Datensatz %1 wurde inzwischen gelöscht; die Änderungen wurden "
                                                "nicht gespeichert.")
                                     .arg(rec));
        }
        if (st.ok() && !s.conflicts.empty()) {
            QStringList named;
            for (const FieldConflict& c : s.conflicts) named << c.field;
            st = Status::failure(
                QStringLiteral("Der Datensatz %1 wurde inzwischen an einem anderen Arbeitsplatz geändert (%2).")
                    .arg(QString::number(rec), named.join(QStringLiteral(", "))));
        }
        if (!st.ok()) {
            if (autoLocked) (void)t->unlock(autoLocked);  // nothing was put: the record stays as stored
            return st;
        }
    }
    for (size_t i = 0; i < s.edits.size() && st.ok(); ++i)
        if (s.edits[i]) st = t->fieldPut(static_cast<int>(i) + 1, *s.edits[i]);
    if (st.ok()) {
        s.dropBuffer();
        if (autoLocked) st = t->unlock(autoLocked);  // writes the record first
    } else if (s.pendingAppend) {
        // The blank record is already in the file: it must not stay as a half row.
        // The write's failure is what the caller gets; what of the clean-up fails leaves a blank row at worst.
        (void)t->goTo(autoLocked);
        (void)t->deleteRecord();
        (void)t->unlock(autoLocked);
    } else if (autoLocked) {
        // Leave the stored record as it was: re-read it and let go of the lock.
        // The write's failure is what the caller gets; the re-read and the unlock only tidy up after it.
        (void)t->goTo(autoLocked);
        (void)t->unlock(autoLocked);
    }
    return st;
}

Value dbBufferedServer::FieldGet(const FieldRef& field) const {
    Table* t = table();
    if (!t) {
        fail(QString::fromUtf8(kNotOpen));
        return {};
    }
    const int pos = field.position > 0 ? field.position : t->fieldPos(field.name.trimmed());
    if (pos < 1 || pos > t->fieldCount()) {
        fail(QStringLiteral("Das Feld %1 gibt es nicht.")
                 .arg(field.position > 0 ? QString::number(field.position) : field.name));
        return {};
    }
    const std::optional<Value>& edit = d_->edits[static_cast<size_t>(pos - 1)];
    if (edit) return *edit;
    if (d_->pendingAppend)
        return platform::xbase::blankFieldValue(fieldInfoOf(t->structure()[static_cast<size_t>(pos - 1)]));
    platform::Result<Value> v = t->fieldGet(pos);
    if (!v.ok()) {
        fail(v.status());
        return {};
    }
    if (!t->eof()) {
        if (d_->seenRecno != t->recNo()) {
            d_->forgetSeen();
            d_->seenRecno = t->recNo();
        }
        if (!d_->seen[static_cast<size_t>(pos - 1)]) d_->seen[static_cast<size_t>(pos - 1)] = *v;
    }
    return *v;
}

bool dbBufferedServer::FieldPut(const FieldRef& field, const Value& value) {
    // Each put answers for itself: a client reads whether this one failed, not an earlier one.
    clearError();
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    if (!putValue(field, value)) {
        if (!t->readOnly()) d_->refusedPut = true;
        return false;
    }
    return true;
}

bool dbBufferedServer::putValue(const FieldRef& field, const Value& value) {
    Table* t = table();
    if (t->readOnly()) return fail(QStringLiteral("Die Tabelle \"%1\" ist schreibgeschützt geöffnet.").arg(FullPath()));
    const int pos = field.position > 0 ? field.position : t->fieldPos(field.name.trimmed());
    if (pos < 1 || pos > t->fieldCount())
        return fail(QStringLiteral("Das Feld %1 gibt es nicht.")
                        .arg(field.position > 0 ? QString::number(field.position) : field.name));
    if (!d_->pendingAppend && t->eof()) return fail(QStringLiteral("Es ist kein Datensatz aktuell."));
    const platform::xbase::FieldDef& def = t->structure()[static_cast<size_t>(pos - 1)];
    if (!typeFits(def.type, value)) {
        // A text that is no number or date of the field says why, as it would typed.
        if (value.isText())
            if (const auto read = platform::xbase::fieldValueOfText(def, value.textValue()); !read)
                return fail(read.status());
        return fail(QStringLiteral("Der Wert vom Typ %1 passt nicht in das Feld %2 vom Typ %3.")
                        .arg(value.typeLetter(), def.name, QString(QLatin1Char(def.type))));
    }
    // Refused here, before anything is stored: a buffer only ever holds values the write takes whole.
    if (Status fits = platform::xbase::valueFits(def, value); !fits.ok()) return fail(fits);
    const size_t at = static_cast<size_t>(pos - 1);
    if (!d_->pendingAppend && !d_->readBefore[at]) {
        if (d_->seenRecno == t->recNo() && d_->seen[at]) {
            d_->readBefore[at] = *d_->seen[at];
        } else {
            platform::Result<Value> stored = t->fieldGet(pos);
            if (!stored.ok()) return fail(stored.status());
            d_->readBefore[at] = *stored;
        }
    }
    d_->edits[at] = value;
    Notify(mvs::NOTIFYFIELDCHANGE);
    return true;
}

bool dbBufferedServer::Changed() const { return d_->pendingAppend || d_->anyEdit(); }

bool dbBufferedServer::PutRefused() const { return d_->refusedPut; }

std::vector<FieldConflict> dbBufferedServer::Conflicts() const { return d_->conflicts; }

bool dbBufferedServer::ResolveConflict(const QString& field, bool keepOwn) {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    auto c = std::find_if(d_->conflicts.begin(), d_->conflicts.end(), [&](const FieldConflict& f) {
        return f.field.compare(field.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (c == d_->conflicts.end())
        return fail(QStringLiteral("Das Feld %1 wurde nicht an einem anderen Arbeitsplatz geändert.").arg(field));
    const size_t at = static_cast<size_t>(t->fieldPos(c->field) - 1);
    if (keepOwn) {
        d_->readBefore[at] = c->stored;  // asked and answered: the next save writes over this value
    } else {
        d_->edits[at].reset();
        d_->readBefore[at].reset();
    }
    d_->conflicts.erase(c);
    return true;
}

bool dbBufferedServer::SaveRecord() {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    Status st = writeBuffer(true);
    if (st.ok()) st = t->commit();
    if (st.ok() && !t->eof() && t->recordLocked(t->recNo())) st = t->unlock(t->recNo());
    return st.ok() || fail(st);
}

bool dbBufferedServer::Refresh() {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    Status st;
    if (d_->pendingAppend) {
        const std::uint32_t back = d_->recnoBeforeAppend;
        const bool wasEof = d_->eofBeforeAppend;
        d_->dropBuffer();
        st = wasEof ? t->goTo(0) : t->goTo(back);
    } else {
        d_->dropBuffer();
        if (!t->eof()) st = t->goTo(t->recNo());  // reads the record again
    }
    if (!st.ok()) return fail(st);
    Notify(mvs::NOTIFYRECORDCHANGE);
    return true;
}

bool dbBufferedServer::EmptyRecord() {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    for (int i = 1; i <= t->fieldCount(); ++i)
        if (!FieldPut(i, platform::xbase::blankFieldValue(fieldInfoOf(t->structure()[static_cast<size_t>(i - 1)]))))
            return false;
    return true;
}

// --- Position ------------------------------------------------------------------------------

bool dbBufferedServer::GoTop() {
    Status st = writeBuffer();
    if (st.ok()) st = table()->goTop();
    if (!st.ok()) return fail(st);
    d_->forgetSeen();
    Notify(mvs::NOTIFYGOTOP);
    return true;
}

bool dbBufferedServer::GoBottom() {
    Status st = writeBuffer();
    if (st.ok()) st = table()->goBottom();
    if (!st.ok()) return fail(st);
    d_->forgetSeen();
    Notify(mvs::NOTIFYGOBOTTOM);
    return true;
}

bool dbBufferedServer::GoTo(std::uint32_t recno) {
    Status st = writeBuffer();
    if (st.ok()) st = table()->goTo(recno);
    if (!st.ok()) return fail(st);
    d_->forgetSeen();
    Notify(mvs::NOTIFYRECORDCHANGE);
    return true;
}

bool dbBufferedServer::Skip(std::int64_t count) {
    Status st = writeBuffer();
    if (st.ok()) st = table()->skip(count);
    if (!st.ok()) return fail(st);
    d_->forgetSeen();
    Notify(mvs::NOTIFYRECORDCHANGE);
    return true;
}

std::uint32_t dbBufferedServer::RecNo() const {
    Table* t = table();
    if (!t) return 0;
    if (d_->pendingAppend) return RecCount() + 1;
    return t->recNo();
}

bool dbBufferedServer::EoF() const {
    Table* t = table();
    if (!t) return true;
    return !d_->pendingAppend && t->eof();
}

bool dbBufferedServer::BoF() const {
    Table* t = table();
    if (!t) return true;
    return !d_->pendingAppend && t->bof();
}

std::uint32_t dbBufferedServer::RecCount() const {
    Table* t = table();
    if (!t) return 0;
    platform::Result<std::uint32_t> n = t->recCount();
    if (!n.ok()) {
        fail(n.status());
        return 0;
    }
    return *n;
}

bool dbBufferedServer::Deleted() const {
    Table* t = table();
    return t && !d_->pendingAppend && t->deleted();
}

// --- Orders and seeks ----------------------------------------------------------------------

bool dbBufferedServer::SetOrder(const QString& name) {
    Status st = writeBuffer();
    if (st.ok()) {
        const QString wanted = name.trimmed();
        if (!wanted.isEmpty() && !table()->orderNames().contains(wanted, Qt::CaseInsensitive))
            return fail(QStringLiteral("Die Tabelle \"%1\" hat keine Sortierung %2.").arg(FullPath(), wanted));
        st = table()->setOrder(wanted);
    }
    return st.ok() || fail(st);
}

bool dbBufferedServer::SetOrder(int number) {
    Status st = writeBuffer();
    if (st.ok()) st = table()->setOrder(number);
    return st.ok() || fail(st);
}

QString dbBufferedServer::OrderName() const { return table() ? table()->orderName() : QString(); }

std::optional<platform::xbase::OrderInfo> dbBufferedServer::OrderInfo() const {
    return table() ? table()->orderInfo() : std::nullopt;
}

bool dbBufferedServer::Seek(const Value& key, bool soft) {
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    platform::Result<bool> found = table()->seek(key, soft);
    d_->forgetSeen();
    if (!found.ok()) return fail(found.status());
    Notify(mvs::NOTIFYRECORDCHANGE);
    return *found;
}

bool dbBufferedServer::Found() const { return table() && table()->found(); }

bool dbBufferedServer::SetFilter(const QString& expression) {
    Status st = writeBuffer();
    if (st.ok()) st = table()->setFilter(expression);
    return st.ok() || fail(st);
}

bool dbBufferedServer::SetScope(const Value& top, const Value& bottom) {
    Status st = writeBuffer();
    if (st.ok()) st = table()->setScope(top, bottom);
    return st.ok() || fail(st);
}

void dbBufferedServer::ClearScope() {
    if (table()) table()->clearScope();
}

// --- Changes -------------------------------------------------------------------------------

bool dbBufferedServer::Append() {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    if (t->readOnly()) return fail(QStringLiteral("Die Tabelle \"%1\" ist schreibgeschützt geöffnet.").arg(FullPath()));
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    d_->recnoBeforeAppend = t->recNo();
    d_->eofBeforeAppend = t->eof();
    d_->dropBuffer();
    d_->pendingAppend = true;
    Notify(mvs::NOTIFYAPPEND);
    return true;
}

bool dbBufferedServer::Delete() {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    if (d_->pendingAppend) {  // the record was never written: nothing to mark
        const bool wasEof = d_->eofBeforeAppend;
        const std::uint32_t back = d_->recnoBeforeAppend;
        d_->dropBuffer();
        Status st = wasEof ? t->goTo(0) : t->goTo(back);
        if (!st.ok()) return fail(st);
        Notify(mvs::NOTIFYDELETE);
        return true;
    }
    Status st = writeBuffer();
    if (!st.ok()) return fail(st);
    if (t->eof()) return fail(QStringLiteral("Es ist kein Datensatz aktuell."));
    const std::uint32_t rec = t->recNo();
    std::uint32_t autoLocked = 0;
    if (t->shared() && !t->fileLocked() && !t->recordLocked(rec)) {
        platform::Result<bool> got = t->lockRecord(rec);
        if (!got.ok()) return fail(got.status());
        if (!*got)
            return failHeldElsewhere(
                QStringLiteral("Der Datensatz %1 ist von einem anderen Benutzer gesperrt.").arg(rec));
        autoLocked = rec;
    }
    st = t->deleteRecord();
    if (st.ok() && autoLocked) st = t->commit();
    if (autoLocked) {
        Status un = t->unlock(autoLocked);
        if (st.ok()) st = un;
    }
    if (!st.ok()) return fail(st);
    Notify(mvs::NOTIFYDELETE);
    return true;
}

bool dbBufferedServer::Recall() {
    Status st = writeBuffer();
    if (st.ok()) st = table()->recall();
    return st.ok() || fail(st);
}

bool dbBufferedServer::Commit() {
    Status st = writeBuffer(true);
    if (st.ok()) st = table()->commit();
    return st.ok() || fail(st);
}

bool dbBufferedServer::Pack() {
    Status st = writeBuffer();
    if (st.ok()) st = table()->pack();
    return st.ok() || fail(st);
}

bool dbBufferedServer::Zap() {
    Status st = writeBuffer();
    if (st.ok()) st = table()->zap();
    return st.ok() || fail(st);
}

// --- Locks ---------------------------------------------------------------------------------

bool dbBufferedServer::RLock(std::uint32_t recno) {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    if (d_->pendingAppend || (recno == 0 && t->eof())) {
        Status st = writeBuffer();
        if (!st.ok()) return fail(st);
        if (t->eof()) return fail(QStringLiteral("Es ist kein Datensatz aktuell."));
    }
    // The lock re-reads the stored record; the edits of the buffer stay and go over it.
    platform::Result<bool> got = t->lockRecord(recno);
    if (!got.ok()) return fail(got.status());
    if (!*got)
        return failHeldElsewhere(QStringLiteral("Der Datensatz %1 ist von einem anderen Benutzer gesperrt.")
                                     .arg(recno ? recno : t->recNo()));
    d_->forgetSeen();  // what is read from now on was read under the lock
    return true;
}

bool dbBufferedServer::FLock() {
    Table* t = table();
    if (!t) return fail(QString::fromUtf8(kNotOpen));
    // A lock is no save: the edits of the buffer stay and go over the record the lock re-reads,
    // as with the record lock, so that a caller can look at the table under the lock before it
    // decides whether they are written. A pending append is written first, as a record lock
    // writes it.
    if (d_->pendingAppend) {
        Status st = writeBuffer();
        if (!st.ok()) return fail(st);
    }
    platform::Result<bool> got = t->lockFile();
    if (!got.ok()) return fail(got.status());
    if (!*got)
        return failHeldElsewhere(
            QStringLiteral("Die Tabelle \"%1\" ist von einem anderen Benutzer gesperrt.").arg(FullPath()));
    d_->forgetSeen();  // what is read from now on was read under the lock
    return true;
}

bool dbBufferedServer::Unlock(std::uint32_t recno) {
    // A buffer that waits for the user's answer about another's change is kept, not written.
    Status st = d_->conflicts.empty() ? writeBuffer() : Status();
    if (st.ok()) st = recno == 0 ? table()->unlockAll() : table()->unlock(recno);
    return st.ok() || fail(st);
}

bool dbBufferedServer::Close() {
    if (!d_->table) return true;
    Notify(mvs::NOTIFYCLOSE);
    // Nobody meant what is still in the buffer: its owner saved, asked or dropped it before the
    // close, and what is left (a pending append included) goes with the work area.
    d_->dropBuffer();
    Status st = d_->table->close();
    d_->table.reset();
    d_->dropBuffer();
    return st.ok() || fail(st);
}

platform::Result<platform::xbase::TableHold> dbBufferedServer::CloseKeepingHold() {
    if (!d_->table) {
        fail(QStringLiteral("Die Tabelle ist nicht geöffnet."));
        return Status::failure(QStringLiteral("Die Tabelle ist nicht geöffnet."));
    }
    platform::Result<platform::xbase::TableHold> hold = platform::xbase::TableHold::handOver(*d_->table);
    if (!hold.ok()) {
        fail(hold.status());
        return hold;
    }
    if (!Close()) return Status::failure(ErrorText());
    return hold;
}

// --- Notification --------------------------------------------------------------------------

void dbBufferedServer::AttachObserver(ServerObserver* observer) {
    if (observer && std::find(d_->observers.begin(), d_->observers.end(), observer) == d_->observers.end())
        d_->observers.push_back(observer);
}

void dbBufferedServer::DetachObserver(ServerObserver* observer) {
    d_->observers.erase(std::remove(d_->observers.begin(), d_->observers.end(), observer), d_->observers.end());
}

void dbBufferedServer::SuspendNotification() { ++d_->suspended; }
void dbBufferedServer::ResetNotification() {
    if (d_->suspended > 0) --d_->suspended;
}
bool dbBufferedServer::NotificationSuspended() const { return d_->suspended > 0; }

void dbBufferedServer::Notify(int code) {
    Table* t = table();
    if (code == mvs::NOTIFYFILECHANGE && t && !d_->pendingAppend) {
        d_->dropBuffer();
        if (!t->eof()) {
            Status st = t->goTo(t->recNo());
            if (!st.ok()) fail(st);
        }
    }
    if (d_->suspended > 0) return;
    const std::vector<ServerObserver*> observers = d_->observers;  // one may detach itself
    for (ServerObserver* o : observers)
        if (std::find(d_->observers.begin(), d_->observers.end(), o) != d_->observers.end()) o->Notify(code);
}
