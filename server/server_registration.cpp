/*
 * Fills one record with the server's names, class identifier and program path; the values are
 * positional, so their order matters.
 */
#include "server/server_registration.h"

#include "server/kvfsserv.h"

namespace marovelion {

AutomationServerEntries kvfsEntries(const QString& programPath) {
    return {QLatin1String(kKvfsServerName),
            QLatin1String(kKvfsProgId),
            QLatin1String(kKvfsProgIdVersioned),
            QLatin1String(CLSID_KVFSSERV),
            programPath,
            true};
}

}  // namespace marovelion
