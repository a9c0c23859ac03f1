#include "platform/com/variant.h"

#include "platform/com/automation_object.h"

namespace platform::com {

ObjectRef::ObjectRef(AutomationObject* local) : local_(local) {}

ObjectRef::ObjectRef(QString service, QString path)
    : isRemote_(true), service_(std::move(service)), path_(std::move(path)) {}

bool ObjectRef::isNull() const { return isRemote_ ? path_.isEmpty() : local_.isNull(); }

AutomationObject* ObjectRef::local() const {
    return isRemote_ ? nullptr : static_cast<AutomationObject*>(local_.data());
}

bool ObjectRef::operator==(const ObjectRef& other) const {
    if (isRemote_ != other.isRemote_) return false;
    if (isRemote_) return service_ == other.service_ && path_ == other.path_;
    return local_.data() == other.local_.data();
}

Variant::Variant(AutomationObject* object) {
    if (object) v_ = ObjectRef(object);
}

QString Variant::text() const {
    if (const auto* s = std::get_if<QString>(&v_)) return *s;
    return {};
}

qint64 Variant::integer() const {
    if (const auto* i = std::get_if<qint64>(&v_)) return *i;
    return 0;
}

double Variant::number() const {
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    if (const auto* i = std::get_if<qint64>(&v_)) return static_cast<double>(*i);
    return 0.0;
}

bool Variant::logical() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b;
    return false;
}

QDate Variant::date() const {
    if (const auto* d = std::get_if<QDate>(&v_)) return *d;
    return {};
}

QList<Variant> Variant::array() const {
    if (const auto* a = std::get_if<QList<Variant>>(&v_)) return *a;
    return {};
}

ObjectRef Variant::object() const {
    if (const auto* o = std::get_if<ObjectRef>(&v_)) return *o;
    return {};
}

QString Variant::toDisplayText() const {
    switch (type()) {
    case Type::Nothing: return QStringLiteral("NIL");
    case Type::Missing: return QStringLiteral("(missing)");
    case Type::Text: return text();
    case Type::Integer: return QString::number(integer());
    case Type::Number: return QString::number(number(), 'g', 15);
    case Type::Logical: return logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case Type::Date: {
        const QDate d = date();
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("  .  .    ");
    }
    case Type::Array: {
        QStringList parts;
        for (const Variant& v : std::get<QList<Variant>>(v_)) parts << v.toDisplayText();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Type::Object: {
        const ObjectRef ref = object();
        if (ref.isLocal()) {
            AutomationObject* o = ref.local();
            return QStringLiteral("(object %1)").arg(o ? o->objectPath() : QStringLiteral("gone"));
        }
        return QStringLiteral("(object %1%2)").arg(ref.service(), ref.path());
    }
    }
    return {};
}

QString Variant::typeName(Type type) {
    switch (type) {
    case Type::Nothing: return QStringLiteral("kein Wert");
    case Type::Missing: return QStringLiteral("fehlendes Argument");
    case Type::Text: return QStringLiteral("Text");
    case Type::Integer: return QStringLiteral("Ganzzahl");
    case Type::Number: return QStringLiteral("Zahl");
    case Type::Logical: return QStringLiteral("Wahrheitswert");
    case Type::Date: return QStringLiteral("Datum");
    case Type::Array: return QStringLiteral("Feld");
    case Type::Object: return QStringLiteral("Objekt");
    }
    return {};
}

}  // namespace platform::com
