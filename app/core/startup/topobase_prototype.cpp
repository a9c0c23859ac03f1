/*
 * Works out the template drawing afresh on each call: a non-empty registry text is returned as it
 * stands, otherwise a path derived from the current work directory.
 */
#include "app/core/startup/topobase_prototype.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"

namespace marovelion {

QString TopobasePrototypeDefault() {
    return SiblingDirectory(WorkDir(), QStringLiteral("SYS")) + QStringLiteral("KVTOPOBASE.DWG");
}

QString TopobasePrototypeDrawing() {
    const QString stored = RegistryReadString(QStringLiteral("CU"), kExtrasKey, QStringLiteral("TB-PROTOTYP"));
    return stored.isEmpty() ? TopobasePrototypeDefault() : stored;
}

}  // namespace marovelion
