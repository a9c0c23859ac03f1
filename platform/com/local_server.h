// The process as a local automation server: class objects, clients and the server's life.
//
// registerClass() exports the class object at the path "/" and claims the well-known bus
// name of its ProgID (busNameForProgId in class_registry.h); from then on clients bind it as
// "the running instance". When another process owns the name already, the request is queued
// by the bus: this process takes the name over when the other one ends.
//
// Clients announce themselves with the bus methods AddRef and Release (the client API does it
// for every server it holds a reference to); a client whose connection leaves the bus counts
// as released. A server started for automation (its command line holds "/Automation" or
// "-Automation", also "/Embedding") that is not interactive and not locked quits the
// application's event loop when its last client released it. A server started by a user is
// interactive from the start and keeps running.
//
// A server started for automation that no client takes up within the unclaimed time-out
// (two minutes by default; its creator died before binding it, or another instance won the
// race for the bus name) ends the same way, so no such process is left behind.
//
// A server without a window of its own should switch QApplication's quitOnLastWindowClosed off,
// or the close of the first modal window a call shows ends it.
//
// One LocalServer per process.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_object.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace platform::com {

// Whether one argument of a command line is a switch with which the automation runtime starts
// a local server: "/Automation" or "/Embedding", "-" in place of "/", in any letter case. The
// argument is the switch and nothing else: the command line is split at blanks first, so a
// blank belongs to the argument (a quoted file name " /Automation" is no switch).
bool isAutomationSwitch(const QString& argument);

class LocalServer : public QObject {
    Q_OBJECT
public:
    // The command line is taken from QCoreApplication::arguments().
    explicit LocalServer(QObject* parent = nullptr);
    explicit LocalServer(const QStringList& arguments, QObject* parent = nullptr);
    ~LocalServer() override;  // shutdown()

    // The server in this process, or nullptr.
    static LocalServer* instance();

    // Started by the automation runtime ("/Automation" on the command line)?
    bool startedForAutomation() const;

    // Interactive: a user controls the program's life. Starts as !startedForAutomation().
    bool interactive() const;
    void setInteractive(bool interactive);

    // A locked server does not end when its last client lets go. Locks nest.
    void lock();
    void unlock();
    bool isLocked() const;

    // Exports the class object at "/" and claims the ProgID's bus name. The object must live
    // until shutdown(). Several ProgIDs (of different classes) may be registered.
    Status registerClass(const QString& progId, AutomationObject* classObject);
    // Whether this process owns the ProgID's bus name now (false while queued).
    bool ownsName(const QString& progId) const;

    // Clients holding a reference, counted once per AddRef.
    int clientCount() const;

    // When the last client released an automation-started, non-interactive, unlocked server,
    // the application's event loop is quit (default). Switch that off to handle
    // lastClientReleased() yourself.
    void setQuitOnLastRelease(bool quit);
    // See the header comment; counted from registerClass(). 0 switches it off.
    void setUnclaimedTimeout(int milliseconds);

    // Gives the bus names up and unexports the class objects. Calls arriving afterwards find
    // no server. Safe to call more than once.
    void shutdown();

signals:
    void clientCountChanged(int count);
    // Emitted when the count drops to zero and the server may end (see above).
    void lastClientReleased();

private:
    void endIfUnused();

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform::com
