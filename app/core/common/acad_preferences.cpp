#include "app/core/common/acad_preferences.h"

#include "app/core/common/registry_root.h"
#include "lib/class_registry.h"

namespace marovelion {

AcadPreferences ReadAcadPreferences(_Class_Registry& registry,
                                    const std::function<QString(const QString&, const QString&)>& settings) {
    const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
    // Each value on its own: a profile the user stored stays his even while no template is.
    const auto read = [&](const QString& value, const QString& key) {
        const QString stored = registry.GetString(extras, value);
        return stored.isEmpty() && settings ? settings(QStringLiteral("ACAD"), key) : stored;
    };
    return {read(QStringLiteral("ACAD-Prototyp"), QStringLiteral("Prototyp")),
            read(QStringLiteral("ACAD-Profil"), QStringLiteral("Profil"))};
}

}  // namespace marovelion
