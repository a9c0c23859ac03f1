// An in-memory table for tests of windows that work on a DataServer.
//
// Records hold one QVariant per field; `order` (record numbers) stands for an active index
// order when set. Every operation the windows call is appended to `calls` ("RLOCK", "COMMIT",
// "UNLOCK", "SAVERECORD", "APPEND", "DELETE", "GOTO 3", "NOTIFY 3", "SUSPEND", "RESET", ...).
#pragma once

#include "platform/gui/data_server.h"

#include <vector>

namespace platform::gui {

class FakeDataServer : public DataServer {
public:
    explicit FakeDataServer(QStringList fieldNames);

    // Adds a record (values in field order) and answers its record number.
    int addRecord(QVariantList values, bool deleted = false);

    QStringList fields;
    std::vector<QVariantList> records;  // index = record number - 1
    std::vector<bool> deletedFlags;
    std::vector<int> order;  // active index order (record numbers); empty: none
    bool refuseLock = false;
    bool skipDeleted = false;
    QStringList calls;

    int FCount() const override { return int(fields.size()); }
    QString FieldName(int pos) const override;
    QVariant FieldGet(int pos) const override;
    bool FieldPut(int pos, const QVariant& value) override;
    int RecNo() const override;
    int RecCount() const override { return int(records.size()); }
    bool GoTop() override;
    bool GoBottom() override;
    bool Skip(int n = 1) override;
    bool GoTo(int recno) override;
    bool EoF() const override { return eof_; }
    bool BoF() const override { return bof_; }
    bool Deleted() const override;
    bool SetSkipDeleted(bool on) override;
    bool HasActiveOrder() const override { return !order.empty(); }
    bool Append() override;
    bool Delete() override;
    bool Commit() override;
    bool SaveRecord() override;
    bool RLock() override;
    bool Unlock() override;
    void Notify(int code) override;
    void SuspendNotification() override {
        calls << QStringLiteral("SUSPEND");
        DataServer::SuspendNotification();
    }
    void ResetNotification() override {
        calls << QStringLiteral("RESET");
        DataServer::ResetNotification();
    }

private:
    std::vector<int> sequence() const;  // record numbers in the current order
    bool visible(int recno) const;
    int current_ = 0;  // record number, 0 = none
    bool eof_ = true;
    bool bof_ = true;
};

}  // namespace platform::gui
