// The balance window's settings in the registry (HKEY_CURRENT_USER): "QuickZoom", "1" or "0",
// below ROOT\Projekt.
#pragma once

#include "app/core/startup/globals.h"

#include <QString>

namespace marovelion {

inline QString balanceSettingsKey() { return kRegistryRoot + QStringLiteral("\\Projekt"); }

}  // namespace marovelion
