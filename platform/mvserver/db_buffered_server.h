// The buffered table server: one open table of the engine with an edit buffer for the current
// record and notification of bound observers.
//
// Buffer. FieldPut() changes only the buffer of the current record (Changed() is then true);
// FieldGet() answers the buffered value where there is one, else the stored one. Append() adds
// a pending blank record that exists only in the buffer until it is written. The buffer is
// written by SaveRecord() and Commit(), and before the pointer moves (GoTop, Skip, Seek, ...);
// Close() and the destructor never write it: what the owner did not save or drop goes unwritten
// (a pending append included), so a window asks its save question before its table closes.
// Writing a record of a shared table needs its lock: when the caller holds neither the record
// lock nor the file lock, the write takes the record lock itself (which re-reads the record, so
// only the fields changed here overwrite what another process stored) and releases it again.
// A write that cannot get the lock fails, the buffer stays, and the move does not happen.
// SaveRecord() also releases the record lock the caller took; Commit() keeps the caller's locks.
// Taking a lock (RLock(), FLock()) writes nothing but a pending append: the edits stay in the
// buffer over the record the lock re-reads, until a save writes them or the caller drops them.
// Refresh() drops the buffer (a pending appended record included) and reads the record again.
//
// A buffer that holds a refused put is written only by SaveRecord() or Commit(), the caller's
// own save after it has looked at the refusal: a move or an unlock drops it (a pending append
// included) instead of writing it.
//
// While deleted records are hidden (the program's setting), a write that finds its record deleted
// since it was read (here or at another work area) fails, telling so, and the buffer stays.
//
// Other work areas. Each edited field remembers the value this object had read before the
// edit. Under the lock a write compares it with the record as stored now: a field changed only
// there keeps that value, a field changed only here is written, and a field changed on both
// sides to different values stops the write (nothing is written, the buffer stays) until the
// caller has resolved it (Conflicts(), ResolveConflict()).
//
// Notification. Observers hear every move and change as a NotifyCode; between
// SuspendNotification() and ResetNotification() (they nest) they hear nothing. Notify(10)
// re-reads the current record (another process or table object changed it; unsaved edits of
// this object are dropped) and then tells the observers.
//
// Errors. Operations answer a logical (or the value the table answers); a failure keeps its
// German text in ErrorText() until the next failure, and each FieldPut() starts with a clear
// one. A table that could not be opened gives an object with Used() false whose ErrorText()
// tells why; every operation on it fails quietly.
#pragma once

#include "platform/base/result.h"
#include "platform/mvserver/server_observer.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_hold.h"
#include "platform/xbase/value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A field by 1-based position or by name (case-insensitive).
struct FieldRef {
    FieldRef(int position) : position(position) {}                 // NOLINT: implicit by design
    FieldRef(const QString& name) : name(name) {}                  // NOLINT
    FieldRef(const char* name) : name(QString::fromUtf8(name)) {}  // NOLINT
    int position = 0;
    QString name;
};

// A field that another work area changed since this object read it, while it was edited here.
struct FieldConflict {
    QString field;
    platform::xbase::Value stored;  // what is stored now
    platform::xbase::Value own;     // what this object's buffer holds
};

class dbBufferedServer {
public:
    virtual ~dbBufferedServer();  // closes; the buffer is not written
    dbBufferedServer(const dbBufferedServer&) = delete;
    dbBufferedServer& operator=(const dbBufferedServer&) = delete;

    bool Used() const;
    // The German text of the last failure; empty when nothing failed.
    QString ErrorText() const;
    const platform::Status& LastStatus() const;

    // --- Structure ------------------------------------------------------------------------
    int FCount() const;
    QString FieldName(int position) const;    // empty when out of range
    int FieldPos(const QString& name) const;  // 0 when missing
    platform::xbase::Structure DbStruct() const;
    // The table file in its Windows form.
    QString FullPath() const;

