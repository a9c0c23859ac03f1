#include "app/core/application/designation_server.h"

#include "platform/com/server_lookup.h"

namespace marovelion {

bool QuitRunningDesignationServer() {
    auto server = platform::com::bindRunning(QStringLiteral("KVFSServ.Application"));
    if (!server.ok()) return false;
    // A server that does not answer the quit is ending already or gone.
    (void)server->call(QStringLiteral("QUIT"));
    return true;
}

}  // namespace marovelion
