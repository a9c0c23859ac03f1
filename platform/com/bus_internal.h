// Internal to platform/com: the process's side of the session bus (exported objects, the wire
// form of Variants, client reference counts). Not for use outside this directory.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_object.h"
#include "platform/com/variant.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class QDBusServiceWatcher;

namespace platform::com::internal {

class PeerServer;

inline constexpr char kInterface[] = "de.korvalin.Automation";
inline constexpr char kObjectRoot[] = "/obj";
inline constexpr char kErrorUnknownMember[] = "de.korvalin.Automation.Error.UnknownMember";
inline constexpr char kErrorArgumentCount[] = "de.korvalin.Automation.Error.ArgumentCount";
inline constexpr char kErrorArgumentType[] = "de.korvalin.Automation.Error.ArgumentType";
inline constexpr char kErrorFailed[] = "de.korvalin.Automation.Error.Failed";

// The way one call's answer goes back over the connection it came on (the bus, or a direct
// connection).
class ReplyChannel {
public:
    virtual ~ReplyChannel() = default;
    // False when the caller asked for no answer.
    virtual bool wantsReply() const = 0;
    // An invalid value gives an answer without arguments.
    virtual void reply(const QVariant& value) = 0;
    virtual void error(const QString& name, const QString& text) = 0;
};

// A method call as it reached us, its arguments as Qt D-Bus hands them out.
struct IncomingCall {
    QString path;
    QString interface;
    QString member;
    QString signature;
    QVariantList arguments;
    // The caller's unique bus name (a call over a direct connection carries none).
    QString sender;
    std::shared_ptr<ReplyChannel> channel;
};

// A call waiting for its answer: from a connection (the channel to answer on) or from this
// process (a callback).
struct PendingCall {
    // The member called, for the text of a call left unanswered.
    QString member;
    // The caller's unique bus name, behind a direct connection too.
    QString client;
    std::shared_ptr<ReplyChannel> channel;
    std::function<void(const Result<Variant>&)> local;
    bool finished = false;
    // The error name for a failure; set when the call was malformed.
    QString errorName = QString::fromLatin1(kErrorFailed);

    void finish(const Result<Variant>& answer);
    // A call whose last handle goes unanswered (a deferred answer dropped, an object gone
    // before its queued call ran) fails, so that the caller does not wait for ever.
    ~PendingCall();
};

// The credentials the kernel recorded for the other end of a direct connection's socket.
struct PeerCredentials {
    uid_t uid = 0;
    pid_t pid = 0;
};
// Those of a connected Unix socket; empty when they cannot be read.
std::optional<PeerCredentials> peerCredentials(int socket);
// Only processes of this user may talk to our objects over a direct connection; a connection
// without credentials (anonymous) is refused.
bool peerAllowed(const std::optional<PeerCredentials>& peer, uid_t ownUid);

// The method a client calls over the bus for the address of the server's direct socket, and
// the one it then calls over the direct connection to name its bus connection.
inline constexpr char kPeerAddressMember[] = "PeerAddress";
inline constexpr char kPeerAttachMember[] = "AttachPeer";

// The failure of a call that ended without an answer.
QString unansweredText(const QString& member);

// Wire form (see variant.h). A plain object path names an object of the server called: in an
// answer, one of the answering connection; in the arguments of a call, one of the receiving
// process (a path it does not have names one of the calling connection).
enum class Direction { Argument, Answer };
// The structures of the wire form: a tag with its text ("nothing", "missing", "date") and an
// object reference (bus name and path).
struct TaggedWire {
    QString tag;
    QString payload;
};
struct ReferenceWire {
    QString service;
    QDBusObjectPath path;
};
// A value read from a libdbus message that has no Variant form; decode() fails with its text.
struct UnreadableWire {
    QString why;
};
void registerWireTypes();
// The failure text for a D-Bus value (named by its signature or type) without a Variant form.
QString noAutomationValueText(const QString& what);
// Exports local objects on the way.
QVariant encode(const Variant& value, Direction direction);
// peer: the bus name of the connection the value came from. Fails for a D-Bus value that has
// no Variant form.
Result<Variant> decode(const QVariant& value, const QString& peer, Direction direction);
// The "av" argument of Invoke; badIndex gets the index of the first bad element.
Result<VariantList> decodeArguments(const QVariant& av, const QString& peer, int* badIndex);

// Runs one call on an object the way the bus does: malformed calls through malformedCall(),
// the answer through pending unless the member deferred it.
void runCall(AutomationObject* object, CallContext& call);

class Bus : public QObject {
    Q_OBJECT
public:
    static Bus& instance();

