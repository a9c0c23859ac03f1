// Test support for platform/com: the values of every kind the wire form carries, and
// structures of shapes it does not know, for the tests of both ways a call is written (Qt
// D-Bus and the direct link).
#pragma once

#include "platform/com/variant.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDate>
#include <QStringList>

#include <functional>
#include <vector>

namespace platform::com::testing_wire {

// A unique bus name that is not ours, so that references to it stay references.
inline const QString kPeer = QStringLiteral(":1.4711");

struct ValueCase {
    const char* what;
    Variant value;
    const char* signature;  // inside the variant
};

inline std::vector<ValueCase> valueCases() {
    return {
        {"nothing", Variant(), "(ss)"},
        {"missing", Variant::missing(), "(ss)"},
        {"date", Variant(QDate(2026, 12, 15)), "(ss)"},
        {"empty date", Variant(QDate()), "(ss)"},
        {"text with umlauts", Variant(QStringLiteral("Bebauungsplan Größe")), "s"},
        {"empty text", Variant(QString()), "s"},
        {"small integer", Variant(qint64(-42)), "i"},
        {"integer beyond 32 bits", Variant(qint64(1) << 40), "x"},
        {"number", Variant(2.5), "d"},
        {"logical", Variant(false), "b"},
        {"empty array", Variant(VariantList{}), "av"},
        {"mixed array with an array inside",
         Variant(VariantList{Variant(QStringLiteral("a")), Variant(QDate(2026, 1, 31)),
                             Variant(VariantList{Variant(qint64(7)), Variant()}), Variant(true)}),
         "av"},
        {"reference to another process's object", Variant(ObjectRef(kPeer, QStringLiteral("/obj/7"))), "(so)"},
    };
}

// A structure of a shape the wire form does not know, as a foreign client or server may send.
struct ForeignStructure {
    const char* signature;
    std::function<void(QDBusArgument&)> fields;

    QDBusArgument written() const {
        QDBusArgument structure;
        structure.beginStructure();
        fields(structure);
        structure.endStructure();
        return structure;
    }
};

// Each differs from (ss) or (so) in another way: a field missing, one more, another type in
// either place, a structure inside.
inline std::vector<ForeignStructure> foreignStructures() {
    const QString s = QStringLiteral("nothing");
    return {
        {"(s)", [s](QDBusArgument& a) { a << s; }},
        {"(si)", [s](QDBusArgument& a) { a << s << 1; }},
        {"(is)", [s](QDBusArgument& a) { a << 1 << s; }},
        {"(sss)", [s](QDBusArgument& a) { a << s << s << s; }},
        {"(soi)", [s](QDBusArgument& a) { a << s << QDBusObjectPath(QStringLiteral("/obj/1")) << 2; }},
        {"(sas)", [s](QDBusArgument& a) { a << s << QStringList{s}; }},
        {"(s(ss))",
         [s](QDBusArgument& a) {
             a << s;
             a.beginStructure();
             a << s << s;
             a.endStructure();
         }},
    };
}

// The D-Bus signature inside a variant as Qt hands it out.
inline QString signatureInside(const QVariant& argument) {
    if (argument.metaType() != QMetaType::fromType<QDBusVariant>()) return QStringLiteral("not a variant");
    const QVariant inner = argument.value<QDBusVariant>().variant();
    if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
        return inner.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(inner.metaType()));
}

}  // namespace platform::com::testing_wire
