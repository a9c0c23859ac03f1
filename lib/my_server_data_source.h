// A MyServer seen through the window layer's table interface, so that data windows bind their
// controls to a table object of the system.
//
// The adapter does not own the table object, which must outlive it. Field values cross as
// QVariant: texts as QString, numbers as double, dates as QDate (null for the empty date),
// logicals as bool; a value put into a field is converted to the field's type first: a text as
// typed, by the one reading of platform/xbase/field_text.h (a decimal comma is the decimal
// point; a text that is no number or date is refused with its reason in ErrorText(), the
// field keeping its value, as the table refuses a value that does not fit). A table whose
// character fields hold more than free text (a number the CAD program reads back) gives its
// reading of a typed text for them with SetTextReading(). Notifications of the table reach the
// adapter's clients; Notify() and the suspension go to the table, so a window's Notify(10) re-reads the record there.
#pragma once

#include "platform/gui/data_server.h"
#include "platform/mvserver/my_server.h"

#include <functional>
#include <memory>

class MyServerDataSource : public platform::gui::DataServer {
public:
    explicit MyServerDataSource(MyServer& server);
    ~MyServerDataSource() override;

    MyServer& Server() const { return server_; }

    // How a text put into a character field becomes what the field keeps: the text to store,
    // or a refusal with its German reason. Without one the text is kept as it is.
    using TextReading = std::function<platform::Result<QString>(const QString& field, const QString& text)>;
    void SetTextReading(TextReading reading) { textReading_ = std::move(reading); }

    int FCount() const override;
    QString FieldName(int pos) const override;
    int FieldPos(const QString& name) const override;
    QVariant FieldGet(int pos) const override;
    bool FieldPut(int pos, const QVariant& value) override;
    int FieldLength(int pos) const override;
    platform::Status FieldFits(int pos, const QVariant& value) const override;
    QString ErrorText() const override;

    int RecNo() const override;
    int RecCount() const override;
    bool GoTop() override;
    bool GoBottom() override;
    bool Skip(int n = 1) override;
    bool GoTo(int recno) override;
    bool EoF() const override;
    bool BoF() const override;
    bool Deleted() const override;
    bool SetSkipDeleted(bool on) override;  // the process-wide setting of the table engine
    bool HasActiveOrder() const override;

    bool Append() override;
    bool Delete() override;
    bool Commit() override;
    bool SaveRecord() override;
    bool RLock() override;
    bool Unlock() override;

    void SuspendNotification() override;
    void ResetNotification() override;
    void Notify(int code) override;

private:
    struct Relay;  // hears the table and tells the clients
    friend struct Relay;
    MyServer& server_;
    std::unique_ptr<platform::mvserver::ServerObserver> relay_;
    TextReading textReading_;
    QString conversionError_;  // a value that could not become the field's type; else the table's text
};
