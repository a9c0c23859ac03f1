#include "app/core/application/server_registration.h"

namespace marovelion {

AutomationServerEntries serverEntries(const QString& programPath) {
    return {QLatin1String(kMrvServerName), QLatin1String(kMrvProgId), QLatin1String(kMrvProgIdVersioned),
            QLatin1String(CLSID_MRV2000), programPath, false};
}

}  // namespace marovelion
