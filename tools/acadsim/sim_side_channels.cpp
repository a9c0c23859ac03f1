#include "tools/acadsim/sim_side_channels.h"

#include "platform/dde/dde_protocol.h"
#include "platform/dde/desktop_windows.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

namespace acadsim {

QString controlBusName() {
    QString name = QStringLiteral("de.korvalin.acadsim.control");
    const QString scope = qEnvironmentVariable("KORVALIN_DDE_SCOPE");
    if (!scope.isEmpty()) name += QLatin1Char('.') + platform::dde::ddeBusNamePart(scope);
    return name;
}

uint DdeEndpoint::Connect(const QString& topic) {
    if (topic.compare(QLatin1String(platform::dde::kAcadDdeTopic), Qt::CaseInsensitive) != 0) {
        sendErrorReply(QStringLiteral("de.korvalin.Dde.Error.UnknownTopic"),
                       QStringLiteral("Unbekanntes Thema ") + topic);
        return 0;
    }
    conversations_.insert(next_, topic);
    return next_++;
}

void DdeEndpoint::Execute(uint conversation, const QString& command) {
    if (!conversations_.contains(conversation)) {
        sendErrorReply(QStringLiteral("de.korvalin.Dde.Error.NoConversation"), QStringLiteral("Keine Verbindung"));
        return;
    }
    SimAnswer a = app_->ddeExecute(conversations_.value(conversation), command);
    if (!a.ok) sendErrorReply(QStringLiteral("de.korvalin.Dde.Error.Failed"), a.description);
}

void DdeEndpoint::Disconnect(uint conversation) { conversations_.remove(conversation); }

void ControlEndpoint::SetBusy(double seconds) { app_->faults().setBusy(seconds, clock_()); }
void ControlEndpoint::RefuseCommands(const QString& pattern, int times) {
    app_->faults().refuseCommands(pattern, times);
}
void ControlEndpoint::CrashOn(const QString& member) { app_->faults().crashOn(member); }
void ControlEndpoint::FailOn(const QString& member) { app_->faults().failOn(member); }
void ControlEndpoint::ClearFaults() { app_->faults().clear(); }
uint ControlEndpoint::Pid() { return uint(QCoreApplication::applicationPid()); }

qulonglong WindowsEndpoint::FindWindow(const QString& title) {
    if (window_ && window_->windowTitle().compare(title, Qt::CaseInsensitive) == 0) return qulonglong(window_->winId());
    return 0;
}

bool WindowsEndpoint::ShowMaximized(qulonglong handle) {
    if (!window_ || qulonglong(window_->winId()) != handle) return false;
    app_->log().write({QStringLiteral("WINDOW"), QStringLiteral("maximized")});
    window_->showMaximized();
    window_->raise();
    window_->activateWindow();
    return true;
}

bool WindowsEndpoint::BringToFront(qulonglong handle) {
    if (!window_ || qulonglong(window_->winId()) != handle) return false;
    app_->log().write({QStringLiteral("WINDOW"), QStringLiteral("foreground")});
    window_->raise();
    window_->activateWindow();
    return true;
}

platform::Status openSideChannels(SimApplication* app, QWidget* window, std::function<double()> clock) {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("acadsim-side"));
    if (!bus.isConnected()) return platform::Status::failure(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    auto* dde = new DdeEndpoint(app);
    auto* control = new ControlEndpoint(app, std::move(clock));
    dde->setParent(qApp);
    control->setParent(qApp);
    auto* windows = new WindowsEndpoint(app, window);
    windows->setParent(qApp);
    if (!bus.registerObject(QStringLiteral("/"), dde, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/control"), control, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/windows"), windows, QDBusConnection::ExportAllSlots))
        return platform::Status::failure(QStringLiteral("Die Objekte des Simulators lassen sich nicht anmelden"));
    for (const QString& name : {platform::dde::ddeBusName(QLatin1String(platform::dde::kAcadDdeService)),
                                controlBusName(), platform::dde::desktopWindowsBusName()}) {
        auto reply = bus.interface()->registerService(name, QDBusConnectionInterface::ReplaceExistingService,
                                                      QDBusConnectionInterface::AllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
            return platform::Status::failure(QStringLiteral("Der Busname %1 ist belegt").arg(name));
    }
    return {};
}

}  // namespace acadsim
