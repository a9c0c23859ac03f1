// Internal to platform/com: a client's connection to one server's direct socket, on libdbus
// itself rather than on Qt D-Bus. Qt runs every connection on a thread of its own, so that a
// call and its answer cross between threads twice on the caller's side; on this link the
// calling thread writes the call and reads the answer itself, which spares two thread
// wake-ups a round trip (the server's side is PeerServer). The bus and every other client stay
// on Qt D-Bus. After sending, the link looks at its socket briefly before the thread sleeps
// (brief_spin.h).
//
// A link is used only from the thread that opened it (a call from another thread goes by the
// bus). While a call waits, the thread's events are served (user input waits), so that a
// server may call back and QCoreApplication::exit() ends a long wait.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QSocketNotifier;
class QThread;
struct DBusConnection;
struct DBusPendingCall;

namespace platform::com::internal {

// What came back for one call.
struct DirectAnswer {
    enum class Kind {
        Reply,       // value: the answer's variant, in the form decode() reads
        Error,       // errorName, errorMessage: the server's error
        Invalid,     // no answer or not one of Invoke's (an empty reply, a wrong type)
        Unreadable,  // unreadable: why the answer has no automation value
    };
    Kind kind = Kind::Invalid;
    QVariant value;
    QString errorName;
    QString errorMessage;
    QString unreadable;
};

class DirectLink {
public:
    // Connects to the server's direct socket and names our bus connection `ownName` to it.
    // Null on any failure (no socket, refused, no answer within ten seconds).
    static std::unique_ptr<DirectLink> open(const QString& address, const QString& ownName);
    ~DirectLink();
    DirectLink(const DirectLink&) = delete;
    DirectLink& operator=(const DirectLink&) = delete;

    // False once the server closed the link (it ended, or refused us later).
    bool isConnected() const;
    // Connected, and this is the thread that opened it.
    bool isUsableHere() const;

    // Invoke(member, kind, args) on the object at `path`; args as encode() gives them. Waits
    // without a time-out; from the first second on, a Peer.Ping a second keeps the server's
    // connection busy.
    DirectAnswer invoke(const QString& path, const QString& member, int kind, const QVariantList& args);

private:
    struct Wait;
    DirectLink() = default;
    // Reads and writes what the socket allows without blocking and completes the calls it
    // answers.
    void pump();
    // The call is answered, or the link closed.
    bool answered(DBusPendingCall* pending) const;
    void waitFor(DBusPendingCall* pending);
    void ping();

    DBusConnection* connection_ = nullptr;
    int socket_ = -1;
    QSocketNotifier* readable_ = nullptr;
    QThread* thread_ = nullptr;
    QList<Wait*> waits_;  // innermost last
};

}  // namespace platform::com::internal