    QDBusConnection connection() const;
    bool isConnected() const;
    // This process's unique bus name.
    QString ownName() const;
    // Does the bus name belong to this process (its unique name or a name it owns)?
    bool isOwnService(const QString& service) const;

    Result<QString> exportObject(AutomationObject* object);
    // Also reachable at "/" (the first class object of the process).
    Status exportAsRoot(AutomationObject* object);
    void unexport(AutomationObject* object);
    AutomationObject* objectAt(const QString& path) const;
    QString pathOf(const AutomationObject* object) const;

    // Client reference counts (AddRef / Release from the bus, or a vanished connection).
    void addRef(const QString& client);
    void release(const QString& client);
    int clientCount() const { return total_; }
    // The objects released by their clients that an answer hands to `client` (nested arrays
    // included) are held by that client from now on.
    void noteHandedOut(const Variant& answer, const QString& client);
    // The clients holding such an object.
    QStringList holdersOf(const AutomationObject* object) const;

    // Listens for direct connections of our own clients (see peerAddress()). Called when the
    // first class object is exported; a failure leaves the clients on the bus.
    void startPeerServer();
    // The address of the direct socket, empty when there is none.
    QString peerAddress() const;
    // Test hook: the user whose processes may connect directly (default: this process's).
    void setPeerUidForTesting(std::optional<uid_t> uid) { peerUidOverride_ = uid; }

    // Serves one message addressed to one of our paths; false lets Qt answer it (introspection).
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection);
    // Serves one call, from the bus (peer empty) or from a direct connection; false for one of
    // the standard interfaces, which the connection answers.
    bool serve(IncomingCall call, const QString& peer);
    QString introspect(const QString& path) const;

signals:
    void clientCountChanged(int count);

private:
    Bus();
    ~Bus() override;
    bool acceptPeer(const QString& peer, const std::optional<PeerCredentials>& credentials);
    void serveDirect(const QString& peer, IncomingCall call);
    void attachPeer(const IncomingCall& call, const QString& peer);
    Status ensureSubtreeRegistered();
    void clientVanished(const QString& client);
    void watchClient(const QString& client);
    // The client lets go of the object; the last one to do so releases it.
    void dropHolder(AutomationObject* object, const QString& client);

    QHash<QString, QPointer<AutomationObject>> objects_;  // path -> object
    QHash<const AutomationObject*, QString> paths_;
    quint64 nextId_ = 1;
    bool subtreeRegistered_ = false;
    bool rootRegistered_ = false;
    QHash<QString, int> clients_;
    QHash<const AutomationObject*, QStringList> holders_;
    int total_ = 0;
    QDBusServiceWatcher* watcher_ = nullptr;
    struct Peer {
        PeerCredentials credentials;
        QString client;  // empty until attached
    };
    std::unique_ptr<PeerServer> peerServer_;
    QHash<QString, Peer> peers_;  // direct connection -> peer
    std::optional<uid_t> peerUidOverride_;
};

}  // namespace platform::com::internal

Q_DECLARE_METATYPE(platform::com::internal::TaggedWire)
Q_DECLARE_METATYPE(platform::com::internal::ReferenceWire)
Q_DECLARE_METATYPE(platform::com::internal::UnreadableWire)
