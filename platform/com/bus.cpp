// The process's side of the session bus: its objects exported and unexported, the direct
// peers attached, and the clients that hold references, counted until they release them or
// leave the bus (bus_internal.h). Serving a call is in bus_serving.cpp.
#include "platform/com/bus_internal.h"

#include "platform/com/peer_server.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMetaObject>

#include <unistd.h>

namespace platform::com::internal {

namespace {

class Dispatcher : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override { return Bus::instance().introspect(path); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return Bus::instance().handleMessage(message, connection);
    }
};

}  // namespace

Bus& Bus::instance() {
    // Never destroyed: objects may be deleted during static destruction and still unexport.
    static Bus* bus = new Bus;
    return *bus;
}

Bus::Bus() = default;
Bus::~Bus() = default;

QDBusConnection Bus::connection() const { return QDBusConnection::sessionBus(); }

bool Bus::isConnected() const { return QCoreApplication::instance() && connection().isConnected(); }

QString Bus::ownName() const { return isConnected() ? connection().baseService() : QString(); }

bool Bus::isOwnService(const QString& service) const {
    if (service.isEmpty() || !isConnected()) return false;
    if (service == ownName()) return true;
    if (service.startsWith(QLatin1Char(':'))) return false;
    QDBusConnectionInterface* iface = connection().interface();
    if (!iface) return false;
    QDBusReply<QString> owner = iface->serviceOwner(service);
    return owner.isValid() && owner.value() == ownName();
}

Dispatcher* rootDispatcher() {
    static Dispatcher* dispatcher = new Dispatcher;
    return dispatcher;
}

Dispatcher* subtreeDispatcher() {
    static Dispatcher* dispatcher = new Dispatcher;
    return dispatcher;
}

Status Bus::ensureSubtreeRegistered() {
    if (subtreeRegistered_) return {};
    if (!isConnected()) return Status::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus."));
    if (!connection().registerVirtualObject(QString::fromLatin1(kObjectRoot), subtreeDispatcher(),
                                            QDBusConnection::SubPath))
        return Status::failure(
            QStringLiteral("Der Pfad %1 ist auf dem D-Bus schon belegt.").arg(QString::fromLatin1(kObjectRoot)));
    subtreeRegistered_ = true;
    return {};
}

Result<QString> Bus::exportObject(AutomationObject* object) {
    if (auto it = paths_.constFind(object); it != paths_.constEnd()) return *it;
    if (auto failed = ensureSubtreeRegistered().failure()) return *failed;
    const QString path = QStringLiteral("%1/%2").arg(QString::fromLatin1(kObjectRoot)).arg(nextId_++);
    objects_.insert(path, object);
    paths_.insert(object, path);
    return path;
}

Status Bus::exportAsRoot(AutomationObject* object) {
    if (Result<QString> p = exportObject(object); !p) return p.status();
    if (!rootRegistered_) {
        if (!connection().registerVirtualObject(QStringLiteral("/"), rootDispatcher(), QDBusConnection::SingleNode))
            return Status::failure(QStringLiteral("Der Pfad / ist auf dem D-Bus schon belegt."));
        rootRegistered_ = true;
    }
    if (!objects_.value(QStringLiteral("/"))) objects_.insert(QStringLiteral("/"), object);
    startPeerServer();
    return {};
}

// Our own clients call a server over a direct connection beside the bus: a round trip through
// the bus daemon costs two more socket hops and the daemon's work. Every other client keeps
// using the bus; the direct socket serves the same objects the same way.
void Bus::startPeerServer() {
    if (peerServer_) return;
    // "tmpdir" gives an abstract socket on Linux: nothing is left on disk when the process is
    // killed. Who may connect is decided by the credentials of each connection, besides
    // libdbus's own check of the authenticated user.
    PeerServer::Handlers handlers;
    handlers.accept = [this](const QString& peer, const std::optional<PeerCredentials>& credentials) {
        return acceptPeer(peer, credentials);
    };
    handlers.call = [this](const QString& peer, IncomingCall call) { serveDirect(peer, std::move(call)); };
    handlers.closed = [this](const QString& peer) { peers_.remove(peer); };
    peerServer_ = PeerServer::listen(QStringLiteral("unix:tmpdir=/tmp"), std::move(handlers));
}

QString Bus::peerAddress() const { return peerServer_ ? peerServer_->address() : QString(); }

bool Bus::acceptPeer(const QString& peer, const std::optional<PeerCredentials>& credentials) {
    if (!peerAllowed(credentials, peerUidOverride_.value_or(::getuid()))) return false;
    peers_.insert(peer, Peer{*credentials, QString()});
    return true;
}

