// The simulator's endpoints besides its automation class: the release-14 command channel and
// the test side's control.
//
// Both live on a bus connection of their own. The command channel owns the bus name of the
// DDE service "autocad.r14.dde" (see platform/dde/dde_protocol.h); the control owns
// "de.korvalin.acadsim.control" (+ "." + KORVALIN_DDE_SCOPE when set) and answers at
// "/control" on the interface "de.korvalin.Acadsim.Control":
//   SetBusy(d seconds)              busy from now on for that long (negative: for ever, 0: no more)
//   RefuseCommands(s pattern, i n)  refuse commands containing the pattern n times (n < 0: always)
//   FailOn(s member)                answer every call of that member with an error
//   CrashOn(s member)               end at once when that member is called ("DDE": a transaction)
//   ClearFaults()
//   Pid() -> u                      the process id
// For example: gdbus call --session --dest de.korvalin.acadsim.control --object-path /control
//   --method de.korvalin.Acadsim.Control.SetBusy 5
#pragma once

#include "platform/base/result.h"
#include "tools/acadsim/sim_application.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QWidget>

#include <functional>

namespace acadsim {

QString controlBusName();

class DdeEndpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.korvalin.Dde")
public:
    explicit DdeEndpoint(SimApplication* app) : app_(app) {}
public slots:
    uint Connect(const QString& topic);
    void Execute(uint conversation, const QString& command);
    void Disconnect(uint conversation);

private:
    SimApplication* app_;
    QMap<uint, QString> conversations_;
    uint next_ = 1;
};

class ControlEndpoint : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.korvalin.Acadsim.Control")
public:
    ControlEndpoint(SimApplication* app, std::function<double()> clock) : app_(app), clock_(std::move(clock)) {}
public slots:
    void SetBusy(double seconds);
    void RefuseCommands(const QString& pattern, int times);
    void CrashOn(const QString& member);
    void FailOn(const QString& member);
    void ClearFaults();
    uint Pid();

private:
    SimApplication* app_;
    std::function<double()> clock_;
};

// The simulator's window for other programs (platform/dde/desktop_windows.h).
class WindowsEndpoint : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.korvalin.Desktop.Windows")
public:
    WindowsEndpoint(SimApplication* app, QWidget* window) : app_(app), window_(window) {}
public slots:
    qulonglong FindWindow(const QString& title);
    bool ShowMaximized(qulonglong handle);
    bool BringToFront(qulonglong handle);

private:
    SimApplication* app_;
    QWidget* window_;
};

// Opens the connection and claims the names; a failure carries the reason.
platform::Status openSideChannels(SimApplication* app, QWidget* window, std::function<double()> clock);

}  // namespace acadsim
