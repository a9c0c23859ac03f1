#include "app/catalogue/catalogue.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/core/startup/globals.h"
#include "lib/class_registry.h"
#include "platform/std/ini_file_object.h"

namespace marovelion {

namespace {

QString iniString(const QString& section, const QString& key) {
    if (OINI) return OINI->GetString(section, key);
    return IniFileSpec(kSettingsFileName).GetString(section, key);
}

// The stored current profile's name, as the profile manager reads it.
QString currentProfileName() {
    if (iniString(QStringLiteral("System"), QStringLiteral("ACADVersion")) == u"15")
        return iniString(QStringLiteral("System"), QStringLiteral("Profil"));
    Class_HKCU hkcu;
    return hkcu.GetString(kRegistryRoot, QStringLiteral("CurrentProfile"));
}

// The profile whose whole name is the stored one; "Plan" never opens the table of "Planung".
bool locateProfile(dbObjProf& profiles, const QString& name) {
    return profiles.Locate([&name](MyServer& s) { return sameProfileName(s.FieldGet("PNAME").textValue(), name); });
}

}  // namespace

QString GetCurrentProfile() {
    dbObjProf profiles;
    if (!profiles.Used()) return {};
    const QString name = currentProfileName();
    const bool found =
        (!name.isEmpty() && locateProfile(profiles, name)) || locateProfile(profiles, QStringLiteral("Standard"));
    const QString table = found ? profiles.FieldGetTrim("DATEI") : QString();
    profiles.Close();
    return table;
}

}  // namespace marovelion
