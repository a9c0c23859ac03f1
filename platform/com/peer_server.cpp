#include "platform/com/peer_server.h"

#include "platform/com/brief_spin.h"
#include "platform/com/dbus_values.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <deque>

#include <dbus/dbus.h>

namespace platform::com::internal {

namespace {

// The event loop's side of one libdbus object (the listening server or one connection): its
// watches as socket notifiers and its time-outs as timers, all on the thread that made them.
// `alive` is the owner's: once it is gone a notifier that still fires does nothing.
struct LoopGlue {
    std::weak_ptr<void> alive;
    std::function<void()> afterIo;  // runs after libdbus handled a watch or a time-out
    // Within libdbus on our behalf: what it reads meanwhile is served by afterIo.
    bool inLibdbus = false;

    void handle(DBusWatch* watch, unsigned int flag) {
        inLibdbus = true;
        dbus_watch_handle(watch, flag);
        inLibdbus = false;
    }
    void handled() const {
        if (!alive.expired() && afterIo) afterIo();
    }
};

struct WatchNotifiers {
    QPointer<QSocketNotifier> read;
    QPointer<QSocketNotifier> write;

    void setEnabled(bool on) const {
        if (read) read->setEnabled(on);
        if (write) write->setEnabled(on);
    }
    // A notifier may be the one whose signal is being delivered: disabled now, deleted later.
    static void release(void* data) {
        auto* n = static_cast<WatchNotifiers*>(data);
        n->setEnabled(false);
        if (n->read) n->read->deleteLater();
        if (n->write) n->write->deleteLater();
        delete n;
    }
};

QSocketNotifier* notifierFor(DBusWatch* watch, QSocketNotifier::Type type, unsigned int flag, LoopGlue* glue) {
    auto* n = new QSocketNotifier(dbus_watch_get_unix_fd(watch), type);
    std::weak_ptr<void> alive = glue->alive;
    QObject::connect(n, &QSocketNotifier::activated, n, [watch, flag, glue, alive] {
        if (alive.expired()) return;
        glue->handle(watch, flag);
        glue->handled();
    });
    return n;
}

dbus_bool_t addWatch(DBusWatch* watch, void* data) {
    auto* glue = static_cast<LoopGlue*>(data);
    auto* n = new WatchNotifiers;
    const unsigned int flags = dbus_watch_get_flags(watch);
    if (flags & DBUS_WATCH_READABLE) n->read = notifierFor(watch, QSocketNotifier::Read, DBUS_WATCH_READABLE, glue);
    if (flags & DBUS_WATCH_WRITABLE) n->write = notifierFor(watch, QSocketNotifier::Write, DBUS_WATCH_WRITABLE, glue);
    n->setEnabled(dbus_watch_get_enabled(watch));
    dbus_watch_set_data(watch, n, &WatchNotifiers::release);
    return TRUE;
}

void removeWatch(DBusWatch* watch, void*) { dbus_watch_set_data(watch, nullptr, nullptr); }

void toggleWatch(DBusWatch* watch, void*) {
    if (auto* n = static_cast<WatchNotifiers*>(dbus_watch_get_data(watch)))
        n->setEnabled(dbus_watch_get_enabled(watch));
}

void releaseTimer(void* data) {
    auto* timer = static_cast<QTimer*>(data);
    timer->stop();
    timer->deleteLater();
}

void restart(DBusTimeout* timeout, QTimer* timer) {
    if (dbus_timeout_get_enabled(timeout))
        timer->start(dbus_timeout_get_interval(timeout));
    else
        timer->stop();
}

dbus_bool_t addTimeout(DBusTimeout* timeout, void* data) {
    auto* glue = static_cast<LoopGlue*>(data);
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    std::weak_ptr<void> alive = glue->alive;
    QObject::connect(timer, &QTimer::timeout, timer, [timeout, timer, glue, alive] {
        if (alive.expired()) return;
        glue->inLibdbus = true;
        dbus_timeout_handle(timeout);
        glue->inLibdbus = false;
        // libdbus wants a time-out to fire again and again until it is removed or disabled.
        if (dbus_timeout_get_data(timeout) == timer) restart(timeout, timer);
        glue->handled();
    });
    dbus_timeout_set_data(timeout, timer, &releaseTimer);
    restart(timeout, timer);
    return TRUE;
}

void removeTimeout(DBusTimeout* timeout, void*) { dbus_timeout_set_data(timeout, nullptr, nullptr); }

void toggleTimeout(DBusTimeout* timeout, void*) {
    if (auto* timer = static_cast<QTimer*>(dbus_timeout_get_data(timeout))) restart(timeout, timer);
}

// One call's way back over the connection it came on.
class DirectReply : public ReplyChannel {
public:
    DirectReply(DBusConnection* connection, DBusMessage* call, QObject* context)
        : connection_(dbus_connection_ref(connection)),
          call_(dbus_message_ref(call)),
          context_(context),
          thread_(context->thread()) {}
    ~DirectReply() override {
        dbus_message_unref(call_);
        dbus_connection_unref(connection_);
    }

