/*
 * Passes the window layer's table calls on to a MyServer and converts field values between the
 * engine's Value and QVariant. FieldPut() and FieldFits() share one conversion, toFieldValue(), so
 * asking and writing refuse an unreadable value for the same reason. Notifications make a loop:
 * Notify() goes to the table, the table reports to the attached Relay, and the Relay tells the
 * clients through the base class. ErrorText() prefers a conversion error left by FieldPut() to the
 * table's own text.
 */
#include "lib/my_server_data_source.h"

#include "platform/xbase/field_fit.h"
#include "platform/xbase/field_text.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <QDate>

using platform::xbase::Value;

// The call names DataServer::Notify explicitly. The adapter's own override would hand the code
// back to the table, which reports here again, without end.
struct MyServerDataSource::Relay : platform::mvserver::ServerObserver {
    explicit Relay(MyServerDataSource& source) : source(source) {}
    void Notify(int code) override { source.DataServer::Notify(code); }
    MyServerDataSource& source;
};

namespace {

QVariant toVariant(const Value& v) {
    switch (v.type()) {
    case platform::xbase::ValueType::Text: return v.textValue();
    case platform::xbase::ValueType::Number: return v.numberValue();
    case platform::xbase::ValueType::Date: return v.dateValue();
    case platform::xbase::ValueType::Logical: return v.logicalValue();
    default: return {};
    }
}

// The value for a field from what a control holds; a text is read as typed (field_text.h), and
// the refusal says why.
platform::Result<Value> toFieldValue(const QVariant& v, const platform::xbase::FieldDef& field,
                                     const MyServerDataSource::TextReading& reading) {
    // Texts are settled here, so an empty text never reaches the null checks below. A reading
    // applies to 'C' fields only, and what it returns still goes through fieldValueOfText().
    if (v.typeId() == QMetaType::QString) {
        if (field.type != 'C' || !reading) return platform::xbase::fieldValueOfText(field, v.toString());
        const platform::Result<QString> kept = reading(field.name, v.toString());
        if (auto refused = kept.failure()) return *refused;
        return platform::xbase::fieldValueOfText(field, kept.value());
    }
    const auto notOfTheFieldsType = [&] {
        return platform::Status::failure(
            platform::ErrorKind::Refused,
            QStringLiteral("Der Wert \"%1\" passt nicht in das Feld %2 (Typ %3, Länge %4).")
                .arg(v.toString().trimmed(), field.name, QString(QLatin1Char(field.type)),
                     QString::number(field.length)));
    };
    switch (field.type) {
    case 'C':
    case 'M': return Value(v.toString());
    case 'N':
    case 'F': {
        if (v.isNull()) return Value::number(0, field.decimals);
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) return notOfTheFieldsType();
        // The field's decimals go with the number: 7 put into a field with two decimals becomes
        // 7.00.
        return Value::number(d, field.decimals);
    }
    case 'D':
        // Only a real QDate is taken. A QDateTime is refused, although QVariant could convert it.
        if (v.typeId() == QMetaType::QDate) return Value::date(v.toDate());
        if (v.isNull()) return Value::emptyDate();
        return notOfTheFieldsType();
    case 'L': return Value(v.toBool());
    default: return notOfTheFieldsType();
    }
}

}  // namespace

// The Relay keeps a reference to this object and the table a pointer to the Relay, so the adapter
// must stay at one address while attached.
MyServerDataSource::MyServerDataSource(MyServer& server) : server_(server), relay_(std::make_unique<Relay>(*this)) {
    server_.AttachObserver(relay_.get());
}

// Detached first: the table lives on, and relay_ is destroyed only after this body has run.
MyServerDataSource::~MyServerDataSource() { server_.DetachObserver(relay_.get()); }

int MyServerDataSource::FCount() const { return server_.FCount(); }
QString MyServerDataSource::FieldName(int pos) const { return server_.FieldName(pos); }
int MyServerDataSource::FieldPos(const QString& name) const { return server_.FieldPos(name); }
QVariant MyServerDataSource::FieldGet(int pos) const { return toVariant(server_.FieldGet(pos)); }

