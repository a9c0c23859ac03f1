// The direct link writes calls and reads answers with libdbus itself: a Qt D-Bus server must
// see the same D-Bus types our Qt path sends, and every answer must read as Qt would read it.
#include "platform/com/direct_link.h"

#include "platform/com/bus_internal.h"
#include "platform/com/wire_form_cases.h"
#include "platform/testing/process_harness.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <QSize>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

using platform::Result;
using namespace platform::com;
using internal::DirectAnswer;
using internal::Direction;
using internal::DirectLink;
using namespace platform::com::testing_wire;

namespace {

// A structure of its own shape, as a foreign server might answer.
using Fields = std::function<void(QDBusArgument&)>;

// Stands in for a server's direct socket: AttachPeer is answered, Invoke "Echo" answers its
// first argument decoded and encoded again, "Fail" an error, "Shape" the structure `shape`
// writes. It serves on a thread of its own, as a server in another process would, since the
// link waits for the answer to AttachPeer without serving events.
class FakeServer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Held until the handler returns, past the sending of the answer. When the test thread has
        // its answer and calls seen(), it waits for this handler to finish and then reads settled
        // fields.
        std::lock_guard<std::mutex> lock(mutex);
        // AttachPeer is answered before `received` is set, so the checks on path and signature
        // never look at the attach message.
        if (message.member() == QLatin1String(internal::kPeerAttachMember)) {
            attachedAs = message.arguments().value(0).toString();
            connection.send(message.createReply());
            return true;
        }
        received = message;
        // Argument 2 is the `av` of Invoke's `siav`. It arrives still marshalled, so its elements
        // are taken out one by one between beginArray() and endArray().
        const QDBusArgument av = message.arguments().value(2).value<QDBusArgument>();
        QVariantList args;
        av.beginArray();
        while (!av.atEnd()) args.append(av.asVariant());
        av.endArray();
        // Empty for calls without arguments, as the tests of Fail and Shape make them;
        // constFirst() needs a list that is not empty.
        firstSignature = args.isEmpty() ? QString() : signatureInside(args.constFirst());
        const QString member = message.arguments().value(0).toString();
        if (member == QLatin1String("Fail")) {
            connection.send(message.createErrorReply(QString::fromLatin1(internal::kErrorFailed),
                                                     QStringLiteral("Geht nicht: Größe")));
            return true;
        }
        if (member == QLatin1String("Shape")) {
            // The fields go straight into a QDBusArgument, so a test can answer with any structure
            // without registering a D-Bus type for it. The structure travels inside the variant
            // that an answer to Invoke consists of.
            QDBusArgument structure;
            structure.beginStructure();
            shape(structure);
            structure.endStructure();
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(structure)))));
            return true;
        }
        // Without arguments decode() gets an invalid QVariant instead of an access past the end.
        // Decoding as an argument and encoding as an answer takes each value through both
        // directions of the wire form.
        Result<Variant> value = internal::decode(args.value(0), kPeer, Direction::Argument);
        if (!value) {
            // A value that does not decode goes back as an error, so the test fails on the
            // answer's kind and prints this message.
            connection.send(message.createErrorReply(QStringLiteral("de.korvalin.Test.Error"), value.message()));
            return true;
        }
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(internal::encode(value.value(), Direction::Answer)))));
        return true;
    }
    std::mutex mutex;
    QString attachedAs;
    QDBusMessage received;
    QString firstSignature;
    Fields shape;
};

// The QDBusServer is a local of run(), so it is created, served and destroyed on this thread,
// while the fake and the promise are members the test thread can reach before start().
class ServerThread : public QThread {
public:
    FakeServer fake;
    std::promise<QString> address;

protected:
    void run() override {
        QDBusServer server(QStringLiteral("unix:tmpdir=/tmp"));
        QStringList peers;
        QObject::connect(&server, &QDBusServer::newConnection, [&](const QDBusConnection& peer) {
            // SubPath lets the one object registered at "/" receive calls for the paths below it,
            // such as /obj/1. `peer` is copied because registering needs a non-const connection;
            // the copy refers to the same connection.
            QDBusConnection(peer).registerVirtualObject(QStringLiteral("/"), &fake,
                                                        QDBusConnection::VirtualObjectRegisterOption::SubPath);
            peers << peer.name();
        });
        // Set once the connection handler is in place, so no client learns the address before the
        // fake can be registered for it. If the server does not listen, the empty address makes
        // SetUp() fail instead of blocking on the promise.
        address.set_value(server.isConnected() ? server.address() : QString());
        exec();
        // Reached when quit() has ended the loop. The names were collected because
        // disconnectFromPeer() finds a connection by its name.
        for (const QString& p : peers) QDBusConnection::disconnectFromPeer(p);
    }
};

