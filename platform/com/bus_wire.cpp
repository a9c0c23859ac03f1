// The wire form of Variants on the bus: the two structures Qt marshals, a Variant encoded for
// a message and decoded from one, and the "av" arguments of a call (bus_internal.h).
#include "platform/com/bus_internal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <limits>

namespace platform::com::internal {

// The two structures of the wire form, (ss) and (so), as types Qt marshals straight into a
// message. Built as a QDBusArgument they would first be written into a message of their own
// and copied over from it, which cost a noticeable part of every call.
QDBusArgument& operator<<(QDBusArgument& a, const TaggedWire& v) {
    a.beginStructure();
    a << v.tag << v.payload;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, TaggedWire& v) {
    a.beginStructure();
    // The fields must be read in the order operator<< writes them, tag before payload.
    a >> v.tag >> v.payload;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const ReferenceWire& v) {
    a.beginStructure();
    a << v.service << v.path;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ReferenceWire& v) {
    a.beginStructure();
    a >> v.service >> v.path;
    a.endStructure();
    return a;
}

QString noAutomationValueText(const QString& what) {
    return QStringLiteral("Der D-Bus-Wert (%1) hat keine Entsprechung als Automatisierungswert.").arg(what);
}

// The function-local static runs the registration once, on the first call, even with several
// threads; later calls cost only a check.
void registerWireTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<TaggedWire>();
        qDBusRegisterMetaType<ReferenceWire>();
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

QVariant tagged(const QString& tag, const QString& payload) {
    // Qt can marshal a custom type only once it is registered, so this happens before such a value
    // can reach a message.
    registerWireTypes();
    return QVariant::fromValue(TaggedWire{tag, payload});
}

QVariant reference(const QString& service, const QString& path) {
    registerWireTypes();
    return QVariant::fromValue(ReferenceWire{service, QDBusObjectPath(path)});
}

Result<Variant> mismatch(const QString& what) { return Result<Variant>::failure(noAutomationValueText(what)); }

// For an argument the path is looked up among this process's objects first, whatever the service
// says. Only if that finds nothing does the service decide between one of our own objects and a
// reference to a remote one.
Variant objectFrom(const QString& service, const QString& path, Direction direction) {
    Bus& bus = Bus::instance();
    if (direction == Direction::Argument) {
        if (AutomationObject* o = bus.objectAt(path)) return Variant(o);
    }
    if (bus.isOwnService(service)) {
        // A reference to one of our own objects comes back as the object itself.
        if (AutomationObject* o = bus.objectAt(path)) return Variant(o);
        // A path of ours without an object behind it decodes as Nothing, not as a failure, so the
        // rest of the message is still read.
        return Variant();
    }
    return Variant(ObjectRef(service, path));
}

// The tag is compared without regard to case. A date uses only the first ten characters of its
// payload: "2024-03-05T10:00" gives 5 March 2024. An empty payload is the invalid date that
// encode() writes this way, while other text that is no ISO date fails.
Result<Variant> decodeTagged(const QString& name, const QString& payload) {
    const QString tag = name.toLower();
    if (tag == QLatin1String("missing")) return Variant::missing();
    if (tag == QLatin1String("nothing")) return Variant();
    if (tag == QLatin1String("date")) {
        if (payload.isEmpty()) return Variant(QDate());
        const QDate d = QDate::fromString(payload.left(10), Qt::ISODate);
        if (!d.isValid()) return mismatch(QStringLiteral("Datum \"%1\"").arg(payload));
        return Variant(d);
    }
    return mismatch(QStringLiteral("(\"%1\", ...)").arg(tag));
}

// The D-Bus signature of one value as QDBusArgument::asVariant() hands it out.
QString signatureOf(const QVariant& v) {
    // An absent field adds nothing to the signature pieced together for a mismatch.
    if (!v.isValid()) return {};
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) return v.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(v.metaType()));
}