    bool wantsReply() const override { return !dbus_message_get_no_reply(call_); }

    void reply(const QVariant& value) override {
        DBusMessage* reply = dbus_message_new_method_return(call_);
        if (!reply) return;
        DBusMessageIter it;
        dbus_message_iter_init_append(reply, &it);
        if (value.isValid() && !appendValue(&it, value)) {
            dbus_message_unref(reply);
            error(QString::fromLatin1(kErrorFailed),
                  QStringLiteral("Die Antwort lässt sich nicht als D-Bus-Wert senden."));
            return;
        }
        send(reply);
    }

    void error(const QString& name, const QString& text) override {
        QByteArray errorName = name.toLatin1();
        if (!dbus_validate_error_name(errorName.constData(), nullptr)) errorName = kErrorFailed;
        // A text libdbus must not be given (a NUL in a member's message) would end the program.
        QByteArray message = text.toUtf8();
        message.replace('\0', ' ');
        if (!dbus_validate_utf8(message.constData(), nullptr)) message = "?";
        DBusMessage* reply = dbus_message_new_error(call_, errorName.constData(), message.constData());
        if (reply) send(reply);
    }

private:
    // libdbus writes at once what the socket takes; the rest goes out as its watch allows.
    // That watch belongs to the connection's thread, so an answer given on another thread is
    // handed over to it.
    void send(DBusMessage* reply) {
        if (QThread::currentThread() == thread_) {
            dbus_connection_send(connection_, reply, nullptr);
            dbus_message_unref(reply);
            return;
        }
        if (!context_) {
            dbus_message_unref(reply);
            return;
        }
        DBusConnection* connection = dbus_connection_ref(connection_);
        QMetaObject::invokeMethod(
            context_.data(),
            [connection, reply] {
                dbus_connection_send(connection, reply, nullptr);
                dbus_message_unref(reply);
                dbus_connection_unref(connection);
            },
            Qt::QueuedConnection);
    }

    DBusConnection* connection_;
    DBusMessage* call_;
    QPointer<QObject> context_;
    QThread* thread_;
};

// A method call's arguments as Qt D-Bus hands them out. A value with no form in Qt's terms
// (a dictionary, a foreign structure) becomes the marker decode() fails on with the same text,
// within Invoke's list of arguments too, so that the call can be told which argument it was.
QVariantList readArguments(DBusMessage* message) {
    QVariantList out;
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it)) return out;
    auto readOne = [](DBusMessageIter* at) {
        QVariant v;
        QString why;
        if (!readValue(at, &v, &why)) return QVariant::fromValue(UnreadableWire{why});
        return v;
    };
    do {
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY &&
            dbus_message_iter_get_element_type(&it) == DBUS_TYPE_VARIANT) {
            QVariantList list;
            DBusMessageIter elements;
            dbus_message_iter_recurse(&it, &elements);
            for (; dbus_message_iter_get_arg_type(&elements) != DBUS_TYPE_INVALID; dbus_message_iter_next(&elements))
                list.append(readOne(&elements));
            out.append(QVariant(list));
        } else {
            out.append(readOne(&it));
        }
    } while (dbus_message_iter_next(&it));
    return out;
}

std::optional<PeerCredentials> credentialsOf(DBusConnection* connection) {
    int fd = -1;
    if (!dbus_connection_get_socket(connection, &fd) || fd < 0) return std::nullopt;
    return peerCredentials(fd);
}

}  // namespace

struct PeerServer::Connection : std::enable_shared_from_this<PeerServer::Connection> {
    PeerServer* server = nullptr;
    QString name;
    DBusConnection* connection = nullptr;
    int socket = -1;
    LoopGlue glue;
    std::deque<DBusMessage*> calls;
    bool disconnected = false;
    bool reportedClosed = false;
    bool serveQueued = false;

    // Answers still to come hold the libdbus connection beyond this: nothing of it may call
    // back into what is gone.
    ~Connection() {
        for (DBusMessage* m : calls) dbus_message_unref(m);
        if (!connection) return;
        dbus_connection_set_dispatch_status_function(connection, nullptr, nullptr, nullptr);
        dbus_connection_remove_filter(connection, &Connection::filter, this);
        dbus_connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
        dbus_connection_set_timeout_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }

    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            self->disconnected = true;
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // Served after libdbus has returned: a member may run a nested event loop.
        self->calls.push_back(dbus_message_ref(message));
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    // Messages read outside a watch of ours (none are expected) are dispatched from the loop.
    static void dispatchStatusChanged(DBusConnection*, DBusDispatchStatus status, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (status == DBUS_DISPATCH_DATA_REMAINS && !self->glue.inLibdbus) self->serveLater();
    }

    void serveLater() {
        if (serveQueued) return;
        serveQueued = true;
        std::weak_ptr<Connection> weak = weak_from_this();
        QMetaObject::invokeMethod(
            server,
            [weak] {
                if (auto c = weak.lock()) {
                    c->serveQueued = false;
                    c->serve();
                }
            },
            Qt::QueuedConnection);
    }

