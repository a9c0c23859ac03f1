/*
 * Carries DDE transactions as blocking method calls on the D-Bus session bus. Connecting yields a
 * conversation number, which execute and disconnect send back, so a topic must be connected before
 * a command can run. Bus errors come back as a failed Status with a German message.
 */
#include "app/core/cad/acad_dde.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace marovelion {

struct DdeClient::Impl {
    QString service;
    QString busName;
    QString topic;
    uint conversation = 0;
    bool connected = false;
};

namespace {

platform::Status failed(const QString& what, const QDBusMessage& reply) {
    return platform::Status::failure(
        QStringLiteral("DDE-Verbindung: %1 fehlgeschlagen (%2)").arg(what, reply.errorMessage()));
}

QDBusMessage callDde(const QString& busName, const QString& method, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(busName, QStringLiteral("/"),
                                                      QLatin1String(platform::dde::kDdeInterface), method);
    msg.setArguments(args);
    // A transaction that takes longer than this is treated as failed; the caller's retry
    // rule decides what happens next.
    return QDBusConnection::sessionBus().call(msg, QDBus::Block, 30000);
}

}  // namespace

DdeClient::DdeClient(QString service) : d_(std::make_unique<Impl>()) {
    d_->service = std::move(service);
    d_->busName = platform::dde::ddeBusName(d_->service);
}

DdeClient::~DdeClient() { disconnect(); }

bool DdeClient::isConnected() const { return d_->connected; }

platform::Status DdeClient::connectTopic(const QString& topic) {
    // Ends an earlier conversation while its number is still stored; the new number overwrites it
    // below.
    disconnect();
    QDBusMessage reply = callDde(d_->busName, QStringLiteral("Connect"), {topic});
    // A reply without arguments counts as a failure too, since there is no conversation number to
    // read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return failed(QStringLiteral("Verbindung zu %1/%2").arg(d_->service, topic), reply);
    d_->topic = topic;
    d_->conversation = reply.arguments().first().toUInt();
    d_->connected = true;
    return {};
}

platform::Status DdeClient::execute(const QString& command) {
    if (!d_->connected)
        return platform::Status::failure(QStringLiteral("DDE-Verbindung: keine Verbindung zu %1").arg(d_->service));
    QDBusMessage reply = callDde(d_->busName, QStringLiteral("Execute"), {d_->conversation, command});
    // A failed command leaves the connected flag set, so the caller can try again on the same
    // conversation.
    if (reply.type() != QDBusMessage::ReplyMessage) return failed(QStringLiteral("Execute"), reply);
    return {};
}

void DdeClient::disconnect() {
    if (!d_->connected) return;
    // Cleared before the call, so the client counts as disconnected whatever the other side
    // answers.
    d_->connected = false;
    QDBusMessage msg = QDBusMessage::createMethodCall(
        d_->busName, QStringLiteral("/"), QLatin1String(platform::dde::kDdeInterface), QStringLiteral("Disconnect"));
    msg.setArguments({d_->conversation});
    // The reply is ignored; the wait, which the destructor also goes through, ends after at most 5
    // seconds.
    QDBusConnection::sessionBus().call(msg, QDBus::Block, 5000);
}

}  // namespace marovelion
