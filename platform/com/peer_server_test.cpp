// The server's side of the direct socket on libdbus, against a Qt D-Bus client: who is
// served, that calls arrive as Qt hands them out, that answers go back from anywhere, and that
// a connection's end is noticed.
#include "platform/com/peer_server.h"

#include "platform/com/peer_calls_test_support.h"
#include "platform/com/wire_form_cases.h"
#include "platform/testing/process_harness.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <thread>

#include <unistd.h>

using platform::Result;
using namespace platform::com;
using internal::Direction;
using internal::IncomingCall;
using internal::PeerCredentials;
using internal::PeerServer;
using namespace platform::com::testing_wire;
using platform::com::testing_peer::answerOf;
using testing_env::waitFor;

namespace {

// Every call goes to the same path, /obj/3, which the first test expects to find again in
// IncomingCall::path. The arguments travel as one list behind the member and the call kind, so on
// the server they sit at index 2 of call.arguments, whatever their number.
QDBusMessage invokeMessage(const QString& member, const QVariantList& args) {
    return testing_peer::invokeMessage(QStringLiteral("/obj/3"), member, args);
}

// Client and server share this process, and the handlers run from the event loop of the thread
// running the test. Nothing reaches them until a test serves events, as waitFor and answerOf do,
// and the records below need no lock.
class PeerServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PeerServer::Handlers handlers;
        handlers.accept = [this](const QString& peer, const std::optional<PeerCredentials>& credentials) {
            // Noted before the decision, so refused connections are in offered_ too, whereas
            // callers_ holds a peer once per call.
            offered_ << peer;
            credentials_ = credentials;
            return accept_;
        };
        handlers.call = [this](const QString& peer, IncomingCall call) {
            callers_ << peer;
            // With no onCall_ set, a call is recorded but never answered, and a client waiting for
            // it would wait in vain.
            if (onCall_) onCall_(call);
        };
        handlers.closed = [this](const QString& peer) { closed_ << peer; };
        server_ = PeerServer::listen(QStringLiteral("unix:tmpdir=/tmp"), std::move(handlers));
        ASSERT_TRUE(server_);
        ASSERT_FALSE(server_->address().isEmpty());
    }
    void TearDown() override {
        // Qt keeps peer connections by name for the whole process, and connecting under a known
        // name hands back the old connection. Names start at 1 again in the next test, so they
        // have to be given up here.
        for (const QString& name : clients_) QDBusConnection::disconnectFromPeer(name);
        // The handlers write to this fixture's fields. server_ is declared before those fields and
        // would otherwise be destroyed after them.
        server_.reset();
    }

    QDBusConnection connect() {
        // clients_ only grows during a test, so a name is not used twice even after its client has
        // left: the first is peer-server-test-1, the second peer-server-test-2.
        const QString name = QStringLiteral("peer-server-test-%1").arg(clients_.size() + 1);
        clients_ << name;
        return QDBusConnection::connectToPeer(server_->address(), name);
    }

    // Every call is answered with its arguments decoded and the first one encoded again.
    void echo() {
        onCall_ = [](IncomingCall& call) {
            int bad = -1;
            // Index 0 is the member, 1 the call kind and 2 the argument list. On failure, bad
            // holds the position within that list, counted from 0.
            Result<VariantList> args = internal::decodeArguments(call.arguments.value(2), kPeer, &bad);
            if (!args) {
                // The two-argument arg() fills both places in one pass, so a percent sign in the
                // message is not taken for another placeholder.
                call.channel->error(QStringLiteral("de.korvalin.Test.Error"),
                                    QStringLiteral("%1: %2").arg(QString::number(bad), args.message()));
                return;
            }
            // Wrapped in a QDBusVariant, the answer has the outer signature v whatever the value;
            // the value's own type shows only inside.
            call.channel->reply(
                QVariant::fromValue(QDBusVariant(internal::encode(args.value().value(0), Direction::Answer))));
        };
    }

    std::unique_ptr<PeerServer> server_;
    bool accept_ = true;
    QStringList offered_, callers_, closed_, clients_;
    std::optional<PeerCredentials> credentials_;
    std::function<void(IncomingCall&)> onCall_;
};

