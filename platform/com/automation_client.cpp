#include "platform/com/automation_client.h"

#include "platform/com/answer_wait.h"
#include "platform/com/bus_internal.h"
#include "platform/com/direct_link.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QHash>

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
    }
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    const QString& service() const { return service_; }

    // The direct connection when it stands and this thread may use it; null for the bus.
    DirectLink* direct() const {
        if (!direct_) return nullptr;
        if (!direct_->isConnected()) {
            // The server closed it (it ended, or refused us later): the bus from now on.
            direct_.reset();
            return nullptr;
        }
        return direct_->isUsableHere() ? direct_.get() : nullptr;
    }
    bool isDirect() const { return direct_ && direct_->isConnected(); }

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
        QDBusMessage msg =
            QDBusMessage::createMethodCall(service_, QStringLiteral("/"), QString::fromLatin1(kInterface), member);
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
        QDBusMessage ask = QDBusMessage::createMethodCall(
            service_, QStringLiteral("/"), QString::fromLatin1(kInterface), QString::fromLatin1(kPeerAddressMember));
        const QDBusMessage where = bus.connection().call(ask, QDBus::Block, 10000);
        if (where.type() != QDBusMessage::ReplyMessage || where.arguments().size() != 1) return;
        const QString address = where.arguments().constFirst().toString();
        if (address.isEmpty()) return;
        direct_ = DirectLink::open(address, bus.ownName());
    }

    QString service_;
    mutable std::unique_ptr<DirectLink> direct_;
};

}  // namespace internal

namespace {

QString failureText(const QString& member, const QString& name, const QString& message) {
    if (name.startsWith(QLatin1String("de.korvalin.Automation.Error.")) && !message.isEmpty()) return message;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral(
                   "Der Automatisierungsserver ist nicht erreichbar; der Aufruf von „%1“ ist fehlgeschlagen (%2).")
            .arg(member, message);
    return QStringLiteral("Der Aufruf von „%1“ ist fehlgeschlagen: %2 (%3)").arg(member, message, name);
}

// Serves events until the answer to `pending`, a call to `peer`, is there.
QDBusMessage waitForAnswer(const QDBusConnection& bus, const QDBusPendingCall& pending, const QString& peer) {
    internal::AnswerWait wait;
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &watcher, [&] { wait.wake(); });
    wait.run([&] { return pending.isFinished(); },
             [&] {
                 const QDBusMessage ping = QDBusMessage::createMethodCall(
                     peer, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
                 bus.asyncCall(ping, 10000);
             });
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
    if (!bus.isConnected()) return Result<Variant>::failure(QStringLiteral("Keine Verbindung zum D-Bus-Sitzungsbus."));

    // Held for the call: a callback served while waiting may let go of the last other handle.
    const std::shared_ptr<internal::ServerLink> link = link_;
    // Qt marshals a QVariantList as "av" straight into the message; the direct link writes
    // the same values.
    QVariantList list;
    list.reserve(args.size());
    for (const Variant& a : args) list.append(internal::encode(a, internal::Direction::Argument));
    auto noAnswer = [&] {
        return Result<Variant>::failure(
            QStringLiteral("Der Automatisierungsserver gab auf „%1“ keine gültige Antwort.").arg(member));
    };
    auto unreadable = [&](const QString& why) {
        return Result<Variant>::failure(QStringLiteral("Die Antwort auf „%1“ ist unlesbar: %2").arg(member, why));
    };
    auto decoded = [&](const QVariant& answer, const QString& peer) {
        Result<Variant> value = internal::decode(answer, peer, internal::Direction::Answer);
        return value ? value : unreadable(value.message());
    };

    // No time-out on either way: the server may keep the caller waiting behind a modal window.
    // Our own objects keep being served meanwhile (a server may call back), user input waits.
    if (internal::DirectLink* direct = link->direct()) {
        const internal::DirectAnswer answer = direct->invoke(path_, member, static_cast<int>(kind), list);
        switch (answer.kind) {
        case internal::DirectAnswer::Kind::Reply: return decoded(answer.value, link->service());
        case internal::DirectAnswer::Kind::Error:
            return Result<Variant>::failure(failureText(member, answer.errorName, answer.errorMessage));
        case internal::DirectAnswer::Kind::Unreadable: return unreadable(answer.unreadable);
        case internal::DirectAnswer::Kind::Invalid: break;
        }
        return noAnswer();
    }

    const QDBusConnection connection = bus.connection();
    QDBusMessage msg = QDBusMessage::createMethodCall(link->service(), path_, QString::fromLatin1(internal::kInterface),
                                                      QStringLiteral("Invoke"));
    msg << member << static_cast<int>(kind) << QVariant(list);
    const QDBusMessage reply =
        waitForAnswer(connection, connection.asyncCall(msg, std::numeric_limits<int>::max()), link->service());
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Result<Variant>::failure(failureText(member, reply.errorName(), reply.errorMessage()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return noAnswer();
    return decoded(reply.arguments().constFirst(), reply.service().isEmpty() ? link->service() : reply.service());
}

void AutomationClient::release() {
    link_.reset();
    local_ = ObjectRef();
    path_.clear();
}

}  // namespace platform::com
