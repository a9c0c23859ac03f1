#include "platform/com/direct_link.h"

#include "platform/com/answer_wait.h"
#include "platform/com/bus_internal.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QStringList>
#include <QThread>

#include <dbus/dbus.h>

namespace platform::com::internal {

namespace {

// Writing ------------------------------------------------------------------------------
//
// The values encode() gives, written as Qt D-Bus would write them, so that a server cannot
// tell the two clients apart. libdbus ends the program on a malformed string or object path
// handed to it, so both are checked before they are written.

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

bool appendVariant(DBusMessageIter* it, const QVariant& v);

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
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) return appendPath(it, v.value<QDBusObjectPath>().path());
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
    case QMetaType::QVariantList: {
        DBusMessageIter elements;
        if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, DBUS_TYPE_VARIANT_AS_STRING, &elements))
            return false;
        for (const QVariant& e : v.toList()) {
            if (!appendVariant(&elements, e)) {
                dbus_message_iter_abandon_container(it, &elements);
                return false;
            }
        }
        return dbus_message_iter_close_container(it, &elements);
    }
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
//
// An answer is read into the values Qt D-Bus hands out for it (the two structures as the
// wire types), so that decode() reads either client's answers alike.

QString signatureAt(DBusMessageIter* it) {
    char* s = dbus_message_iter_get_signature(it);
    const QString signature = QString::fromUtf8(s);
    dbus_free(s);
    return signature;
}

QString basicText(DBusMessageIter* it) {
    const char* s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    return QString::fromUtf8(s);
}

template <typename T, typename Wire = T>
QVariant basic(DBusMessageIter* it) {
    Wire v{};
    dbus_message_iter_get_basic(it, &v);
    return QVariant::fromValue(static_cast<T>(v));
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

constexpr int kAttachTimeoutMs = 10000;

}  // namespace

struct DirectLink::Wait {
    DBusPendingCall* pending = nullptr;
    AnswerWait events;
};

std::unique_ptr<DirectLink> DirectLink::open(const QString& address, const QString& ownName) {
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
    dbus_error_free(&error);
    if (!connection) return nullptr;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    auto close = [connection] {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    };

    DBusMessage* attach = dbus_message_new_method_call(nullptr, "/", kInterface, kPeerAttachMember);
    if (!attach) {
        close();
        return nullptr;
    }
    DBusMessageIter it;
    dbus_message_iter_init_append(attach, &it);
    if (!appendText(&it, ownName)) {
        dbus_message_unref(attach);
        close();
        return nullptr;
    }
    DBusMessage* attached = dbus_connection_send_with_reply_and_block(connection, attach, kAttachTimeoutMs, &error);
    dbus_message_unref(attach);
    dbus_error_free(&error);
    const bool ok = attached && dbus_message_get_type(attached) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    if (attached) dbus_message_unref(attached);
    int fd = -1;
    if (!ok || !dbus_connection_get_unix_fd(connection, &fd)) {
        close();
        return nullptr;
    }

    std::unique_ptr<DirectLink> link(new DirectLink);
    link->connection_ = connection;
    link->thread_ = QThread::currentThread();
    link->readable_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(link->readable_, &QSocketNotifier::activated, link->readable_, [l = link.get()] { l->pump(); });
    return link;
}

DirectLink::~DirectLink() {
    delete readable_;
    if (connection_) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
}

bool DirectLink::isConnected() const { return connection_ && dbus_connection_get_is_connected(connection_); }

bool DirectLink::isUsableHere() const { return QThread::currentThread() == thread_ && isConnected(); }

void DirectLink::pump() {
    const bool open = dbus_connection_read_write(connection_, 0);
    // Dispatching completes the calls the messages read answer.
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    // A closed socket stays readable: listening on would spin. libdbus does not fail the calls
    // still waiting on a closed link; their waits end here and fail them.
    if (!open && readable_) readable_->setEnabled(false);
    for (Wait* w : waits_)
        if (answered(w->pending)) w->events.wake();
}

