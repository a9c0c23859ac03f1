// What a data window needs of a table.
//
// Data windows, the selection dialog and the record commands work on a table through this
// interface; the table classes of the system (MyServer and the named tables) implement it.
// Fields are numbered from 1; names compare without regard to case. Record numbers are the
// table's own (1-based), 0 standing for no record.
//
// A field's edit length is the most an edit bound to it may take (0: no bound). A put the
// table refuses answers false and leaves the record as it was; ErrorText() then says in German
// why (the field and its width, or the character the table cannot store).
//
// Notification: clients (the windows showing the table) register and hear every change as
// one of the class library's notification codes; SuspendNotification/ResetNotification
// bracket bulk changes, during which Notify() is silent.
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace platform::gui {

// The class library's notification codes.
enum NotifyCode : int {
    NOTIFYFIELDCHANGE = 1,
    NOTIFYCLOSE = 2,
    NOTIFYCOMPLETION = 3,
    NOTIFYINTENTTOMOVE = 4,
    NOTIFYRECORDCHANGE = 5,
    NOTIFYGOBOTTOM = 6,
    NOTIFYGOTOP = 7,
    NOTIFYDELETE = 8,
    NOTIFYAPPEND = 9,
    NOTIFYFILECHANGE = 10
};

class DataClient {
public:
    virtual ~DataClient() = default;
    virtual void Notify(int code) = 0;
};

class DataServer {
public:
    virtual ~DataServer();

    virtual int FCount() const = 0;
    virtual QString FieldName(int pos) const = 0;
    // 0 when the table has no field of that name.
    virtual int FieldPos(const QString& name) const;
    virtual QVariant FieldGet(int pos) const = 0;
    virtual bool FieldPut(int pos, const QVariant& value) = 0;
    virtual int FieldLength(int /*pos*/) const { return 0; }
    // Whether FieldPut would take the value whole, asked before anything is put.
    virtual platform::Status FieldFits(int /*pos*/, const QVariant& /*value*/) const {
        return platform::Status::success();
    }
    // Why the last put or commit failed; empty when the table does not say.
    virtual QString ErrorText() const { return {}; }
    QVariant FieldGetByName(const QString& name) const;
    bool FieldPutByName(const QString& name, const QVariant& value);
    QStringList FieldNames() const;

    virtual int RecNo() const = 0;
    virtual int RecCount() const = 0;
    virtual bool GoTop() = 0;
    virtual bool GoBottom() = 0;
    virtual bool Skip(int n = 1) = 0;
    virtual bool GoTo(int recno) = 0;
    virtual bool EoF() const = 0;
    virtual bool BoF() const = 0;
    virtual bool Deleted() const = 0;
    // Whether record movement passes over deleted records; answers the previous setting.
    virtual bool SetSkipDeleted(bool on) = 0;
    // An index order is active (records come in index order, not record order).
    virtual bool HasActiveOrder() const { return false; }

    virtual bool Append() = 0;
    virtual bool Delete() = 0;
    virtual bool Commit() = 0;
    virtual bool SaveRecord() { return Commit(); }
    // The lock of the current record; false when another holder has it.
    virtual bool RLock() = 0;
    virtual bool Unlock() = 0;

    void RegisterClient(DataClient* client);
    void UnregisterClient(DataClient* client);
    virtual void SuspendNotification() { ++suspended_; }
    virtual void ResetNotification() {
        if (suspended_ > 0) --suspended_;
    }
    bool NotificationSuspended() const { return suspended_ > 0; }
    // Tells every client (none while suspended).
    virtual void Notify(int code);

private:
    std::vector<DataClient*> clients_;
    int suspended_ = 0;
};

}  // namespace platform::gui
