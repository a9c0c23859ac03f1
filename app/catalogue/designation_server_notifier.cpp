#include "app/catalogue/designation_server_notifier.h"

#include "platform/com/server_lookup.h"

namespace marovelion {

void notifyDesignationServer(const QString& serverProgId, const QString& request) {
    platform::Result<platform::com::AutomationClient> server = platform::com::bindRunning(serverProgId);
    if (!server.ok()) {
        // Only a registered server is started; without one there is nothing to wait for.
        if (!platform::com::localServerCommand(serverProgId).ok()) return;
        server = platform::com::createInstance(serverProgId, 20000);
        if (!server.ok()) return;
    }
    if (request == QLatin1String("REFRESHLIST"))
        static_cast<void>(server->call(QStringLiteral("REFRESHOBJLIST")));
    else if (request == QLatin1String("RECORDCHANGE"))
        static_cast<void>(server->call(QStringLiteral("NOTIFY"), 10));
}

}  // namespace marovelion