class DirectLinkTest : public ::testing::Test {
protected:
    // The future is taken and the fake moved before the thread runs; a QObject can be moved only
    // from the thread it lives in, which is still the test's. get() then blocks until run() has
    // set an address.
    void SetUp() override {
        std::future<QString> address = server_.address.get_future();
        server_.fake.moveToThread(&server_);
        server_.start();
        const QString where = address.get();
        ASSERT_FALSE(where.isEmpty());
        link_ = DirectLink::open(where, QStringLiteral(":1.42"));
        ASSERT_TRUE(link_);
        ASSERT_TRUE(link_->isUsableHere());
        EXPECT_EQ(seen([](FakeServer& f) { return f.attachedAs; }), QStringLiteral(":1.42"));
    }
    // The link closes while its server still runs; then the thread is ended and joined, since
    // destroying a running QThread ends the program. googletest calls this after a failed SetUp()
    // too, when link_ may be null.
    void TearDown() override {
        link_.reset();
        server_.quit();
        server_.wait();
    }
    // Runs `read` under the fake's mutex. The lambdas return by value, so the caller compares a
    // copy that the server thread can no longer change.
    template <typename F>
    auto seen(F read) -> decltype(read(std::declval<FakeServer&>())) {
        std::lock_guard<std::mutex> lock(server_.fake.mutex);
        return read(server_.fake);
    }
    // Must come before the Shape call: the fake runs whatever is stored then, and an empty
    // std::function would throw.
    void setShape(Fields fields) {
        std::lock_guard<std::mutex> lock(server_.fake.mutex);
        server_.fake.shape = std::move(fields);
    }

    ServerThread server_;
    std::unique_ptr<DirectLink> link_;
};

// Each value is checked on the way in by the signature the Qt server saw and on the way back by
// decoding the answer; a value sent with another D-Bus type could still compare equal after the
// round trip.
TEST_F(DirectLinkTest, EveryKindOfValueIsSentAsQtSendsItAndComesBackAsItself) {
    for (const ValueCase& c : valueCases()) {
        SCOPED_TRACE(c.what);
        const DirectAnswer answer = link_->invoke(QStringLiteral("/obj/1"), QStringLiteral("Echo"), 0,
                                                  {internal::encode(c.value, Direction::Argument)});
        ASSERT_EQ(answer.kind, DirectAnswer::Kind::Reply) << qPrintable(answer.errorMessage + answer.unreadable);
        const QDBusMessage received = seen([](FakeServer& f) { return f.received; });
        EXPECT_EQ(received.path(), QStringLiteral("/obj/1"));
        EXPECT_EQ(received.interface(), QString::fromLatin1(internal::kInterface));
        // s is the member, i the kind and av the argument list, whatever the value. The value's
        // own type shows only inside its variant, which is what firstSignature records.
        EXPECT_EQ(received.signature(), QStringLiteral("siav"));
        EXPECT_EQ(seen([](FakeServer& f) { return f.firstSignature; }), QString::fromLatin1(c.signature));
        Result<Variant> back = internal::decode(answer.value, kPeer, Direction::Answer);
        ASSERT_TRUE(back.ok()) << qPrintable(back.message());
        EXPECT_TRUE(back.value() == c.value);
    }
}

