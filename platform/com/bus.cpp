#include "platform/com/bus_internal.h"

#include "platform/com/peer_server.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QThread>

#include <limits>

#include <sys/socket.h>
#include <unistd.h>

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
    registerWireTypes();
    return QVariant::fromValue(TaggedWire{tag, payload});
}

QVariant reference(const QString& service, const QString& path) {
    registerWireTypes();
    return QVariant::fromValue(ReferenceWire{service, QDBusObjectPath(path)});
}

Result<Variant> mismatch(const QString& what) { return Result<Variant>::failure(noAutomationValueText(what)); }

Variant objectFrom(const QString& service, const QString& path, Direction direction) {
    Bus& bus = Bus::instance();
    if (direction == Direction::Argument) {
        if (AutomationObject* o = bus.objectAt(path)) return Variant(o);
    }
    if (bus.isOwnService(service)) {
        // A reference to one of our own objects comes back as the object itself.
        if (AutomationObject* o = bus.objectAt(path)) return Variant(o);
        return Variant();
    }
    return Variant(ObjectRef(service, path));
}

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
    if (!v.isValid()) return {};
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) return v.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(v.metaType()));
}

Result<Variant> decodeArgument(const QDBusArgument& a, const QString& peer, Direction dir) {
    switch (a.currentType()) {
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType:
        return decode(a.asVariant(), peer, dir);
    case QDBusArgument::ArrayType: {
        VariantList list;
        a.beginArray();
        while (!a.atEnd()) {
            Result<Variant> e = decode(a.asVariant(), peer, dir);
            if (!e) { a.endArray(); return e; }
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
        const QVariant first = a.atEnd() ? QVariant() : a.asVariant();
        const QVariant second = a.atEnd() ? QVariant() : a.asVariant();
        QString rest;
        while (!a.atEnd()) rest += signatureOf(a.asVariant());
        a.endStructure();
        if (rest.isEmpty() && first.metaType().id() == QMetaType::QString) {
            if (second.metaType().id() == QMetaType::QString)
                return decodeTagged(first.toString(), second.toString());
            if (second.metaType() == QMetaType::fromType<QDBusObjectPath>())
                return objectFrom(first.toString(), second.value<QDBusObjectPath>().path(), Direction::Answer);
        }
        return mismatch(QLatin1Char('(') + signatureOf(first) + signatureOf(second) + rest + QLatin1Char(')'));
    }
    case QDBusArgument::MapType:
    case QDBusArgument::MapEntryType:
        return mismatch(a.currentSignature());
    case QDBusArgument::UnknownType:
        break;
    }
    return mismatch(QStringLiteral("?"));
}

class Dispatcher : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override { return Bus::instance().introspect(path); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return Bus::instance().handleMessage(message, connection);
    }
};

QString errorNameFor(CallError error) {
    switch (error) {
    case CallError::UnknownMember: return QString::fromLatin1(kErrorUnknownMember);
    case CallError::ArgumentCount: return QString::fromLatin1(kErrorArgumentCount);
    case CallError::ArgumentType: return QString::fromLatin1(kErrorArgumentType);
    }
    return QString::fromLatin1(kErrorFailed);
}

}  // namespace

std::optional<PeerCredentials> peerCredentials(int socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
        cred.pid <= 0)
        return std::nullopt;
    return PeerCredentials{cred.uid, cred.pid};
}

bool peerAllowed(const std::optional<PeerCredentials>& peer, uid_t ownUid) {
    return peer.has_value() && peer->pid > 0 && peer->uid == ownUid;
}

QString unansweredText(const QString& member) {
    return QStringLiteral("Der Aufruf von „%1“ blieb ohne Antwort.").arg(member);
}

PendingCall::~PendingCall() {
    if (finished) return;
    local = nullptr;
    finish(Result<Variant>::failure(unansweredText(member)));
}

void PendingCall::finish(const Result<Variant>& answer) {
    if (finished) return;
    finished = true;
    if (local) {
        local(answer);
        return;
    }
    if (!channel) return;
    if (answer.ok()) Bus::instance().noteHandedOut(answer.value(), client);
    if (!channel->wantsReply()) return;
    if (answer.ok())
        channel->reply(QVariant::fromValue(QDBusVariant(encode(answer.value(), Direction::Answer))));
    else
        channel->error(errorName, answer.message());
}