// Reading moves the position in the argument forward, so each asVariant() takes the next element
// and none can be read twice. Nested containers come back as a QDBusArgument of their own and
// return here through decode().
Result<Variant> decodeArgument(const QDBusArgument& a, const QString& peer, Direction dir) {
    switch (a.currentType()) {
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType: return decode(a.asVariant(), peer, dir);
    case QDBusArgument::ArrayType: {
        VariantList list;
        a.beginArray();
        while (!a.atEnd()) {
            Result<Variant> e = decode(a.asVariant(), peer, dir);
            if (!e) {
                // The array is closed on the failure path too, which puts the reader back on the
                // level it came from.
                a.endArray();
                return e;
            }
            list.append(e.value());
        }
        a.endArray();
        return Variant(list);
    }
    case QDBusArgument::StructureType: {
        // (ss) and (so) are told apart by the type of their second field: asking the message
        // for the structure's signature first costs as much as reading both fields, on every
        // answer that is "nothing". The signature is pieced together only for a mismatch.
        a.beginStructure();
        // A structure may have fewer than two fields; the missing ones stay invalid and match no
        // form below. An (i), for instance, ends as a mismatch named "(i)".
        const QVariant first = a.atEnd() ? QVariant() : a.asVariant();
        const QVariant second = a.atEnd() ? QVariant() : a.asVariant();
        QString rest;
        while (!a.atEnd()) rest += signatureOf(a.asVariant());
        a.endStructure();
        // Anything in rest means a third field, so (sss) is refused although it starts like a
        // tagged value. A reference names its service itself, hence Direction::Answer: its path
        // must not be looked up here first, as a plain path in an argument is.
        if (rest.isEmpty() && first.metaType().id() == QMetaType::QString) {
            if (second.metaType().id() == QMetaType::QString) return decodeTagged(first.toString(), second.toString());
            if (second.metaType() == QMetaType::fromType<QDBusObjectPath>())
                return objectFrom(first.toString(), second.value<QDBusObjectPath>().path(), Direction::Answer);
        }
        return mismatch(QLatin1Char('(') + signatureOf(first) + signatureOf(second) + rest + QLatin1Char(')'));
    }
    // Maps have no Variant form and are refused by their signature, without reading their entries.
    case QDBusArgument::MapType:
    case QDBusArgument::MapEntryType: return mismatch(a.currentSignature());
    case QDBusArgument::UnknownType: break;
    }
    return mismatch(QStringLiteral("?"));
}

}  // namespace

// The direction matters only for local objects; arrays pass it down so that objects nested in them
// get the same form.
QVariant encode(const Variant& value, Direction dir) {
    using T = Variant::Type;
    switch (value.type()) {
    case T::Nothing: return tagged(QStringLiteral("nothing"), {});
    case T::Missing: return tagged(QStringLiteral("missing"), {});
    case T::Text: return QVariant(value.text());
    case T::Integer: {
        const qint64 i = value.integer();
        // The narrower type is used where the value fits: 2147483647 goes out as a D-Bus "i",
        // 2147483648 as an "x". decode() widens both to qint64, so the receiver sees no
        // difference.
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return QVariant(static_cast<int>(i));
        return QVariant(static_cast<qlonglong>(i));
    }
    case T::Number: return QVariant(value.number());
    case T::Logical: return QVariant(value.logical());
    case T::Date: {
        const QDate d = value.date();
        // An invalid date travels with an empty payload and so stays a date, distinct from
        // Nothing, when decodeTagged() reads it.
        return tagged(QStringLiteral("date"), d.isValid() ? d.toString(Qt::ISODate) : QString());
    }
    case T::Array: {
        // Qt marshals a QVariantList as "av", each element a variant of its own type.
        QVariantList list;
        list.reserve(value.array().size());
        for (const Variant& e : value.array()) list.append(encode(e, dir));
        return QVariant(list);
    }
    case T::Object: {
        const ObjectRef ref = value.object();
        if (ref.isLocal()) {
            AutomationObject* o = ref.local();
            // A local reference can outlive its object; it is then sent as Nothing, as is an
            // object that cannot be exported.
            if (!o) return tagged(QStringLiteral("nothing"), {});
            Result<QString> path = o->exportedPath();
            if (!path) return tagged(QStringLiteral("nothing"), {});
            // In an answer the bare path is enough, since the receiver takes it as an object of
            // the connection that answered. In an argument the path alone would be looked up in
            // the receiving process first, so our bus name goes with it.
            if (dir == Direction::Answer) return QVariant::fromValue(QDBusObjectPath(path.value()));
            return reference(Bus::instance().ownName(), path.value());
        }
        return reference(ref.service(), ref.path());
    }
    }
    return tagged(QStringLiteral("nothing"), {});
}

