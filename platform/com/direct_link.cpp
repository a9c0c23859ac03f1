/*
 * Calls a server over a private libdbus connection, past the bus daemon. open() connects,
 * announces the caller's bus name and hands out a link only once the server has accepted it.
 * invoke() writes a call, sends it and blocks in waitFor() until the answer is there, the link is
 * closed or the wait is ended. Incoming data goes through pump(), which the socket notifier and
 * the waiting calls both run. It completes pending calls and wakes the entries of waits_, so
 * several calls can wait at once.
 */
#include "platform/com/direct_link.h"

#include "platform/com/answer_wait.h"
#include "platform/com/brief_spin.h"
#include "platform/com/bus_internal.h"
#include "platform/com/dbus_values.h"

#include <QSocketNotifier>
#include <QThread>

#include <dbus/dbus.h>

namespace platform::com::internal {

namespace {

constexpr int kAttachTimeoutMs = 10000;

}  // namespace

// Lives on the stack of waitFor(), while waits_ holds only its address. It therefore has to leave
// the list before waitFor() returns.
struct DirectLink::Wait {
    DBusPendingCall* pending = nullptr;
    AnswerWait events;
};

std::unique_ptr<DirectLink> DirectLink::open(const QString& address, const QString& ownName) {
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // Private, because libdbus does not allow a shared connection to be closed by one of its
    // users, and both the failure paths and the destructor close it.
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
    // Freeing also resets the error, so the same variable can serve the blocking call below.
    dbus_error_free(&error);
    if (!connection) return nullptr;
    // Otherwise libdbus would end the whole process when the server goes away.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    auto close = [connection] {
        // libdbus requires a private connection to be closed before its last reference is dropped.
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
    // An error reply or a timeout comes back as null with `error` set, so a refused attach ends in
    // the failure path below.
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
    link->socket_ = fd;
    link->readable_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    // The notifier is also the context object, so the connection ends with it and pump() cannot be
    // called through it on a destroyed link.
    QObject::connect(link->readable_, &QSocketNotifier::activated, link->readable_, [l = link.get()] { l->pump(); });
    return link;
}

DirectLink::~DirectLink() {
    // The notifier goes first, while the descriptor it watches is still open.
    delete readable_;
    if (connection_) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
}

bool DirectLink::isConnected() const { return connection_ && dbus_connection_get_is_connected(connection_); }

bool DirectLink::isUsableHere() const { return QThread::currentThread() == thread_ && isConnected(); }

void DirectLink::pump() {
    // A timeout of 0 reads and writes what is possible without blocking. The result is false once
    // the link is closed, but messages read before that are still dispatched below.
    const bool open = dbus_connection_read_write(connection_, 0);
    // Dispatching completes the calls the messages read answer.
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {}
    // A closed socket stays readable: listening on would spin. libdbus does not fail the calls
    // still waiting on a closed link; their waits end here and fail them.
    if (!open && readable_) readable_->setEnabled(false);
    for (Wait* w : waits_)
        if (answered(w->pending)) w->events.wake();
}

// Also true for a closed link, so invoke() must check whether the call really completed before it
// takes a reply.
bool DirectLink::answered(DBusPendingCall* pending) const {
    return dbus_pending_call_get_completed(pending) || !isConnected();
}

void DirectLink::ping() {
    DBusMessage* ping = dbus_message_new_method_call(nullptr, "/", "org.freedesktop.DBus.Peer", "Ping");
    if (!ping) return;
    // No reply is wanted, so the ping adds no answer for anyone to handle.
    dbus_message_set_no_reply(ping, TRUE);
    dbus_connection_send(connection_, ping, nullptr);
    dbus_message_unref(ping);
    dbus_connection_flush(connection_);
}

void DirectLink::waitFor(DBusPendingCall* pending) {
    Wait wait;
    wait.pending = pending;
    waits_.append(&wait);
    // Pumps before sleeping: an answer libdbus has already read no longer makes the socket
    // readable, and nothing would wake the wait for it.
    pump();
    // The answer to a short call comes before the thread would be asleep.
    if (!answered(pending) && spinUntilReadable(socket_)) pump();
    wait.events.run([&] { return answered(pending); },
                    [&] {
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
    // Checked here because libdbus does not accept a malformed path when the message is created.
    if (!dbus_validate_path(objectPath.constData(), nullptr))
        return failure("org.freedesktop.DBus.Error.InvalidArgs",
                       QStringLiteral("Kein gültiger Objektpfad: %1").arg(path));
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
    // On a closed connection libdbus reports success but leaves `pending` null, so both have to be
    // checked.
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
    // Stealing hands the reply over to this function, which must release it at the end.
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(pending);
    if (!reply) return {};

    DirectAnswer answer;

    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        answer.kind = DirectAnswer::Kind::Error;
        answer.errorName = QString::fromUtf8(dbus_message_get_error_name(reply));
        DBusMessageIter text;
        // An error need not carry a text, and its first argument may be of another type; the
        // message then stays empty.
        if (dbus_message_iter_init(reply, &text) && dbus_message_iter_get_arg_type(&text) == DBUS_TYPE_STRING)
            answer.errorMessage = basicText(&text);
    } else if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        DBusMessageIter value;
        // A return without arguments skips this block and leaves `answer` as it was constructed.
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
