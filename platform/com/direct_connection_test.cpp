// The direct connection beside the bus: who may connect, what an unattached connection may
// do, and that calls on it are served in order, one at a time, on the objects' thread.
#include "platform/com/bus_internal.h"
#include "platform/com/local_server.h"
#include "platform/com/peer_calls_test_support.h"
#include "platform/testing/process_harness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

using platform::Result;
using namespace platform::com;
using internal::Bus;
using internal::PeerCredentials;
using testing_peer::answerOf;

namespace {

TEST(DirectConnection, OnlyConnectionsWithThisUsersCredentialsAreAllowed) {
    // The server's own user id is passed in, so the cases with root can be tested without running
    // as root. Ids must be equal: root gets no exception in either direction, and a peer with
    // process id 0 is refused even when its user matches.
    struct Case {
        const char* what;
        std::optional<PeerCredentials> peer;
        uid_t own;
        bool allowed;
    };
    const Case cases[] = {
        {"same user", PeerCredentials{1000, 4711}, 1000, true},
        {"root as the server's user", PeerCredentials{0, 4711}, 0, true},
        {"another user", PeerCredentials{1001, 4711}, 1000, false},
        {"root calling a user's server", PeerCredentials{0, 4711}, 1000, false},
        {"a user calling root's server", PeerCredentials{1000, 4711}, 0, false},
        {"no credentials (anonymous)", std::nullopt, 1000, false},
        {"no process", PeerCredentials{1000, 0}, 1000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(internal::peerAllowed(c.peer, c.own), c.allowed) << c.what;
}

using testing_env::waitFor;

QDBusMessage invokeMessage(const QString& member, const QVariantList& args) {
    return testing_peer::invokeMessage(QStringLiteral("/"), member, args);
}

QDBusMessage attachMessage(const QString& client) {
    // A direct connection has no bus daemon to route messages, so the destination stays empty. The
    // one argument is the bus name under which the client wants to be known.
    QDBusMessage msg =
        QDBusMessage::createMethodCall(QString(), QStringLiteral("/"), QString::fromLatin1(internal::kInterface),
                                       QString::fromLatin1(internal::kPeerAttachMember));
    msg << client;
    return msg;
}

class DirectConnectionServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "tests need a session bus (dbus-run-session)";
        // Process id and counter keep the class name unique on the shared session bus, across test
        // programs running at once and across the tests here: process 4711 uses
        // "KvDirect4711x1.Server", then "KvDirect4711x2.Server".
        static int cases = 0;
        progId_ = QStringLiteral("KvDirect%1x%2.Server").arg(QCoreApplication::applicationPid()).arg(++cases);
        root_.addMethod(
            "Step",
            [this](CallContext& c) -> Result<Variant> {
                // busy_ is set for as long as a call is being served. A call that finds it set was
                // let in before the previous one had returned.
                if (busy_) overlapped_ = true;
                if (QThread::currentThread() != qApp->thread()) offThread_ = true;
                busy_ = true;
                served_ << c.arg(0).integer();
                QThread::usleep(200);  // long enough for a second call to arrive meanwhile
                busy_ = false;
                // Echoing the argument lets a test match each answer to its call.
                return c.arg(0);
            },
            1, 1);
        ASSERT_TRUE(server_.registerClass(progId_, &root_).ok());
        // connect() needs this address. It is checked after the class is registered, so a server
        // without a direct socket fails here and not in a confusing way later.
        ASSERT_FALSE(Bus::instance().peerAddress().isEmpty());
    }
    void TearDown() override {
        // Bus is shared by the whole process, so a user id left set here would carry over into the
        // tests that follow.
        Bus::instance().setPeerUidForTesting(std::nullopt);
        // Qt keeps a peer connection under its name until it is disconnected by that name; letting
        // go of the QDBusConnection object is not enough. The names start again at 1 in each test,
        // so they must be free by then.
        for (const QString& name : names_) QDBusConnection::disconnectFromPeer(name);
        server_.shutdown();
    }

    QDBusConnection connect() {
        const QString name = QStringLiteral("direct-test-%1").arg(names_.size() + 1);
        // Recorded before connecting, so TearDown() also covers an attempt that failed. The names
        // must differ within a test, since Qt returns the existing connection for a name already
        // in use.
        names_ << name;
        return QDBusConnection::connectToPeer(Bus::instance().peerAddress(), name);
    }

    QString progId_;
    LocalServer server_{QStringList{QStringLiteral("test")}};
    AutomationObject root_;
    // The arguments of the calls served, in the order in which they ran; the tests judge order and
    // refusal by it.
    QList<qint64> served_;
    bool busy_ = false, overlapped_ = false, offThread_ = false;
    QStringList names_;
};

TEST(DirectConnection, TheCredentialsOfASocketsOtherEndAreRead) {
    int ends[2];
    // Both ends belong to this process, so the credentials read must be its own user and process
    // id.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const std::optional<PeerCredentials> cred = internal::peerCredentials(ends[0]);
    ASSERT_TRUE(cred.has_value());
    EXPECT_EQ(cred->uid, ::getuid());
    EXPECT_EQ(cred->pid, ::getpid());
    ::close(ends[0]);
    ::close(ends[1]);
    // No socket (a closed descriptor, a pipe): nothing to go by, so no credentials.
    EXPECT_FALSE(internal::peerCredentials(ends[0]).has_value());
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_FALSE(internal::peerCredentials(pipe[0]).has_value());
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST_F(DirectConnectionServer, CallsBeforeAttachingOrWithAnotherNameAreRefused) {
    QDBusConnection peer = connect();
    ASSERT_TRUE(peer.isConnected());
    // The socket connects without trouble; what is missing is the attach call. Until it succeeds,
    // calls must be answered with an error and not reach the object.
    QDBusMessage before = answerOf(peer.asyncCall(invokeMessage("Step", {1})));
    EXPECT_EQ(before.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(before.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    // A bus name that is not this process's (the bus daemon's own), and one nobody has.
    for (const char* name : {"org.freedesktop.DBus", ":1.999999", ""}) {
        QDBusMessage refused = answerOf(peer.asyncCall(attachMessage(QString::fromLatin1(name))));
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage) << name;
    }
    // Failed attempts to attach must not count as attaching: the call is still refused, and the
    // empty list below proves that "Step" did not run.
    EXPECT_EQ(answerOf(peer.asyncCall(invokeMessage("Step", {2}))).type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(served_.isEmpty());
}

TEST_F(DirectConnectionServer, AnotherUsersConnectionIsClosedUnserved) {
    // Makes the connection of this very process look like another user's, so no second account is
    // needed. The attach below names the right bus name, which leaves the user as the only reason
    // for refusal.
    Bus::instance().setPeerUidForTesting(::getuid() + 1);
    QDBusConnection peer = connect();
    // The socket connects; the server closes it as soon as it sees the credentials.
    QDBusMessage attach = answerOf(peer.asyncCall(attachMessage(QDBusConnection::sessionBus().baseService())));
    EXPECT_EQ(attach.type(), QDBusMessage::ErrorMessage);
    // The close reaches the client some time after the error, hence the wait. The connection is
    // looked up by name each time to get its current state.
    EXPECT_TRUE(waitFor([&] { return !QDBusConnection(names_.last()).isConnected(); }));
    EXPECT_TRUE(served_.isEmpty());
}

TEST_F(DirectConnectionServer, PipelinedCallsAreServedInOrderOneAtATimeOnTheObjectsThread) {
    QDBusConnection peer = connect();
    ASSERT_TRUE(peer.isConnected());
    QDBusMessage attached = answerOf(peer.asyncCall(attachMessage(QDBusConnection::sessionBus().baseService())));
    ASSERT_EQ(attached.type(), QDBusMessage::ReplyMessage) << qPrintable(attached.errorMessage());
    // A second direct client besides, attached too: its calls interleave with the first's.
    QDBusConnection other = connect();
    ASSERT_EQ(answerOf(other.asyncCall(attachMessage(QDBusConnection::sessionBus().baseService()))).type(),
              QDBusMessage::ReplyMessage);

    // All 120 calls are sent before the first answer is awaited, so later ones queue up while an
    // earlier one is still being served.
    QList<QDBusPendingCall> first, second;
    for (int i = 0; i < 60; ++i) {
        first << peer.asyncCall(invokeMessage("Step", {i}));
        second << other.asyncCall(invokeMessage("Step", {1000 + i}));
    }
    for (int i = 0; i < 60; ++i) {
        const QDBusMessage a = answerOf(first[i]);
        const QDBusMessage b = answerOf(second[i]);
        ASSERT_EQ(a.type(), QDBusMessage::ReplyMessage) << qPrintable(a.errorMessage());
        ASSERT_EQ(b.type(), QDBusMessage::ReplyMessage) << qPrintable(b.errorMessage());
        // The answer wraps its value in a D-Bus variant. Comparing it with the number sent shows
        // that answers are not swapped between calls or between the two connections.
        EXPECT_EQ(a.arguments().value(0).value<QDBusVariant>().variant().toLongLong(), i);
        EXPECT_EQ(b.arguments().value(0).value<QDBusVariant>().variant().toLongLong(), 1000 + i);
    }
    EXPECT_FALSE(overlapped_);
    EXPECT_FALSE(offThread_);
    ASSERT_EQ(served_.size(), 120);
    QList<qint64> mine, theirs;
    // Order is promised within a connection only, not between the two. The numbers tell them
    // apart: 0 to 59 came over the first connection, 1000 to 1059 over the second.
    for (qint64 v : served_) (v < 1000 ? mine : theirs) << v;
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(mine.value(i), i);
        EXPECT_EQ(theirs.value(i), 1000 + i);
    }
}

// Standard methods beyond our interface are answered on the direct connection as the bus
// answers them: introspection with our interface, everything else as unknown.
TEST_F(DirectConnectionServer, IntrospectionIsAnsweredAndOtherStandardMethodsAreUnknown) {
    QDBusConnection peer = connect();
    ASSERT_EQ(answerOf(peer.asyncCall(attachMessage(QDBusConnection::sessionBus().baseService()))).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage xml = answerOf(peer.asyncCall(QDBusMessage::createMethodCall(
        QString(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"))));
    ASSERT_EQ(xml.type(), QDBusMessage::ReplyMessage) << qPrintable(xml.errorMessage());
    const QString text = xml.arguments().value(0).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("<interface name=\"de.korvalin.Automation\">"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("<method name=\"Invoke\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("org.freedesktop.DBus.Introspectable")));
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        QString(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    // GetAll takes the interface name as its argument, so the call is well formed and is refused
    // for the method alone.
    getAll << QString::fromLatin1(internal::kInterface);
    const QDBusMessage unknown = answerOf(peer.asyncCall(getAll));
    ASSERT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    // An unknown method must not cost the client its connection: a normal call afterwards still
    // works, and it is the only one that reached the object.
    EXPECT_EQ(answerOf(peer.asyncCall(invokeMessage("Step", {3}))).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(served_, QList<qint64>{3});
}

}  // namespace