    // --- The buffered record --------------------------------------------------------------
    // Nil for a field that does not exist (and ErrorText() tells so).
    platform::xbase::Value FieldGet(const FieldRef& field) const;
    // Refuses a value of the wrong type for the field (texts for C and M, numbers for N and F,
    // dates for D, logicals for L), a value the field cannot hold whole (a text longer than a C
    // field, a number STR() cannot show in its width; see valueFits()), a missing field, a
    // read-only table and the phantom record. A refused value leaves the buffer as it was.
    bool FieldPut(const FieldRef& field, const platform::xbase::Value& value);
    bool Changed() const;
    // A put into this buffer was refused since it was last written or dropped.
    bool PutRefused() const;
    bool SaveRecord();
    // The fields that stopped the last write: changed here and, differently, at another work
    // area since this object read them. The buffer keeps its edits; the caller asks the user and
    // resolves each field, keeping its own value (the next save writes it) or the stored one.
    std::vector<FieldConflict> Conflicts() const;
    bool ResolveConflict(const QString& field, bool keepOwn);
    bool Refresh();
    // Puts the blank value into every field of the buffer.
    bool EmptyRecord();

    // --- Position -------------------------------------------------------------------------
    bool GoTop();
    bool GoBottom();
    bool GoTo(std::uint32_t recno);
    bool Skip(std::int64_t count = 1);
    // While an append is pending: the number the record will probably get (RecCount() + 1).
    std::uint32_t RecNo() const;
    bool EoF() const;
    bool BoF() const;
    std::uint32_t RecCount() const;
    bool Deleted() const;

    // --- Orders and seeks -----------------------------------------------------------------
    bool SetOrder(const QString& name);  // false when the tag does not exist
    bool SetOrder(int number);           // 0: natural order
    QString OrderName() const;
    std::optional<platform::xbase::OrderInfo> OrderInfo() const;
    // xBase rule: a shorter text matches the first key that begins with it. Not found: the
    // pointer stands at the end of the table (with `soft`, on the following key).
    bool Seek(const platform::xbase::Value& key, bool soft = false);
    bool Found() const;
    bool SetFilter(const QString& expression);
    bool SetScope(const platform::xbase::Value& top, const platform::xbase::Value& bottom);
    void ClearScope();

    // --- Changes --------------------------------------------------------------------------
    // Named table classes may add their own work around these two (and Notify).
    virtual bool Append();
    virtual bool Delete();
    bool DeleteRecord() { return Delete(); }
    bool Recall();
    // Writes the buffer and makes the table durable.
    bool Commit();
    bool Pack();  // exclusive tables only
    bool Zap();

    // --- Locks ----------------------------------------------------------------------------
    bool RLock(std::uint32_t recno = 0);  // 0: the current record
    bool FLock();
    // Writes the buffer; 0 releases every lock, else the lock of that record.
    bool Unlock(std::uint32_t recno = 0);

    bool Close();
    // Closes an exclusive open and hands its hold on the table to the answer (table_hold.h), so
    // that no other work area opens the table until the caller has replaced its files and lets
    // the hold go. Not open exclusively: a failure, and the table stays open.
    platform::Result<platform::xbase::TableHold> CloseKeepingHold();

    // --- Notification ---------------------------------------------------------------------
    void AttachObserver(platform::mvserver::ServerObserver* observer);
    void DetachObserver(platform::mvserver::ServerObserver* observer);
    void SuspendNotification();
    void ResetNotification();
    bool NotificationSuspended() const;
    virtual void Notify(int code);

protected:
    dbBufferedServer();
    // Opens the table (a missing extension becomes ".DBF"); a failure is kept, Used() false.
    bool OpenTable(const QString& file, const platform::xbase::OpenOptions& options);
    // The open work area; null when not Used().
    platform::xbase::Table* table() const;
    bool fail(const platform::Status& status) const;
    bool fail(const QString& message) const;
    // A lock another work area holds: LastStatus() tells it by its kind.
    bool failHeldElsewhere(const QString& message) const;
    void clearError() const;
    // Writes a pending buffer (see above); every operation that moves calls it first. `save`:
    // the caller's own save, the only write of a buffer that holds a refused put.
    platform::Status writeBuffer(bool save = false);

private:
    bool putValue(const FieldRef& field, const platform::xbase::Value& value);
    struct State;
    std::unique_ptr<State> d_;
};