bool MyServerDataSource::FieldPut(int pos, const QVariant& value) {
    // Cleared before anything else, so that after this call ErrorText() shows either this
    // conversion's refusal or the table's text.
    conversionError_.clear();
    const platform::xbase::Structure fields = server_.DbStruct();
    // Positions count from 1. One out of range has no field to convert for, so the table gets an
    // empty value and decides the answer itself.
    if (pos < 1 || pos > static_cast<int>(fields.size())) return server_.FieldPut(pos, Value());
    // The reference points into the local copy of the structure, which therefore has to stay a
    // named variable.
    const platform::xbase::FieldDef& field = fields[static_cast<size_t>(pos - 1)];
    const platform::Result<Value> v = toFieldValue(value, field, textReading_);
    if (!v) {
        conversionError_ = v.message();
        return false;
    }
    return server_.FieldPut(pos, *v);
}

// Changes nothing, not even conversionError_; the reason travels in the returned status. After the
// conversion, valueFits() checks the value against the field.
platform::Status MyServerDataSource::FieldFits(int pos, const QVariant& value) const {
    const platform::xbase::Structure fields = server_.DbStruct();
    if (pos < 1 || pos > static_cast<int>(fields.size()))
        return platform::Status::failure(QStringLiteral("Das Feld %1 gibt es nicht.").arg(pos));
    const platform::xbase::FieldDef& field = fields[static_cast<size_t>(pos - 1)];
    const platform::Result<Value> v = toFieldValue(value, field, textReading_);
    if (!v) return v.status();
    return platform::xbase::valueFits(field, *v);
}

int MyServerDataSource::FieldLength(int pos) const {
    const platform::xbase::Structure fields = server_.DbStruct();
    if (pos < 1 || pos > static_cast<int>(fields.size())) return 0;
    return platform::xbase::editLength(fields[static_cast<size_t>(pos - 1)]);
}

QString MyServerDataSource::ErrorText() const {
    return conversionError_.isEmpty() ? server_.ErrorText() : conversionError_;
}

int MyServerDataSource::RecNo() const { return static_cast<int>(server_.RecNo()); }
int MyServerDataSource::RecCount() const { return static_cast<int>(server_.RecCount()); }
bool MyServerDataSource::GoTop() { return server_.GoTop(); }
bool MyServerDataSource::GoBottom() { return server_.GoBottom(); }
bool MyServerDataSource::Skip(int n) { return server_.Skip(n); }
// Negative numbers are turned away before the cast, which would make 4294967295 out of -1.
bool MyServerDataSource::GoTo(int recno) { return recno >= 0 && server_.GoTo(static_cast<std::uint32_t>(recno)); }
bool MyServerDataSource::EoF() const { return server_.EoF(); }
bool MyServerDataSource::BoF() const { return server_.BoF(); }
bool MyServerDataSource::Deleted() const { return server_.Deleted(); }

// Affects every table of the process. The former setting is returned so that a caller can put it
// back.
bool MyServerDataSource::SetSkipDeleted(bool on) {
    const bool before = platform::xbase::Table::hideDeleted();
    platform::xbase::Table::setHideDeleted(on);
    return before;
}

bool MyServerDataSource::HasActiveOrder() const { return !server_.OrderName().isEmpty(); }

bool MyServerDataSource::Append() { return server_.Append(); }
bool MyServerDataSource::Delete() { return server_.Delete(); }
bool MyServerDataSource::Commit() { return server_.Commit(); }
bool MyServerDataSource::SaveRecord() { return server_.SaveRecord(); }
bool MyServerDataSource::RLock() { return server_.RLock(); }
bool MyServerDataSource::Unlock() { return server_.Unlock(); }

// Suspends the table and the base class alike; ResetNotification() has to release both again.
void MyServerDataSource::SuspendNotification() {
    server_.SuspendNotification();
    DataServer::SuspendNotification();
}

void MyServerDataSource::ResetNotification() {
    server_.ResetNotification();
    DataServer::ResetNotification();
}

// Goes to the table rather than straight to the clients, so that the table can act on the code
// first; the Relay then brings it back to them.
void MyServerDataSource::Notify(int code) { server_.Notify(code); }