QVariant encode(const Variant& value, Direction dir) {
    using T = Variant::Type;
    switch (value.type()) {
    case T::Nothing: return tagged(QStringLiteral("nothing"), {});
    case T::Missing: return tagged(QStringLiteral("missing"), {});
    case T::Text: return QVariant(value.text());
    case T::Integer: {
        const qint64 i = value.integer();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return QVariant(static_cast<int>(i));
        return QVariant(static_cast<qlonglong>(i));
    }
    case T::Number: return QVariant(value.number());
    case T::Logical: return QVariant(value.logical());
    case T::Date: {
        const QDate d = value.date();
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
            if (!o) return tagged(QStringLiteral("nothing"), {});
            Result<QString> path = o->exportedPath();
            if (!path) return tagged(QStringLiteral("nothing"), {});
            if (dir == Direction::Answer) return QVariant::fromValue(QDBusObjectPath(path.value()));
            return reference(Bus::instance().ownName(), path.value());
        }
        return reference(ref.service(), ref.path());
    }
    }
    return tagged(QStringLiteral("nothing"), {});
}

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
    case QMetaType::LongLong:
        return Variant(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return mismatch(QStringLiteral("t"));
        return Variant(static_cast<qint64>(u));
    }
    case QMetaType::QStringList: {
        VariantList list;
        for (const QString& s : value.toStringList()) list.append(Variant(s));
        return Variant(list);
    }
    case QMetaType::QByteArray: {
        VariantList list;
        for (char c : value.toByteArray()) list.append(Variant(static_cast<qint64>(static_cast<unsigned char>(c))));
        return Variant(list);
    }
    case QMetaType::QVariantList: {
        VariantList list;
        for (const QVariant& e : value.toList()) {
            Result<Variant> d = decode(e, peer, dir);
            if (!d) return d;
            list.append(d.value());
        }
        return Variant(list);
    }
    default:
        break;
    }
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
    return mismatch(QString::fromLatin1(value.metaType().name()));
}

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

void runCall(AutomationObject* object, CallContext& call) {
    Result<Variant> answer = object->invoke(call);
    if (call.isMalformed()) {
        const QString why = answer.ok() ? QString() : answer.message();
        answer = object->malformedCall(call, call.malformedError(), why);
        if (!answer.ok()) call.pending()->errorName = errorNameFor(call.malformedError());
    }
    if (call.isDeferred()) return;
    call.pending()->finish(answer);
}

// ---------------------------------------------------------------------------------------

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
    if (!isConnected())
        return Status::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus."));
    if (!connection().registerVirtualObject(QString::fromLatin1(kObjectRoot), subtreeDispatcher(),
                                            QDBusConnection::SubPath))
        return Status::failure(QStringLiteral("Der Pfad %1 ist auf dem D-Bus schon belegt.")
                                   .arg(QString::fromLatin1(kObjectRoot)));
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
            QMetaObject::invokeMethod(this, [this, client] { clientVanished(client); }, Qt::QueuedConnection);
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

QString Bus::introspect(const QString& path) const {
    QString xml;
    if (objects_.contains(path)) {
        xml += QStringLiteral(
            "  <interface name=\"de.korvalin.Automation\">\n"
            "    <method name=\"Invoke\">\n"
            "      <arg name=\"member\" type=\"s\" direction=\"in\"/>\n"
            "      <arg name=\"kind\" type=\"i\" direction=\"in\"/>\n"
            "      <arg name=\"args\" type=\"av\" direction=\"in\"/>\n"
            "      <arg name=\"result\" type=\"v\" direction=\"out\"/>\n"
            "    </method>\n"
            "    <method name=\"Members\">\n"
            "      <arg name=\"names\" type=\"as\" direction=\"out\"/>\n"
            "    </method>\n"
            "    <method name=\"AddRef\"/>\n"
            "    <method name=\"Release\"/>\n"
            "  </interface>\n");
    }
    if (path == QLatin1String(kObjectRoot)) {
        for (auto it = objects_.constBegin(); it != objects_.constEnd(); ++it) {
            if (it.key().startsWith(QLatin1String(kObjectRoot) + QLatin1Char('/')) && it.value())
                xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(it.key().mid(int(qstrlen(kObjectRoot)) + 1));
        }
    }
    return xml;
}

namespace {

// Our interface, or a call with none that is not the standard introspection.
bool isOurs(const IncomingCall& call) {
    if (call.interface.isEmpty()) return call.member != QLatin1String("Introspect");
    return call.interface == QLatin1String(kInterface);
}

// The way back to a caller on the bus.
class BusReply : public ReplyChannel {
public:
    BusReply(QDBusMessage message, QDBusConnection connection)
        : message_(std::move(message)), connection_(std::move(connection)) {
        message_.setDelayedReply(true);
    }
    bool wantsReply() const override { return message_.isReplyRequired(); }
    void reply(const QVariant& value) override {
        connection_.send(value.isValid() ? message_.createReply(value) : message_.createReply());
    }
    void error(const QString& name, const QString& text) override {
        connection_.send(message_.createErrorReply(name, text));
    }

private:
    QDBusMessage message_;
    QDBusConnection connection_;
};

}  // namespace

