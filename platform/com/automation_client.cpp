#include "platform/com/automation_client.h"

#include "platform/com/bus_internal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <limits>

namespace platform::com {

namespace internal {

// This process's reference to one server: AddRef when the first handle appears, Release
// when the last one goes.
class ServerLink {
public:
    explicit ServerLink(QString service) : service_(std::move(service)) {
        send(QStringLiteral("AddRef"));
        openDirect();
    }
    ~ServerLink() {
        if (!QCoreApplication::instance()) return;
        send(QStringLiteral("Release"));
        if (direct_) QDBusConnection::disconnectFromPeer(directName_);
    }
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    const QString& service() const { return service_; }

    // The connection calls to this server take: the direct one when it stands, else the bus.
    QDBusConnection connection(bool* direct) const {
        *direct = false;
        if (direct_) {
            *direct = true;
            if (peer_.isConnected()) return peer_;
            *direct = false;
            // The server closed it (it ended, or refused us later): the bus from now on.
            direct_ = false;
            QDBusConnection::disconnectFromPeer(directName_);
        }
        return Bus::instance().connection();
    }
    bool isDirect() const { return direct_ && peer_.isConnected(); }

    static std::shared_ptr<ServerLink> get(const QString& service) {
        static QHash<QString, std::weak_ptr<ServerLink>> links;
        if (std::shared_ptr<ServerLink> link = links.value(service).lock()) return link;
        auto link = std::make_shared<ServerLink>(service);
        links.insert(service, link);
        return link;
    }

private:
    void send(const QString& member) {
        Bus& bus = Bus::instance();
        if (!bus.isConnected()) return;
        QDBusMessage msg = QDBusMessage::createMethodCall(service_, QStringLiteral("/"),
                                                          QString::fromLatin1(kInterface), member);
        // Bookkeeping only: its answer does not matter, but waiting keeps AddRef ahead of the
        // first call and Release ahead of this process's end.
        bus.connection().call(msg, QDBus::Block, 10000);
    }

    // Asks the server over the bus where its direct socket is, connects and names our bus
    // connection to it. Any failure (an older server, a refused connection) leaves the
    // calls on the bus, where every server answers.
    void openDirect() {
        Bus& bus = Bus::instance();
        if (!bus.isConnected()) return;
        QDBusMessage ask = QDBusMessage::createMethodCall(service_, QStringLiteral("/"),
                                                          QString::fromLatin1(kInterface),
                                                          QString::fromLatin1(kPeerAddressMember));
        const QDBusMessage where = bus.connection().call(ask, QDBus::Block, 10000);
        if (where.type() != QDBusMessage::ReplyMessage || where.arguments().size() != 1) return;
        const QString address = where.arguments().constFirst().toString();
        if (address.isEmpty()) return;
        static int links = 0;
        directName_ = QStringLiteral("korvalin-direct-%1").arg(++links);
        QDBusConnection peer = QDBusConnection::connectToPeer(address, directName_);
        if (!peer.isConnected()) {
            QDBusConnection::disconnectFromPeer(directName_);
            return;
        }
        QDBusMessage attach = QDBusMessage::createMethodCall(QString(), QStringLiteral("/"),
                                                             QString::fromLatin1(kInterface),
                                                             QString::fromLatin1(kPeerAttachMember));
        attach << bus.ownName();
        const QDBusMessage attached = peer.call(attach, QDBus::Block, 10000);
        if (attached.type() != QDBusMessage::ReplyMessage) {
            QDBusConnection::disconnectFromPeer(directName_);
            return;
        }
        peer_ = peer;
        direct_ = true;
    }

    QString service_;
    QString directName_;
    QDBusConnection peer_{QString()};
    mutable bool direct_ = false;
};

}  // namespace internal

namespace {

QString failureText(const QString& member, const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name.startsWith(QLatin1String("de.korvalin.Automation.Error.")) && !reply.errorMessage().isEmpty())
        return reply.errorMessage();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("Der Automatisierungsserver ist nicht erreichbar; der Aufruf von „%1“ ist fehlgeschlagen (%2).")
            .arg(member, reply.errorMessage());
    return QStringLiteral("Der Aufruf von „%1“ ist fehlgeschlagen: %2 (%3)").arg(member, reply.errorMessage(), name);
}

// Serves events until the answer to `pending`, a call to `peer`, is there. Besides the
// call's own signal, a look once a second ends the wait, and each look sends the peer a
// Peer.Ping, which its bus library answers by itself, so that its connection is busy again:
// a caller was seen waiting for good on a server that had served the call and sat idle.
//
// Until the first look the events are served by processEvents() of our own: ending a nested
// QEventLoop wakes the event dispatcher once more, and the next wait starts by consuming that
// wake-up, three system calls a call, which is a noticeable part of a round trip. From the
// first look on, a wait runs in a nested QEventLoop, so that QCoreApplication::exit() ends a
// long wait as it ends every running loop (one that came during the first second is seen by
// the loop as it starts).
QDBusMessage waitForAnswer(const QDBusConnection& bus, const QDBusPendingCall& pending, const QString& peer) {
    if (pending.isFinished()) return pending.reply();
    QEventLoop* running = nullptr;
    bool looked = false;
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &watcher, [&] {
        if (running) running->quit();
    });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
        looked = true;
        if (pending.isFinished()) {
            if (running) running->quit();
            return;
        }
        const QDBusMessage ping = QDBusMessage::createMethodCall(peer, QStringLiteral("/"),
                                                                 QStringLiteral("org.freedesktop.DBus.Peer"),
                                                                 QStringLiteral("Ping"));
        bus.asyncCall(ping, 10000);
    });
    look.start(1000);
    while (!pending.isFinished() && !looked)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    if (!pending.isFinished()) {
        QEventLoop loop;
        running = &loop;
        if (!pending.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        running = nullptr;
    }
    return pending.reply();
}

}  // namespace

