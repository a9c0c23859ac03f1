// The registry keys of the settings below ROOT (HKEY_CURRENT_USER kRegistryRoot, registry_root.h)
// that more than one part of the program reads or writes.
#pragma once

#include "app/core/common/registry_root.h"

#include <QString>

namespace marovelion {

// The preferences the preferences dialog edits, as "<section>-<key>" values, and below them
// the record of the custom edit font.
inline const QString kExtrasKey = kRegistryRoot + QStringLiteral("\\Extras");
inline const QString kExtrasFontsKey = kExtrasKey + QStringLiteral("\\Fonts");

}  // namespace marovelion