TEST_F(PeerServerTest, CallsArriveAsQtHandsThemOutAndEveryValueComesBack) {
    std::optional<IncomingCall> last;
    echo();
    // The echo handler is copied first, because onCall_ is replaced next and would otherwise call
    // itself without end.
    auto echoing = onCall_;
    onCall_ = [&](IncomingCall& call) {
        // The copy shares the reply channel, which holds its own references to the call and its
        // connection. That is why wantsReply() can still be asked after the loop.
        last = call;
        echoing(call);
    };
    QDBusConnection client = connect();
    ASSERT_TRUE(client.isConnected());
    for (const ValueCase& c : valueCases()) {
        SCOPED_TRACE(c.what);
        const QDBusMessage answer = answerOf(
            client.asyncCall(invokeMessage(QStringLiteral("Echo"), {internal::encode(c.value, Direction::Argument)})));
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());
        EXPECT_EQ(answer.signature(), QStringLiteral("v"));
        EXPECT_EQ(signatureInside(answer.arguments().value(0)), QString::fromLatin1(c.signature));
        Result<Variant> back = internal::decode(answer.arguments().value(0), kPeer, Direction::Answer);
        ASSERT_TRUE(back.ok()) << qPrintable(back.message());
        EXPECT_TRUE(back.value() == c.value);
    }
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->path, QStringLiteral("/obj/3"));
    EXPECT_EQ(last->interface, QString::fromLatin1(internal::kInterface));
    EXPECT_EQ(last->member, QStringLiteral("Invoke"));
    // s is the member, i the call kind and av the list of arguments.
    EXPECT_EQ(last->signature, QStringLiteral("siav"));
    EXPECT_EQ(last->arguments.value(0).toString(), QStringLiteral("Echo"));
    // There is no bus in between to give the client a name, and the server leaves the sender
    // unset.
    EXPECT_TRUE(last->sender.isEmpty());
    EXPECT_TRUE(last->channel->wantsReply());
    // One connection is offered once, however many calls it carries.
    ASSERT_EQ(offered_.size(), 1);
    EXPECT_EQ(callers_.value(0), offered_.value(0));
}

// A value without a Variant form is told apart from its neighbours: the call learns which
// argument it was and why, in the words the Qt way uses.
TEST_F(PeerServerTest, ArgumentsWithoutAVariantFormAreNamedByPositionAndSignature) {
    echo();
    QDBusConnection client = connect();
    std::vector<std::pair<QString, QVariant>> foreign;
    for (const ForeignStructure& shape : foreignStructures())
        foreign.emplace_back(QString::fromLatin1(shape.signature), QVariant::fromValue(shape.written()));
    // An empty map is enough: its signature a{sv} comes from the declared key and value types, not
    // from entries.
    QDBusArgument dictionary;
    dictionary.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    dictionary.endMap();
    foreign.emplace_back(QStringLiteral("a{sv}"), QVariant::fromValue(dictionary));
    for (const auto& [signature, value] : foreign) {
        SCOPED_TRACE(qPrintable(signature));
        // The foreign value stands between two readable ones, so the expected position is 1; an
        // answer naming 0 or 2 would show that the list had shifted or the wrong element was
        // blamed.
        const QDBusMessage answer =
            answerOf(client.asyncCall(invokeMessage(QStringLiteral("Echo"), {QVariant(1), value, QVariant(2)})));
        ASSERT_EQ(answer.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(answer.errorMessage(), QStringLiteral("1: ") + internal::noAutomationValueText(signature));
    }
}

TEST_F(PeerServerTest, TheHandlerDecidesWhoIsServedFromTheSocketsCredentials) {
    // Has to be set before connecting, as the accept handler reads it when the connection comes
    // in.
    accept_ = false;
    QDBusConnection refused = connect();
    ASSERT_TRUE(waitFor([&] { return !offered_.isEmpty(); }));
    ASSERT_TRUE(credentials_.has_value());
    EXPECT_EQ(credentials_->uid, ::getuid());
    // The client lives in this very process, so the socket's credentials are our own.
    EXPECT_EQ(credentials_->pid, ::getpid());
    const QDBusMessage answer = answerOf(refused.asyncCall(invokeMessage(QStringLiteral("Echo"), {QVariant(1)})));
    EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(waitFor([&] { return !QDBusConnection(clients_.last()).isConnected(); }));
    EXPECT_TRUE(callers_.isEmpty());
    // A refused connection is never entered among the server's connections, so its end is not
    // reported either.
    EXPECT_TRUE(closed_.isEmpty());
}

TEST_F(PeerServerTest, AClientGoingIsReportedAndAConnectionClosedByTheServerIsNot) {
    echo();
    QString leavingPeer;
    {
        // Qt closes the socket when the last handle of the connection goes.
        QDBusConnection leaving = connect();
        ASSERT_EQ(answerOf(leaving.asyncCall(invokeMessage(QStringLiteral("Echo"), {QVariant(1)}))).type(),
                  QDBusMessage::ReplyMessage);
        leavingPeer = callers_.value(0);
        QDBusConnection::disconnectFromPeer(clients_.value(0));
    }
    ASSERT_TRUE(waitFor([&] { return !closed_.isEmpty(); }));
    EXPECT_EQ(closed_, QStringList{leavingPeer});

    QDBusConnection closing = connect();
    ASSERT_EQ(answerOf(closing.asyncCall(invokeMessage(QStringLiteral("Echo"), {QVariant(2)}))).type(),
              QDBusMessage::ReplyMessage);
    // Each client has made exactly one call so far, so index 0 is the one that left and index 1
    // this one.
    const QString closingPeer = callers_.value(1);
    ASSERT_NE(leavingPeer, closingPeer);
    // close() takes the connection out of the server's table itself, so no later end of it can
    // reach the closed handler.
    server_->close(closingPeer);
    EXPECT_TRUE(waitFor([&] { return !closing.isConnected(); }));
    // A report that must not come cannot be waited for; a wrong one gets some time to show up.
    testing_env::settle(50);
    EXPECT_EQ(closed_, QStringList{leavingPeer});
}

TEST_F(PeerServerTest, AnAnswerGivenOnAnotherThreadArrives) {
    std::thread answering;
    onCall_ = [&](IncomingCall& call) {
        // The thread needs its own share of the channel, since the call is gone once the handler
        // has returned.
        std::shared_ptr<internal::ReplyChannel> channel = call.channel;
        answering =
            std::thread([channel] { channel->reply(QVariant::fromValue(QDBusVariant(QStringLiteral("später")))); });
    };
    QDBusConnection client = connect();
    // The answer is queued to the server's thread, which is this one, so it goes out only while
    // answerOf serves events.
    const QDBusMessage answer = answerOf(client.asyncCall(invokeMessage(QStringLiteral("Later"), {})));
    // Joined after the wait, because the handler starts the thread only then, and before the
    // assertions, because leaving the test with a joinable thread would end the program.
    answering.join();
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());
    EXPECT_EQ(answer.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("später"));
}

