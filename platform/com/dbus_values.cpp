#include "platform/com/dbus_values.h"

#include "platform/com/bus_internal.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>

#include <dbus/dbus.h>

namespace platform::com::internal {

// Writing ------------------------------------------------------------------------------

bool appendText(DBusMessageIter* it, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.contains('\0') || !dbus_validate_utf8(utf8.constData(), nullptr)) return false;
    const char* data = utf8.constData();
    return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &data);
}

bool appendPath(DBusMessageIter* it, const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    if (!dbus_validate_path(utf8.constData(), nullptr)) return false;
    const char* data = utf8.constData();
    return dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &data);
}

namespace {

// An array of `elements`, each written by `append`; nothing of it is left on a failure.
template <typename List, typename Append>
bool appendArray(DBusMessageIter* it, const char* elementSignature, const List& elements, Append append) {
    DBusMessageIter inner;
    if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, elementSignature, &inner)) return false;
    for (const auto& e : elements) {
        if (!append(&inner, e)) {
            dbus_message_iter_abandon_container(it, &inner);
            return false;
        }
    }
    return dbus_message_iter_close_container(it, &inner);
}

}  // namespace

bool appendValue(DBusMessageIter* it, const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<TaggedWire>() || v.metaType() == QMetaType::fromType<ReferenceWire>()) {
        DBusMessageIter fields;
        if (!dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &fields)) return false;
        bool ok;
        if (v.metaType() == QMetaType::fromType<TaggedWire>()) {
            const TaggedWire t = v.value<TaggedWire>();
            ok = appendText(&fields, t.tag) && appendText(&fields, t.payload);
        } else {
            const ReferenceWire r = v.value<ReferenceWire>();
            ok = appendText(&fields, r.service) && appendPath(&fields, r.path.path());
        }
        if (!ok) {
            dbus_message_iter_abandon_container(it, &fields);
            return false;
        }
        return dbus_message_iter_close_container(it, &fields);
    }
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return appendPath(it, v.value<QDBusObjectPath>().path());
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return appendVariant(it, v.value<QDBusVariant>().variant());
    switch (v.metaType().id()) {
    case QMetaType::QString: return appendText(it, v.toString());
    case QMetaType::Bool: {
        const dbus_bool_t b = v.toBool();
        return dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &b);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        return dbus_message_iter_append_basic(it, DBUS_TYPE_DOUBLE, &d);
    }
    case QMetaType::Int: {
        const dbus_int32_t i = v.toInt();
        return dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &i);
    }
    case QMetaType::LongLong: {
        const dbus_int64_t i = v.toLongLong();
        return dbus_message_iter_append_basic(it, DBUS_TYPE_INT64, &i);
    }
    case QMetaType::QVariantList: return appendArray(it, DBUS_TYPE_VARIANT_AS_STRING, v.toList(), appendVariant);
    case QMetaType::QStringList: return appendArray(it, DBUS_TYPE_STRING_AS_STRING, v.toStringList(), appendText);
    default: return false;
    }
}

bool appendVariant(DBusMessageIter* it, const QVariant& v) {
    // The wire types are registered with Qt before encode() makes one, so Qt knows the
    // signature of every value appendValue() writes.
    const char* signature = QDBusMetaType::typeToSignature(v.metaType());
    if (!signature) return false;
    DBusMessageIter inner;
    if (!dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &inner)) return false;
    if (!appendValue(&inner, v)) {
        dbus_message_iter_abandon_container(it, &inner);
        return false;
    }
    return dbus_message_iter_close_container(it, &inner);
}

// Reading ------------------------------------------------------------------------------

namespace {

QString signatureAt(DBusMessageIter* it) {
    char* s = dbus_message_iter_get_signature(it);
    const QString signature = QString::fromUtf8(s);
    dbus_free(s);
    return signature;
}

template <typename T, typename Wire = T>
QVariant basic(DBusMessageIter* it) {
    Wire v{};
    dbus_message_iter_get_basic(it, &v);
    return QVariant::fromValue(static_cast<T>(v));
}

}  // namespace

QString basicText(DBusMessageIter* it) {
    const char* s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    return QString::fromUtf8(s);
}

bool readValue(DBusMessageIter* it, QVariant* out, QString* why) {
    switch (dbus_message_iter_get_arg_type(it)) {
    case DBUS_TYPE_STRING: *out = basicText(it); return true;
    case DBUS_TYPE_OBJECT_PATH: *out = QVariant::fromValue(QDBusObjectPath(basicText(it))); return true;
    case DBUS_TYPE_SIGNATURE: *out = QVariant::fromValue(QDBusSignature(basicText(it))); return true;
    case DBUS_TYPE_BOOLEAN: *out = basic<bool, dbus_bool_t>(it); return true;
    case DBUS_TYPE_BYTE: *out = basic<uchar>(it); return true;
    case DBUS_TYPE_INT16: *out = basic<short, dbus_int16_t>(it); return true;
    case DBUS_TYPE_UINT16: *out = basic<ushort, dbus_uint16_t>(it); return true;
    case DBUS_TYPE_INT32: *out = basic<int, dbus_int32_t>(it); return true;
    case DBUS_TYPE_UINT32: *out = basic<uint, dbus_uint32_t>(it); return true;
    case DBUS_TYPE_INT64: *out = basic<qlonglong, dbus_int64_t>(it); return true;
    case DBUS_TYPE_UINT64: *out = basic<qulonglong, dbus_uint64_t>(it); return true;
    case DBUS_TYPE_DOUBLE: *out = basic<double>(it); return true;
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        QVariant v;
        if (!readValue(&inner, &v, why)) return false;
        *out = QVariant::fromValue(QDBusVariant(v));
        return true;
    }
    case DBUS_TYPE_ARRAY: {
        const int element = dbus_message_iter_get_element_type(it);
        if (element == DBUS_TYPE_DICT_ENTRY) break;
        DBusMessageIter elements;
        dbus_message_iter_recurse(it, &elements);
        if (element == DBUS_TYPE_BYTE) {
            const char* bytes = nullptr;
            int n = 0;
            dbus_message_iter_get_fixed_array(&elements, &bytes, &n);
            *out = QByteArray(bytes, n);
            return true;
        }
        if (element == DBUS_TYPE_STRING) {
            QStringList list;
            for (; dbus_message_iter_get_arg_type(&elements) != DBUS_TYPE_INVALID; dbus_message_iter_next(&elements))
                list.append(basicText(&elements));
            *out = list;
            return true;
        }
        QVariantList list;
        for (; dbus_message_iter_get_arg_type(&elements) != DBUS_TYPE_INVALID; dbus_message_iter_next(&elements)) {
            QVariant e;
            if (!readValue(&elements, &e, why)) return false;
            list.append(e);
        }
        *out = list;
        return true;
    }
    case DBUS_TYPE_STRUCT: {
        const QString signature = signatureAt(it);
        if (signature != QLatin1String("(ss)") && signature != QLatin1String("(so)")) {
            *why = noAutomationValueText(signature);
            return false;
        }
        DBusMessageIter fields;
        dbus_message_iter_recurse(it, &fields);
        const QString first = basicText(&fields);
        dbus_message_iter_next(&fields);
        const QString second = basicText(&fields);
        if (signature == QLatin1String("(ss)"))
            *out = QVariant::fromValue(TaggedWire{first, second});
        else
            *out = QVariant::fromValue(ReferenceWire{first, QDBusObjectPath(second)});
        return true;
    }
    default: break;
    }
    *why = noAutomationValueText(signatureAt(it));
    return false;
}

}  // namespace platform::com::internal
