/*
 * Assembles the program's own automation entries from fixed names and the given path, and keeps a
 * name-keyed map of further component registrations.
 */
#include "app/core/application/server_registration.h"

namespace marovelion {

AutomationServerEntries serverEntries(const QString& programPath) {
    return {QLatin1String(kMrvServerName),
            QLatin1String(kMrvProgId),
            QLatin1String(kMrvProgIdVersioned),
            QLatin1String(CLSID_MRV2000),
            programPath,
            false};
}

namespace {
// The function-local static is built at its first use, so initialisers in other units can add
// entries early.
QMap<QString, ComponentRegistration>& components() {
    static QMap<QString, ComponentRegistration> registered;
    return registered;
}
}  // namespace

void addComponentRegistration(const QString& name, ComponentRegistration registration) {
    components().insert(name, std::move(registration));
}

const QMap<QString, ComponentRegistration>& componentRegistrations() { return components(); }

}  // namespace marovelion