// The client names its bus connection; the name counts only when the bus says that it belongs
// to the very process at the other end of the socket.
void Bus::attachPeer(const IncomingCall& call, const QString& peer) {
    auto refused = [&](const QString& client) {
        call.channel->error(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                            QStringLiteral("Die Direktverbindung gehört nicht zu %1.").arg(client));
    };
    auto it = peers_.find(peer);
    if (it == peers_.end()) return refused(call.arguments.value(0).toString());
    const QString client = call.arguments.value(0).toString();
    QDBusConnectionInterface* iface = isConnected() ? connection().interface() : nullptr;
    bool ok = call.signature == QLatin1String("s") && client.startsWith(QLatin1Char(':')) && iface;
    if (ok) {
        const QDBusReply<uint> pid = iface->servicePid(client);
        const QDBusReply<uint> uid = iface->serviceUid(client);
        ok = pid.isValid() && uid.isValid() && pid.value() == static_cast<uint>(it->credentials.pid) &&
             uid.value() == static_cast<uint>(it->credentials.uid);
    }
    if (!ok) return refused(client);
    // The bus was asked: the peer may have gone meanwhile.
    it = peers_.find(peer);
    if (it == peers_.end()) return refused(client);
    it->client = client;
    watchClient(client);
    call.channel->reply(QVariant());
}

void Bus::unexport(AutomationObject* object) {
    holders_.remove(object);
    const QString path = paths_.take(object);
    if (path.isEmpty()) return;
    objects_.remove(path);
    if (objects_.value(QStringLiteral("/")).data() == object || !objects_.value(QStringLiteral("/")))
        objects_.remove(QStringLiteral("/"));
}

AutomationObject* Bus::objectAt(const QString& path) const { return objects_.value(path).data(); }

QString Bus::pathOf(const AutomationObject* object) const { return paths_.value(object); }

void Bus::watchClient(const QString& client) {
    if (!isConnected()) return;
    if (!watcher_) {
        watcher_ = new QDBusServiceWatcher(this);
        watcher_->setConnection(connection());
        watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &Bus::clientVanished);
    }
    if (watcher_->watchedServices().contains(client)) return;
    watcher_->addWatchedService(client);
    // The client may have left before the watch was in place.
    if (QDBusConnectionInterface* iface = connection().interface()) {
        QDBusReply<bool> there = iface->isServiceRegistered(client);
        if (there.isValid() && !there.value()) {
            QMetaObject::invokeMethod(
                this, [this, client] { clientVanished(client); }, Qt::QueuedConnection);
        }
    }
}

void Bus::addRef(const QString& client) {
    if (client.isEmpty()) return;
    const bool isNew = !clients_.contains(client);
    ++clients_[client];
    ++total_;
    if (isNew) watchClient(client);
    emit clientCountChanged(total_);
}

namespace {
bool holdsObjects(const QHash<const AutomationObject*, QStringList>& holders, const QString& client) {
    for (const QStringList& h : holders)
        if (h.contains(client)) return true;
    return false;
}
}  // namespace

void Bus::release(const QString& client) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return;
    --*it;
    --total_;
    if (*it <= 0) {
        clients_.erase(it);
        if (watcher_ && !holdsObjects(holders_, client)) watcher_->removeWatchedService(client);
    }
    emit clientCountChanged(total_);
}

void Bus::noteHandedOut(const Variant& answer, const QString& client) {
    if (client.isEmpty()) return;
    if (answer.isArray()) {
        for (const Variant& e : answer.array()) noteHandedOut(e, client);
        return;
    }
    if (!answer.isObject() || !answer.object().isLocal()) return;
    AutomationObject* o = answer.object().local();
    if (!o || !o->releasedByClient()) return;
    QStringList& h = holders_[o];
    if (!h.contains(client)) h << client;
    watchClient(client);
}

QStringList Bus::holdersOf(const AutomationObject* object) const { return holders_.value(object); }

void Bus::dropHolder(AutomationObject* object, const QString& client) {
    auto it = holders_.find(object);
    if (it == holders_.end() || !it->removeAll(client)) return;
    if (it->isEmpty()) {
        holders_.erase(it);
        object->deleteLater();
    }
}

void Bus::clientVanished(const QString& client) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (it->client == client) {
            if (peerServer_) peerServer_->close(it.key());
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
    const QList<const AutomationObject*> held = holders_.keys();
    for (const AutomationObject* o : held)
        if (holders_.value(o).contains(client))
            if (AutomationObject* object = objects_.value(paths_.value(o)).data()) dropHolder(object, client);
    if (watcher_) watcher_->removeWatchedService(client);
    auto it = clients_.find(client);
    if (it == clients_.end()) return;
    total_ -= *it;
    clients_.erase(it);
    emit clientCountChanged(total_);
}

}  // namespace platform::com::internal