// Values libdbus must not be handed (it ends the program on a malformed string or path) fail
// the call before anything is sent, and the link goes on.
TEST_F(DirectLinkTest, ArgumentsWithoutAWireFormFailTheCallAndTheLinkGoesOn) {
    struct Case {
        const char* what;
        QVariant argument;
    };
    const std::vector<Case> cases = {
        {"text with a NUL", QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))},
        {"reference with an empty path", QVariant::fromValue(internal::ReferenceWire{kPeer, QDBusObjectPath()})},
        {"a type of no wire form", QVariant(QSize(1, 2))},
        {"an array holding one", QVariant(QVariantList{QVariant(1), QVariant(QSize(1, 2))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DirectAnswer answer = link_->invoke(QStringLiteral("/obj/1"), QStringLiteral("Echo"), 0, {c.argument});
        EXPECT_EQ(answer.kind, DirectAnswer::Kind::Error);
        EXPECT_EQ(answer.errorName, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        EXPECT_EQ(answer.errorMessage, QStringLiteral("Die Argumente lassen sich nicht als D-Bus-Werte senden."));
        // A plain 7 has to come back as 7 after each refusal, so the connection is still usable
        // and the answer belongs to this call.
        const DirectAnswer next = link_->invoke(QStringLiteral("/obj/1"), QStringLiteral("Echo"), 0, {QVariant(7)});
        ASSERT_EQ(next.kind, DirectAnswer::Kind::Reply);
        EXPECT_EQ(internal::decode(next.value, kPeer, Direction::Answer).value(), Variant(7));
    }
    // The object path is checked like the arguments: "kein Pfad" lacks the leading slash and holds
    // a blank, so it is no D-Bus path.
    const DirectAnswer badPath = link_->invoke(QStringLiteral("kein Pfad"), QStringLiteral("Echo"), 0, {QVariant(1)});
    EXPECT_EQ(badPath.kind, DirectAnswer::Kind::Error);
    EXPECT_EQ(badPath.errorName, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
}

TEST_F(DirectLinkTest, AnErrorAnswerKeepsItsNameAndText) {
    const DirectAnswer answer = link_->invoke(QStringLiteral("/obj/1"), QStringLiteral("Fail"), 0, {});
    ASSERT_EQ(answer.kind, DirectAnswer::Kind::Error);
    EXPECT_EQ(answer.errorName, QString::fromLatin1(internal::kErrorFailed));
    // The ö and ß also check that the text is read as UTF-8.
    EXPECT_EQ(answer.errorMessage, QStringLiteral("Geht nicht: Größe"));
}

// An answer is read into what Qt hands out for it: the two structures of the wire form as
// such, any other structure refused with its signature.
TEST_F(DirectLinkTest, AnswersAreReadAsQtReadsThem) {
    struct Case {
        const char* signature;
        Fields fields;
        Variant value;
    };
    // The signature only labels the trace here; the decoded value is what counts. The pair "date",
    // "2026-12-16" must become a QDate, and kPeer with /obj/9 an ObjectRef.
    const std::vector<Case> wireForm = {
        {"(ss)", [](QDBusArgument& a) { a << QStringLiteral("date") << QStringLiteral("2026-12-16"); },
         Variant(QDate(2026, 12, 16))},
        {"(so)", [](QDBusArgument& a) { a << kPeer << QDBusObjectPath(QStringLiteral("/obj/9")); },
         Variant(ObjectRef(kPeer, QStringLiteral("/obj/9")))},
    };
    for (const Case& c : wireForm) {
        SCOPED_TRACE(c.signature);
        setShape(c.fields);
        const DirectAnswer answer = link_->invoke(QStringLiteral("/obj/1"), QStringLiteral("Shape"), 0, {});
        ASSERT_EQ(answer.kind, DirectAnswer::Kind::Reply) << qPrintable(answer.unreadable);
        Result<Variant> back = internal::decode(answer.value, kPeer, Direction::Answer);
        ASSERT_TRUE(back.ok()) << qPrintable(back.message());
        EXPECT_TRUE(back.value() == c.value);
    }
    for (const ForeignStructure& shape : foreignStructures()) {
        SCOPED_TRACE(shape.signature);
        setShape(shape.fields);
        const DirectAnswer answer = link_->invoke(QStringLiteral("/obj/1"), QStringLiteral("Shape"), 0, {});
        // The server did answer, so the kind is Unreadable and not Error. The expected text is
        // built from the shape's signature, which must therefore match what its `fields` write.
        ASSERT_EQ(answer.kind, DirectAnswer::Kind::Unreadable);
        EXPECT_EQ(answer.unreadable, internal::noAutomationValueText(QString::fromLatin1(shape.signature)));
    }
}

}  // namespace