bool Bus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    IncomingCall call;
    call.interface = message.interface();
    call.member = message.member();
    // What Qt answers itself is left to it before anything of the message is read.
    if (!isOurs(call)) return false;
    call.path = message.path();
    call.signature = message.signature();
    call.arguments = message.arguments();
    call.sender = message.service();
    call.channel = std::make_shared<BusReply>(message, connection);
    return serve(std::move(call), QString());
}

// A direct connection answers what it is asked beyond our interface itself: introspection as
// Qt would, every other standard method as unknown.
void Bus::serveDirect(const QString& peer, IncomingCall call) {
    const QString path = call.path;
    const QString member = call.member;
    std::shared_ptr<ReplyChannel> channel = call.channel;
    if (serve(std::move(call), peer)) return;
    if (member == QLatin1String("Introspect")) {
        channel->reply(QStringLiteral(
                           "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                           "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
                       introspect(path) +
                       QStringLiteral("  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                                      "    <method name=\"Introspect\">\n"
                                      "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
                                      "    </method>\n"
                                      "  </interface>\n</node>\n"));
        return;
    }
    channel->error(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                   QStringLiteral("Unbekannte Methode %1.").arg(member));
}

bool Bus::serve(IncomingCall call, const QString& peer) {
    if (!isOurs(call)) return false;
    const QString& member = call.member;

    ReplyChannel& channel = *call.channel;
    auto replyError = [&](const QString& name, const QString& text) {
        channel.error(name, text);
        return true;
    };
    const bool direct = !peer.isEmpty();
    if (direct && member == QLatin1String(kPeerAttachMember)) {
        attachPeer(call, peer);
        return true;
    }
    const QString client = direct ? peers_.value(peer).client : call.sender;
    if (direct && client.isEmpty())
        return replyError(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                          QStringLiteral("Die Direktverbindung ist noch keinem Client zugeordnet."));
    if (!direct && member == QLatin1String(kPeerAddressMember) && call.path == QLatin1String("/")) {
        channel.reply(QVariant(peerAddress()));
        return true;
    }

    QPointer<AutomationObject> object = objects_.value(call.path);
    if (!object)
        return replyError(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                          QStringLiteral("Kein Automatisierungsobjekt unter %1.").arg(call.path));

    if (member == QLatin1String("AddRef")) {
        addRef(client);
        channel.reply(QVariant());
        return true;
    }
    if (member == QLatin1String("Release")) {
        // Released on its own path, an object that lives for its clients goes when the last
        // of them lets go; the client's reference to the server is a Release at "/".
        if (object->releasedByClient() && call.path != QLatin1String("/"))
            dropHolder(object, client);
        else
            release(client);
        channel.reply(QVariant());
        return true;
    }
    if (member == QLatin1String("Members")) {
        channel.reply(QVariant(object->memberNames()));
        return true;
    }
    if (member != QLatin1String("Invoke"))
        return replyError(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                          QStringLiteral("Unbekannte Methode %1.").arg(member));
    if (call.signature != QLatin1String("siav"))
        return replyError(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                          QStringLiteral("Invoke erwartet (s member, i kind, av args), nicht (%1).")
                              .arg(call.signature));

    const QString name = call.arguments.value(0).toString();
    const int kind = call.arguments.value(1).toInt();
    int badIndex = -1;
    Result<VariantList> args = decodeArguments(call.arguments.value(2), client, &badIndex);

    auto pending = std::make_shared<PendingCall>();
    pending->member = name;
    pending->client = client;
    pending->channel = std::move(call.channel);

    VariantList values = args.ok() ? args.value() : VariantList();
    auto serveCall = [object, pending, name, kind, badIndex](const VariantList& values, const QString& sender) {
        if (!object) {
            pending->errorName = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
            pending->finish(Result<Variant>::failure(QStringLiteral("Das Automatisierungsobjekt gibt es nicht mehr.")));
            return;
        }
        CallContext call(name, static_cast<CallKind>(kind), values, sender);
        call.setPending(pending);
        if (badIndex >= 0) {
            Result<Variant> why = call.argumentTypeError(badIndex, QStringLiteral("Automatisierungswert"));
            Result<Variant> answer = object->malformedCall(call, CallError::ArgumentType, why.message());
            if (!answer.ok()) pending->errorName = QString::fromLatin1(kErrorArgumentType);
            if (!call.isDeferred()) pending->finish(answer);
            return;
        }
        runCall(object.data(), call);
    };

    // A call from the bus is served from the event loop rather than from inside Qt's message
    // delivery, so that a member may run a modal window (a nested loop) or answer later. A
    // call over a direct connection reaches us from the event loop already, on this thread
    // and outside the bus library, which is the same place: it is served at once. The member
    // still sees calls one at a time and in their order.
    if (direct && object->thread() == QThread::currentThread()) {
        serveCall(values, client);
        return true;
    }
    QMetaObject::invokeMethod(
        object.data(), [serveCall, values, client]() { serveCall(values, client); }, Qt::QueuedConnection);
    return true;
}

}  // namespace platform::com::internal
