// Serving on the bus and on direct connections: what a caller may introspect, the calls of our
// interface taken from a message, checked and run on the object they name (bus_internal.h).
#include "platform/com/bus_internal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QThread>

namespace platform::com::internal {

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
        channel->reply(
            QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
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
        return replyError(
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            QStringLiteral("Invoke erwartet (s member, i kind, av args), nicht (%1).").arg(call.signature));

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
