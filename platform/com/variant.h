// The value that crosses an automation call: arguments and answers of late-bound members.
//
// A Variant is one of
//   nothing   no value (a member without an answer, an empty slot); the default
//   missing   an argument the caller left out; distinct from nothing and from ""
//   text      QString
//   integer   qint64
//   number    double (a number with decimals)
//   logical   bool
//   date      QDate (a day; automation dates carry no time here)
//   array     QList<Variant>, nested arrays allowed
//   object    a reference to another automation object (ObjectRef)
//
// On the bus every automation object (the class object at "/", others at "/obj/<n>") has the
// interface "de.korvalin.Automation":
//   Invoke(s member, i kind, av args) -> v result   kind 0 method, 1 property get, 2 put
//   AddRef(), Release()                             a client takes / lets go of the server
//   Members() -> as                                 the names of the member table
// A failed call answers a D-Bus error de.korvalin.Automation.Error.UnknownMember,
// .ArgumentCount, .ArgumentType or .Failed with a German text.
// Every Variant travels as one D-Bus VARIANT holding:
//   text              s                          "abc"
//   integer           i (fits 32 bits) else x    42          (any D-Bus integer type is read)
//   number            d                          1.5
//   logical           b                          true
//   array             av                         [<1>, <"x">]
//   object            o                          a plain object path names an object of the
//                                                server called: in an answer, one of the
//                                                server answering; in the arguments of a call,
//                                                one of the server receiving it (a path it does
//                                                not have: one of the calling connection)
//                     (so)                       ("de.korvalin.progid.foo", "/obj/3"): the bus
//                                                name and path of an object elsewhere; our
//                                                client sends its own objects this way
//   date              (ss)  ("date", "2026-12-15")   ISO form yyyy-MM-dd
//   missing           (ss)  ("missing", "")
//   nothing           (ss)  ("nothing", "")
// So from a shell:
//   gdbus call --session --dest de.korvalin.progid.foo.application --object-path /
//     --method de.korvalin.Automation.Invoke 'GetSystemInfo' 0 '[<"DBK">, <("missing", "")>]'
// and from python3-dbus: dbus.Struct(("date", "2026-12-15"), signature="ss").
// A D-Bus value of any other form is read as a type mismatch of that argument.
#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <concepts>
#include <variant>

namespace platform::com {

class AutomationObject;

// A reference to an automation object: either one living in this process, or one served by
// another bus connection (its unique or well-known bus name and its object path). An object
// path handed out by a server stays valid while that server process lives, unless the server
// deletes the object.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(AutomationObject* local);
    ObjectRef(QString service, QString path);

    bool isNull() const;
    // The object in this process, or nullptr (remote reference, or the object is gone).
    AutomationObject* local() const;
    bool isLocal() const { return !isRemote_; }
    // For remote references: where the object lives.
    const QString& service() const { return service_; }
    const QString& path() const { return path_; }

    bool operator==(const ObjectRef& other) const;

private:
    QPointer<QObject> local_;
    bool isRemote_ = false;
    QString service_;
    QString path_;
};

class Variant {
public:
    enum class Type { Nothing, Missing, Text, Integer, Number, Logical, Date, Array, Object };

    Variant() = default;                                        // nothing
    Variant(const QString& text) : v_(text) {}                  // NOLINT: implicit by design
    Variant(const char* text) : v_(QString::fromUtf8(text)) {}  // NOLINT
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Variant(T integer)
        : v_(static_cast<qint64>(integer)) {}                // NOLINT
    Variant(double number) : v_(number) {}                   // NOLINT
    Variant(bool logical) : v_(logical) {}                   // NOLINT
    Variant(QDate date) : v_(date) {}                        // NOLINT
    Variant(QList<Variant> array) : v_(std::move(array)) {}  // NOLINT
    Variant(ObjectRef object) : v_(std::move(object)) {}     // NOLINT
    Variant(AutomationObject* object);                       // NOLINT: a null pointer gives nothing

    static Variant nothing() { return {}; }
    static Variant missing() {
        Variant v;
        v.v_ = MissingTag{};
        return v;
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNothing() const { return type() == Type::Nothing; }
    bool isMissing() const { return type() == Type::Missing; }
    bool isText() const { return type() == Type::Text; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isNumber() const { return type() == Type::Number; }
    // Integer or number.
    bool isNumeric() const { return isInteger() || isNumber(); }
    bool isLogical() const { return type() == Type::Logical; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // The held value, or the type's empty value (""/0/false/null date/empty list/null ref)
    // when the Variant holds another type. number() also answers an integer as a double.
    QString text() const;
    qint64 integer() const;
    double number() const;
    bool logical() const;
    QDate date() const;
    QList<Variant> array() const;
    ObjectRef object() const;

    // A short readable form for log lines and messages: texts as they are, numbers in C
    // locale, dates dd.mm.yyyy, logicals ".T."/".F.", arrays "{a, b}", "NIL" for nothing,
    // "(missing)" and "(object /path)".
    QString toDisplayText() const;
    // German name of the type for messages ("Text", "Zahl", ...).
    static QString typeName(Type type);

    bool operator==(const Variant& other) const { return v_ == other.v_; }

private:
    struct NothingTag {
        bool operator==(const NothingTag&) const { return true; }
    };
    struct MissingTag {
        bool operator==(const MissingTag&) const { return true; }
    };
    std::variant<NothingTag, MissingTag, QString, qint64, double, bool, QDate, QList<Variant>, ObjectRef> v_;
};

using VariantList = QList<Variant>;

}  // namespace platform::com

Q_DECLARE_METATYPE(platform::com::Variant)
