// The wire form of automation values: the D-Bus type every kind of value travels as (what
// gdbus, busctl and python3-dbus clients see and send), and that each comes back as itself,
// over a real connection in both directions and when a value is handed on within the process.
#include "platform/com/bus_internal.h"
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

#include <functional>
#include <memory>

using platform::Result;
using namespace platform::com;
using internal::Direction;

namespace {

// A unique bus name that is not ours, so that references to it stay references.
const QString kPeer = QStringLiteral(":1.4711");

struct Case {
    const char* what;
    Variant value;
    const char* signature;  // inside the variant
};

std::vector<Case> cases() {
    return {
        {"nothing", Variant(), "(ss)"},
        {"missing", Variant::missing(), "(ss)"},
        {"date", Variant(QDate(2026, 12, 15)), "(ss)"},
        {"empty date", Variant(QDate()), "(ss)"},
        {"text with umlauts", Variant(QStringLiteral("Bebauungsplan Größe")), "s"},
        {"empty text", Variant(QString()), "s"},
        {"small integer", Variant(qint64(-42)), "i"},
        {"integer beyond 32 bits", Variant(qint64(1) << 40), "x"},
        {"number", Variant(2.5), "d"},
        {"logical", Variant(false), "b"},
        {"empty array", Variant(VariantList{}), "av"},
        {"mixed array with an array inside",
         Variant(VariantList{Variant(QStringLiteral("a")), Variant(QDate(2026, 1, 31)),
                             Variant(VariantList{Variant(qint64(7)), Variant()}), Variant(true)}),
         "av"},
        {"reference to another process's object", Variant(ObjectRef(kPeer, QStringLiteral("/obj/7"))), "(so)"},
    };
}

QString signatureInside(const QVariant& argument) {
    if (argument.metaType() != QMetaType::fromType<QDBusVariant>()) return QStringLiteral("not a variant");
    const QVariant inner = argument.value<QDBusVariant>().variant();
    if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
        return inner.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(inner.metaType()));
}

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
        connection.send(message.createReply(
            QVariant::fromValue(QDBusVariant(internal::encode(value.value(), Direction::Answer)))));
        return true;
    }
    QDBusMessage received;
};

using testing_env::waitFor;

TEST(WireForm, EveryKindOfValueTravelsAsItsDBusTypeAndComesBackAsItself) {
    QDBusServer server(QStringLiteral("unix:tmpdir=/tmp"));
    ASSERT_TRUE(server.isConnected());
    EchoObject echo;
    QString serverSide;
    QObject::connect(&server, &QDBusServer::newConnection, [&](const QDBusConnection& peer) {
        QDBusConnection(peer).registerVirtualObject(QStringLiteral("/echo"), &echo);
        serverSide = peer.name();
    });
    const QString name = QStringLiteral("wire-form-client");
    QDBusConnection client = QDBusConnection::connectToPeer(server.address(), name);
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(waitFor([&] { return !serverSide.isEmpty(); }));

    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        echo.received = QDBusMessage();
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), QStringLiteral("/echo"),
                                                           QStringLiteral("de.korvalin.Test"), QStringLiteral("Echo"));
        call << QVariant::fromValue(QDBusVariant(internal::encode(c.value, Direction::Argument)));
        QDBusPendingCall pending = client.asyncCall(call);
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
        const QDBusMessage answer = pending.reply();
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());

        EXPECT_EQ(echo.received.signature(), QStringLiteral("v"));
        EXPECT_EQ(signatureInside(echo.received.arguments().value(0)), QString::fromLatin1(c.signature));
        ASSERT_EQ(answer.arguments().size(), 1);
        EXPECT_EQ(signatureInside(answer.arguments().constFirst()), QString::fromLatin1(c.signature));

        Result<Variant> back = internal::decode(answer.arguments().constFirst(), kPeer, Direction::Answer);
        ASSERT_TRUE(back.ok()) << qPrintable(back.message());
        EXPECT_TRUE(back.value() == c.value);
    }
    QDBusConnection::disconnectFromPeer(name);
    if (!serverSide.isEmpty()) QDBusConnection::disconnectFromPeer(serverSide);
}

// A structure other than the two of the wire form, sent by a foreign client, is refused with
// its own signature in the message, whichever of its fields differ.
TEST(WireForm, AStructureOfAnotherShapeIsRefusedNamingItsSignature) {
    QDBusServer server(QStringLiteral("unix:tmpdir=/tmp"));
    ASSERT_TRUE(server.isConnected());
    EchoObject echo;
    QString serverSide;
    QObject::connect(&server, &QDBusServer::newConnection, [&](const QDBusConnection& peer) {
        QDBusConnection(peer).registerVirtualObject(QStringLiteral("/echo"), &echo);
        serverSide = peer.name();
    });
    const QString name = QStringLiteral("wire-form-shapes");
    QDBusConnection client = QDBusConnection::connectToPeer(server.address(), name);
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(waitFor([&] { return !serverSide.isEmpty(); }));

    const QString s = QStringLiteral("nothing");
    struct Shape {
        const char* signature;
        std::function<void(QDBusArgument&)> fields;
    };
    const std::vector<Shape> shapes = {
        {"(s)", [&](QDBusArgument& a) { a << s; }},
        {"(si)", [&](QDBusArgument& a) { a << s << 1; }},
        {"(is)", [&](QDBusArgument& a) { a << 1 << s; }},
        {"(sss)", [&](QDBusArgument& a) { a << s << s << s; }},
        {"(soi)", [&](QDBusArgument& a) { a << s << QDBusObjectPath(QStringLiteral("/obj/1")) << 2; }},
        {"(sas)", [&](QDBusArgument& a) { a << s << QStringList{s}; }},
        {"(s(ss))", [&](QDBusArgument& a) {
             a << s;
             a.beginStructure();
             a << s << s;
             a.endStructure();
         }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.signature);
        QDBusArgument structure;
        structure.beginStructure();
        shape.fields(structure);
        structure.endStructure();
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), QStringLiteral("/echo"),
                                                           QStringLiteral("de.korvalin.Test"), QStringLiteral("Echo"));
        call << QVariant::fromValue(QDBusVariant(QVariant::fromValue(structure)));
        QDBusPendingCall pending = client.asyncCall(call);
        ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
        const QDBusMessage answer = pending.reply();
        EXPECT_EQ(signatureInside(echo.received.arguments().value(0)), QString::fromLatin1(shape.signature));
        ASSERT_EQ(answer.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(answer.errorMessage(),
                  QStringLiteral("Der D-Bus-Wert (%1) hat keine Entsprechung als Automatisierungswert.")
                      .arg(QString::fromLatin1(shape.signature)));
    }
    QDBusConnection::disconnectFromPeer(name);
    if (!serverSide.isEmpty()) QDBusConnection::disconnectFromPeer(serverSide);
}

// A value encoded in this process and decoded in it again without travelling (a message Qt
// delivers within the process keeps its values as they were put in).
TEST(WireForm, ValuesHandedOnWithinTheProcessComeBackAsThemselves) {
    for (const Direction dir : {Direction::Argument, Direction::Answer}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.what);
            Result<Variant> back = internal::decode(internal::encode(c.value, dir), kPeer, dir);
            ASSERT_TRUE(back.ok()) << qPrintable(back.message());
            EXPECT_TRUE(back.value() == c.value);
        }
    }
}

}  // namespace