    void serve() {
        std::shared_ptr<Connection> keep = shared_from_this();
        // After answering, the connection waits briefly for the client's next call, so that the
        // thread does not go to sleep in between (see brief_spin.h). The call is then served by
        // the event loop, as any other: what the last call left to the loop (a window closed
        // and deleted later, a queued signal) is done before the next one sees the objects.
        // Only a wait: whether the next request came or not, the loop reads the socket as before.
        if (serveRead() && !reportedClosed) (void)spinUntilReadable(socket);
    }

    // Serves what has been read; false when there was no call.
    bool serveRead() {
        glue.inLibdbus = true;
        while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {}
        glue.inLibdbus = false;
        const bool any = !calls.empty();
        while (!calls.empty() && !reportedClosed) {
            DBusMessage* message = calls.front();
            calls.pop_front();
            // Should the member run a nested loop (a modal window), the calls read with this
            // one are served from it: nothing else would wake the loop for them.
            if (!calls.empty()) serveLater();
            IncomingCall call;
            call.path = QString::fromUtf8(dbus_message_get_path(message));
            call.interface = QString::fromUtf8(dbus_message_get_interface(message));
            call.member = QString::fromUtf8(dbus_message_get_member(message));
            call.signature = QString::fromUtf8(dbus_message_get_signature(message));
            call.arguments = readArguments(message);
            call.channel = std::make_shared<DirectReply>(connection, message, server);
            dbus_message_unref(message);
            server->handlers_.call(name, std::move(call));
        }
        if (disconnected && !reportedClosed) {
            reportedClosed = true;
            server->closed(name);
        }
        return any;
    }
};

PeerServer::PeerServer(Handlers handlers) : handlers_(std::move(handlers)), alive_(std::make_shared<int>(0)) {}

std::unique_ptr<PeerServer> PeerServer::listen(const QString& address, Handlers handlers) {
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    DBusServer* server = dbus_server_listen(address.toUtf8().constData(), &error);
    dbus_error_free(&error);
    if (!server) return nullptr;
    std::unique_ptr<PeerServer> self(new PeerServer(std::move(handlers)));
    self->server_ = server;
    char* listening = dbus_server_get_address(server);
    self->address_ = QString::fromUtf8(listening);
    dbus_free(listening);
    const char* mechanisms[] = {"EXTERNAL", nullptr};
    if (!dbus_server_set_auth_mechanisms(server, mechanisms)) return nullptr;
    // Once taken, libdbus frees the glue with the server.
    auto* glue = new LoopGlue{self->alive_, {}};
    if (!dbus_server_set_watch_functions(server, addWatch, removeWatch, toggleWatch, glue,
                                         [](void* g) { delete static_cast<LoopGlue*>(g); })) {
        delete glue;
        return nullptr;
    }
    dbus_server_set_new_connection_function(server, &PeerServer::newConnection, self.get(), nullptr);
    return self;
}

PeerServer::~PeerServer() {
    alive_.reset();
    connections_.clear();
    if (server_) {
        dbus_server_disconnect(server_);
        dbus_server_unref(server_);
    }
}

QString PeerServer::address() const { return address_; }

void PeerServer::newConnection(DBusServer*, DBusConnection* raw, void* data) {
    auto* self = static_cast<PeerServer*>(data);
    const QString name = QStringLiteral("peer-%1").arg(self->nextPeer_++);
    // The kernel recorded who connected; a connection we do not keep a reference to is closed
    // by libdbus as soon as this returns.
    if (!self->handlers_.accept(name, credentialsOf(raw))) return;
    auto c = std::make_shared<Connection>();
    c->server = self;
    c->name = name;
    c->connection = dbus_connection_ref(raw);
    dbus_connection_get_socket(raw, &c->socket);
    c->glue.alive = c;
    c->glue.afterIo = [connection = c.get()] { connection->serve(); };
    dbus_connection_set_exit_on_disconnect(raw, FALSE);
    if (!dbus_connection_add_filter(raw, &Connection::filter, c.get(), nullptr) ||
        !dbus_connection_set_watch_functions(raw, addWatch, removeWatch, toggleWatch, &c->glue, nullptr) ||
        !dbus_connection_set_timeout_functions(raw, addTimeout, removeTimeout, toggleTimeout, &c->glue, nullptr)) {
        self->handlers_.closed(name);
        return;  // c's end closes the connection
    }
    dbus_connection_set_dispatch_status_function(raw, &Connection::dispatchStatusChanged, c.get(), nullptr);
    self->connections_.insert(name, c);
}

void PeerServer::close(const QString& peer) {
    std::shared_ptr<Connection> c = connections_.take(peer);
    if (c) c->reportedClosed = true;
}

void PeerServer::closed(const QString& peer) {
    if (!connections_.remove(peer)) return;
    handlers_.closed(peer);
}

}  // namespace platform::com::internal