// libdbus ends the program on a malformed text or error name: such answers go as errors.
TEST_F(PeerServerTest, AnswersLibdbusMustNotBeGivenGoAsErrors) {
    struct Case {
        const char* what;
        std::function<void(internal::ReplyChannel&)> answer;
        const char* errorName;
        QString errorText;
    };
    // Three characters: a, NUL, b. As a value it cannot be sent and the answer turns into an
    // error; as an error text its NUL becomes a space, giving "a b".
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const std::vector<Case> cases = {
        {"a text with a NUL as the answer",
         [nul](internal::ReplyChannel& c) { c.reply(QVariant::fromValue(QDBusVariant(nul))); }, internal::kErrorFailed,
         QStringLiteral("Die Antwort lässt sich nicht als D-Bus-Wert senden.")},
        {"an error text with a NUL",
         [nul](internal::ReplyChannel& c) { c.error(QString::fromLatin1(internal::kErrorFailed), nul); },
         internal::kErrorFailed, QStringLiteral("a b")},
        {"an invalid error name",
         [](internal::ReplyChannel& c) { c.error(QStringLiteral("kein Name"), QStringLiteral("Größe")); },
         internal::kErrorFailed, QStringLiteral("Größe")},
    };
    std::function<void(internal::ReplyChannel&)> answer;
    // Captured by reference, so each round only swaps answer before it makes its call.
    onCall_ = [&](IncomingCall& call) { answer(*call.channel); };
    QDBusConnection client = connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = c.answer;
        const QDBusMessage reply = answerOf(client.asyncCall(invokeMessage(QStringLiteral("Bad"), {})));
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.errorName));
        EXPECT_EQ(reply.errorMessage(), c.errorText);
    }
    // The same client is used throughout: a good answer now shows that the connection outlived the
    // bad ones.
    answer = [](internal::ReplyChannel& c) { c.reply(QVariant::fromValue(QDBusVariant(7))); };
    EXPECT_EQ(answerOf(client.asyncCall(invokeMessage(QStringLiteral("Good"), {}))).type(), QDBusMessage::ReplyMessage);
}

// A member that runs a nested loop (a modal window) sees the next call served from it, and
// both are answered.
TEST_F(PeerServerTest, ACallArrivingWhileAMemberRunsANestedLoopIsServedFromIt) {
    QStringList order;
    onCall_ = [&](IncomingCall& call) {
        const QString member = call.arguments.value(0).toString();
        order << member + QStringLiteral(" begins");
        if (member == QLatin1String("Modal")) {
            // Serves events within the handler, as a modal window would, until Quick has been
            // answered; if Quick were held back until Modal returned, this would run into its time
            // limit.
            EXPECT_TRUE(waitFor([&] { return order.contains(QStringLiteral("Quick ends")); }, 10000));
        }
        order << member + QStringLiteral(" ends");
        call.channel->reply(QVariant::fromValue(QDBusVariant(member)));
    };
    QDBusConnection client = connect();
    QDBusPendingCall modal = client.asyncCall(invokeMessage(QStringLiteral("Modal"), {}));
    // Both calls are sent before the first one is waited for. Whether the server reads them
    // together or one by one, Quick has to be served while Modal is still running.
    QDBusPendingCall quick = client.asyncCall(invokeMessage(QStringLiteral("Quick"), {}));
    EXPECT_EQ(answerOf(modal).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(answerOf(quick).type(), QDBusMessage::ReplyMessage);
    // Quick lies wholly inside Modal; one after the other would give "Modal ends" before "Quick
    // begins".
    EXPECT_EQ(order, (QStringList{"Modal begins", "Quick begins", "Quick ends", "Modal ends"}));
}

}  // namespace