bool DirectLink::answered(DBusPendingCall* pending) const {
    return dbus_pending_call_get_completed(pending) || !isConnected();
}

void DirectLink::ping() {
    DBusMessage* ping = dbus_message_new_method_call(nullptr, "/", "org.freedesktop.DBus.Peer", "Ping");
    if (!ping) return;
    dbus_message_set_no_reply(ping, TRUE);
    dbus_connection_send(connection_, ping, nullptr);
    dbus_message_unref(ping);
    dbus_connection_flush(connection_);
}

void DirectLink::waitFor(DBusPendingCall* pending) {
    Wait wait;
    wait.pending = pending;
    waits_.append(&wait);
    pump();
    wait.events.run([&] { return answered(pending); }, [&] {
        pump();
        if (!answered(pending)) ping();
    });
    waits_.removeOne(&wait);
}

DirectAnswer DirectLink::invoke(const QString& path, const QString& member, int kind, const QVariantList& args) {
    auto failure = [](const char* name, const QString& text) {
        DirectAnswer answer;
        answer.kind = DirectAnswer::Kind::Error;
        answer.errorName = QString::fromLatin1(name);
        answer.errorMessage = text;
        return answer;
    };
    const QByteArray objectPath = path.toUtf8();
    if (!dbus_validate_path(objectPath.constData(), nullptr))
        return failure("org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("Kein gültiger Objektpfad: %1").arg(path));
    DBusMessage* call = dbus_message_new_method_call(nullptr, objectPath.constData(), kInterface, "Invoke");
    if (!call) return {};
    DBusMessageIter it;
    dbus_message_iter_init_append(call, &it);
    const dbus_int32_t callKind = kind;
    // The arguments go as one "av", as a list of values does anywhere in the wire form.
    if (!appendText(&it, member) || !dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &callKind) ||
        !appendValue(&it, QVariant(args))) {
        dbus_message_unref(call);
        return failure("org.freedesktop.DBus.Error.InvalidArgs",
                       QStringLiteral("Die Argumente lassen sich nicht als D-Bus-Werte senden."));
    }

    DBusPendingCall* pending = nullptr;
    const bool sent = dbus_connection_send_with_reply(connection_, call, &pending, DBUS_TIMEOUT_INFINITE);
    dbus_message_unref(call);
    if (!sent || !pending)
        return failure("org.freedesktop.DBus.Error.Disconnected", QStringLiteral("Die Direktverbindung ist getrennt."));
    dbus_connection_flush(connection_);
    waitFor(pending);
    if (!dbus_pending_call_get_completed(pending)) {
        // The server closed the link, or the wait was ended (QCoreApplication::exit()): an
        // answer that comes later is dropped.
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
        if (!isConnected())
            return failure("org.freedesktop.DBus.Error.Disconnected",
                           QStringLiteral("Die Direktverbindung wurde getrennt, bevor eine Antwort kam."));
        return {};
    }
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(pending);
    if (!reply) return {};

    DirectAnswer answer;

    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        answer.kind = DirectAnswer::Kind::Error;
        answer.errorName = QString::fromUtf8(dbus_message_get_error_name(reply));
        DBusMessageIter text;
        if (dbus_message_iter_init(reply, &text) && dbus_message_iter_get_arg_type(&text) == DBUS_TYPE_STRING)
            answer.errorMessage = basicText(&text);
    } else if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        DBusMessageIter value;
        if (dbus_message_iter_init(reply, &value)) {
            if (readValue(&value, &answer.value, &answer.unreadable))
                answer.kind = DirectAnswer::Kind::Reply;
            else
                answer.kind = DirectAnswer::Kind::Unreadable;
        }
    }
    dbus_message_unref(reply);
    return answer;
}

}  // namespace platform::com::internal