Result<AutomationClient> AutomationClient::fromVariant(const Variant& value) {
    if (!value.isObject() || value.object().isNull())
        return Result<AutomationClient>::failure(
            QStringLiteral("Der Wert (%1) ist kein Automatisierungsobjekt.").arg(Variant::typeName(value.type())));
    return fromRef(value.object());
}

Result<AutomationClient> AutomationClient::fromRef(const ObjectRef& ref) {
    if (ref.isNull()) return Result<AutomationClient>::failure(QStringLiteral("Kein Automatisierungsobjekt."));
    if (ref.isLocal()) {
        AutomationClient c;
        c.local_ = ref;
        return c;
    }
    return at(ref.service(), ref.path());
}

AutomationClient AutomationClient::at(const QString& service, const QString& path) {
    AutomationClient c;
    internal::Bus& bus = internal::Bus::instance();
    if (bus.isOwnService(service)) {
        if (AutomationObject* o = bus.objectAt(path)) {
            c.local_ = ObjectRef(o);
            return c;
        }
    }
    c.link_ = internal::ServerLink::get(service);
    c.path_ = path;
    return c;
}

bool AutomationClient::isNull() const { return !link_ && local_.isNull(); }

bool AutomationClient::isDirect() const { return link_ && link_->isDirect(); }

QString AutomationClient::service() const { return link_ ? link_->service() : QString(); }

QString AutomationClient::path() const {
    if (link_) return path_;
    AutomationObject* o = local_.local();
    return o ? o->objectPath() : QString();
}

ObjectRef AutomationClient::ref() const {
    if (link_) return ObjectRef(link_->service(), path_);
    return local_;
}

Result<Variant> AutomationClient::invoke(const QString& member, CallKind kind, const VariantList& args) const {
    if (!link_) {
        AutomationObject* o = local_.local();
        if (!o)
            return Result<Variant>::failure(
                QStringLiteral("Kein Automatisierungsobjekt; „%1“ kann nicht aufgerufen werden.").arg(member));
        return o->dispatch(member, kind, args);
    }
    internal::Bus& bus = internal::Bus::instance();
    if (!bus.isConnected())
        return Result<Variant>::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus."));

    bool direct = false;
    const QDBusConnection connection = link_->connection(&direct);
    // A direct connection has no bus to route by name: the message goes without one.
    QDBusMessage msg = QDBusMessage::createMethodCall(direct ? QString() : link_->service(), path_,
                                                      QString::fromLatin1(internal::kInterface),
                                                      QStringLiteral("Invoke"));
    // Qt marshals a QVariantList as "av" straight into the message.
    QVariantList list;
    list.reserve(args.size());
    for (const Variant& a : args) list.append(internal::encode(a, internal::Direction::Argument));
    msg << member << static_cast<int>(kind) << QVariant(list);

    // No time-out: the server may keep the caller waiting behind a modal window. Our own
    // objects keep being served meanwhile (a server may call back), user input waits.
    const QDBusMessage reply =
        waitForAnswer(connection, connection.asyncCall(msg, std::numeric_limits<int>::max()), link_->service());
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Result<Variant>::failure(failureText(member, reply));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Result<Variant>::failure(
            QStringLiteral("Der Automatisierungsserver gab auf „%1“ keine gültige Antwort.").arg(member));
    // A direct connection's answers carry no sender: the server is the link's.
    const QString peer = reply.service().isEmpty() ? link_->service() : reply.service();
    Result<Variant> value = internal::decode(reply.arguments().constFirst(), peer, internal::Direction::Answer);
    if (!value)
        return Result<Variant>::failure(
            QStringLiteral("Die Antwort auf „%1“ ist unlesbar: %2").arg(member, value.message()));
    return value;
}

void AutomationClient::release() {
    link_.reset();
    local_ = ObjectRef();
    path_.clear();
}

}  // namespace platform::com