// Handles both plain Qt values and containers still to be read from the message, calling itself
// for each nested value. The peer is used only to give a bare object path its service.
Result<Variant> decode(const QVariant& value, const QString& peer, Direction dir) {
    const int id = value.metaType().id();
    switch (id) {
    case QMetaType::QString: return Variant(value.toString());
    case QMetaType::Bool: return Variant(value.toBool());
    case QMetaType::Double: return Variant(value.toDouble());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::LongLong: return Variant(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // A Variant holds signed 64-bit integers: 9223372036854775807 still fits, one more is
        // refused under its signature "t" instead of turning negative.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return mismatch(QStringLiteral("t"));
        return Variant(static_cast<qint64>(u));
    }
    case QMetaType::QStringList: {
        VariantList list;
        for (const QString& s : value.toStringList()) list.append(Variant(s));
        return Variant(list);
    }
    case QMetaType::QByteArray: {
        VariantList list;
        // The step through unsigned char keeps bytes in the range 0 to 255; where char is signed,
        // 0xFF would otherwise become -1.
        for (char c : value.toByteArray()) list.append(Variant(static_cast<qint64>(static_cast<unsigned char>(c))));
        return Variant(list);
    }
    case QMetaType::QVariantList: {
        VariantList list;
        for (const QVariant& e : value.toList()) {
            Result<Variant> d = decode(e, peer, dir);
            // One element without a Variant form fails the whole list; no partial list is
            // returned.
            if (!d) return d;
            list.append(d.value());
        }
        return Variant(list);
    }
    default: break;
    }
    // The wrapper PendingCall::finish() puts around an answer is taken off here, and the value
    // inside is decoded with the same peer and direction.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return decode(value.value<QDBusVariant>().variant(), peer, dir);
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return objectFrom(peer, value.value<QDBusObjectPath>().path(), dir);
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return decodeArgument(value.value<QDBusArgument>(), peer, dir);
    // A message Qt delivers within this process may keep the values as they were sent.
    if (value.metaType() == QMetaType::fromType<TaggedWire>()) {
        const TaggedWire t = value.value<TaggedWire>();
        return decodeTagged(t.tag, t.payload);
    }
    if (value.metaType() == QMetaType::fromType<ReferenceWire>()) {
        const ReferenceWire r = value.value<ReferenceWire>();
        return objectFrom(r.service, r.path.path(), Direction::Answer);
    }
    if (value.metaType() == QMetaType::fromType<UnreadableWire>())
        return Result<Variant>::failure(value.value<UnreadableWire>().why);
    // An invalid QVariant matches none of the types above either and ends here as a failure.
    return mismatch(QString::fromLatin1(value.metaType().name()));
}

// badIndex stays -1 on success and also when the value is no list at all, so a failure with -1
// concerns the list and one from 0 up a single element.
Result<VariantList> decodeArguments(const QVariant& av, const QString& peer, int* badIndex) {
    *badIndex = -1;
    VariantList out;
    if (av.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument a = av.value<QDBusArgument>();
        if (a.currentType() != QDBusArgument::ArrayType)
            return Result<VariantList>::failure(QStringLiteral("Die Argumente sind keine Liste."));
        a.beginArray();
        while (!a.atEnd()) {
            Result<Variant> e = decode(a.asVariant(), peer, Direction::Argument);
            // Only good elements were appended, so the size of out is the index of the bad one:
            // after two good arguments it is 2, the third.
            if (!e) {
                *badIndex = static_cast<int>(out.size());
                a.endArray();
                return *e.failure();
            }
            out.append(e.value());
        }
        a.endArray();
        return out;
    }
    // The same loop for a list that is already unpacked, with the same rule for badIndex.
    if (av.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& e : av.toList()) {
            Result<Variant> d = decode(e, peer, Direction::Argument);
            if (!d) {
                *badIndex = static_cast<int>(out.size());
                return *d.failure();
            }
            out.append(d.value());
        }
        return out;
    }
    return Result<VariantList>::failure(QStringLiteral("Die Argumente sind keine Liste."));
}

}  // namespace platform::com::internal
