// Internal to platform/com: the server's side of the direct socket, on libdbus in the thread
// that starts it rather than on Qt D-Bus. Qt reads every connection on a thread of its own and
// hands each call across to the objects' thread and its answer back; here the thread that
// serves the objects reads the calls and writes the answers itself, which spares two thread
// wake-ups a round trip. Peers speak plain D-Bus and cannot tell the two apart.
//
// Only processes of this user connect: libdbus authenticates the connection as this process's
// user (EXTERNAL only, no anonymous authentication), and accept() is asked with the socket's
// credentials before anything of the connection is served.
//
// Calls reach call() from the event loop, never from inside libdbus, one at a time and in the
// order each connection sent them, so that a member may run a modal window or answer later;
// a call that arrives meanwhile is served from the nested loop, as a posted event would be.
// The peer interface (Ping) is answered by libdbus itself.
#pragma once

#include "platform/com/bus_internal.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct DBusConnection;
struct DBusServer;

namespace platform::com::internal {

class PeerServer : public QObject {
public:
    struct Handlers {
        // A new connection from the process with these credentials; false closes it unserved.
        std::function<bool(const QString& peer, const std::optional<PeerCredentials>& credentials)> accept;
        std::function<void(const QString& peer, IncomingCall call)> call;
        // The other end closed the connection (not called for close()).
        std::function<void(const QString& peer)> closed;
    };

    // Listens at `address` ("unix:tmpdir=/tmp" gives an abstract socket). Null when it cannot.
    static std::unique_ptr<PeerServer> listen(const QString& address, Handlers handlers);
    ~PeerServer() override;

    // The address a client connects to.
    QString address() const;
    // Closes one connection; the answers of its calls still running go nowhere.
    void close(const QString& peer);

private:
    struct Connection;
    explicit PeerServer(Handlers handlers);
    static void newConnection(DBusServer* server, DBusConnection* connection, void* self);
    void closed(const QString& peer);

    Handlers handlers_;
    DBusServer* server_ = nullptr;
    QString address_;
    quint64 nextPeer_ = 1;
    std::shared_ptr<int> alive_;
    QHash<QString, std::shared_ptr<Connection>> connections_;
};

}  // namespace platform::com::internal
