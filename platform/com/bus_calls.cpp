// One call's way back: the pending answer that is sent once (or fails as unanswered), the error
// name of a malformed call, running a call as the bus does, and the credentials a direct
// caller's socket carries (bus_internal.h).
#include "platform/com/bus_internal.h"

#include <QDBusVariant>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::com::internal {

namespace {

// Every CallError has its own case; the return after the switch serves a value outside the
// enumeration, so the caller gets an error name either way.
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
    // The kernel writes back how much it filled in, and a length other than that of ucred counts
    // as a failure, as does a pid of 0 or less.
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
    // A local callback is dropped here, not run from the destructor; only a channel gets the
    // failure.
    local = nullptr;
    finish(Result<Variant>::failure(unansweredText(member)));
}

void PendingCall::finish(const Result<Variant>& answer) {
    if (finished) return;
    // Set before anything is sent, so that a callback that leads back into finish() cannot answer
    // twice.
    finished = true;
    if (local) {
        local(answer);
        return;
    }
    if (!channel) return;
    // The client is recorded as holder before the reply leaves, thus before it can release what it
    // was handed.
    if (answer.ok()) Bus::instance().noteHandedOut(answer.value(), client);
    if (!channel->wantsReply()) return;
    if (answer.ok())
        channel->reply(QVariant::fromValue(QDBusVariant(encode(answer.value(), Direction::Answer))));
    else
        channel->error(errorName, answer.message());
}

void runCall(AutomationObject* object, CallContext& call) {
    Result<Variant> answer = object->invoke(call);
    if (call.isMalformed()) {
        const QString why = answer.ok() ? QString() : answer.message();
        answer = object->malformedCall(call, call.malformedError(), why);
        // Must come before finish(), which reads errorName for a failure. An answer
        // malformedCall() turned into a success needs none.
        if (!answer.ok()) call.pending()->errorName = errorNameFor(call.malformedError());
    }
    // Whoever holds the pending handle now finishes it; if all handles go first, its destructor
    // does.
    if (call.isDeferred()) return;
    call.pending()->finish(answer);
}

}  // namespace platform::com::internal
