// The wire form of automation values: the D-Bus type every kind of value travels as (what
// gdbus, busctl and python3-dbus clients see and send), and that each comes back as itself,
// over a real connection in both directions and when a value is handed on within the process.
#include "platform/com/bus_internal.h"
#include "platform/com/wire_form_cases.h"
#include "platform/testing/process_harness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>

#include <memory>

using platform::Result;
using namespace platform::com;
using internal::Direction;
using namespace platform::com::testing_wire;

namespace {

// Answers every call with its first argument, decoded and encoded again as an answer.
class EchoObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        received = message;
        const QVariant first = message.arguments().value(0);
        Result<Variant> value = internal::decode(first, kPeer, Direction::Argument);
        if (!value) {
            connection.send(message.createErrorReply(QStringLiteral("de.korvalin.Test.Error"), value.message()));
            return true;
        }
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(internal::encode(value.value(), Direction::Answer)))));
        return true;
    }
    QDBusMessage received;
};

using testing_env::waitFor;

// A client and a server over a real peer-to-peer connection; the server echoes.
class WireForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isConnected());
        QObject::connect(&server_, &QDBusServer::newConnection, [this](const QDBusConnection& peer) {
            QDBusConnection(peer).registerVirtualObject(QStringLiteral("/echo"), &echo_);
            serverSide_ = peer.name();
        });
        client_ = QDBusConnection::connectToPeer(server_.address(), kClientName);
        ASSERT_TRUE(client_.isConnected());
        ASSERT_TRUE(waitFor([&] { return !serverSide_.isEmpty(); }));
    }
    void TearDown() override {
        QDBusConnection::disconnectFromPeer(kClientName);
        if (!serverSide_.isEmpty()) QDBusConnection::disconnectFromPeer(serverSide_);
    }
    // Sends `value` as the one argument of Echo and waits for the answer.
    QDBusMessage echo(const QVariant& value) {
        echo_.received = QDBusMessage();
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), QStringLiteral("/echo"),
                                                           QStringLiteral("de.korvalin.Test"), QStringLiteral("Echo"));
        call << QVariant::fromValue(QDBusVariant(value));
        QDBusPendingCall pending = client_.asyncCall(call);
        if (!waitFor([&] { return pending.isFinished(); })) return QDBusMessage();
        return pending.reply();
    }

    inline static const QString kClientName = QStringLiteral("wire-form-client");
    QDBusServer server_{QStringLiteral("unix:tmpdir=/tmp")};
    EchoObject echo_;
    QString serverSide_;
    QDBusConnection client_{QString()};
};

TEST_F(WireForm, EveryKindOfValueTravelsAsItsDBusTypeAndComesBackAsItself) {
    for (const ValueCase& c : valueCases()) {
        SCOPED_TRACE(c.what);
        const QDBusMessage answer = echo(internal::encode(c.value, Direction::Argument));
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());

        EXPECT_EQ(echo_.received.signature(), QStringLiteral("v"));
        EXPECT_EQ(signatureInside(echo_.received.arguments().value(0)), QString::fromLatin1(c.signature));
        ASSERT_EQ(answer.arguments().size(), 1);
        EXPECT_EQ(signatureInside(answer.arguments().constFirst()), QString::fromLatin1(c.signature));

        Result<Variant> back = internal::decode(answer.arguments().constFirst(), kPeer, Direction::Answer);
        ASSERT_TRUE(back.ok()) << qPrintable(back.message());
        EXPECT_TRUE(back.value() == c.value);
    }
}

// A structure other than the two of the wire form, sent by a foreign client, is refused with
// its own signature in the message, whichever of its fields differ.
TEST_F(WireForm, AStructureOfAnotherShapeIsRefusedNamingItsSignature) {
    for (const ForeignStructure& shape : foreignStructures()) {
        SCOPED_TRACE(shape.signature);
        const QDBusMessage answer = echo(QVariant::fromValue(shape.written()));
        EXPECT_EQ(signatureInside(echo_.received.arguments().value(0)), QString::fromLatin1(shape.signature));
        ASSERT_EQ(answer.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(answer.errorMessage(),
                  QStringLiteral("Der D-Bus-Wert (%1) hat keine Entsprechung als Automatisierungswert.")
                      .arg(QString::fromLatin1(shape.signature)));
    }
}

// A value encoded in this process and decoded in it again without travelling (a message Qt
// delivers within the process keeps its values as they were put in).
TEST_F(WireForm, ValuesHandedOnWithinTheProcessComeBackAsThemselves) {
    for (const Direction dir : {Direction::Argument, Direction::Answer}) {
        for (const ValueCase& c : valueCases()) {
            SCOPED_TRACE(c.what);
            Result<Variant> back = internal::decode(internal::encode(c.value, dir), kPeer, dir);
            ASSERT_TRUE(back.ok()) << qPrintable(back.message());
            EXPECT_TRUE(back.value() == c.value);
        }
    }
}

}  // namespace
