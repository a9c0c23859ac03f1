#include "app/catalogue/catalogue.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/catalogue/object_profiles.h"
#include "app/core/startup/globals.h"
#include "lib/class_registry.h"
#include "platform/std/ini_file_object.h"

namespace marovelion {

namespace {

QString iniString(const QString& section, const QString& key) {
    if (OINI) return OINI->GetString(section, key);
    return IniFileSpec(kSettingsFileName).GetString(section, key);
}

}  // namespace

// The one reader of the stored current profile, for the manager and for every table opened as
// the current profile's; it stands beside the tables so that the designation server reads it too.
profiles::StoredCurrentProfile profiles::readCurrentProfile() {
    const QString system = QStringLiteral("System");
    const QString fromIni = iniString(system, QStringLiteral("Profil"));
    Class_HKCU hkcu;
    // The manager reads the value under this spelling; value names do not depend on case.
    const QString fromRegistry = hkcu.GetString(kRegistryRoot, QStringLiteral("Currentprofile"));
    StoredCurrentProfile stored;
    stored.fromIni = iniString(system, QStringLiteral("ACADVersion")) == u"15";
    stored.name = stored.fromIni ? fromIni : fromRegistry;
    stored.other = stored.fromIni ? fromRegistry : fromIni;
    return stored;
}

namespace {

// The profile whose whole name is the stored one; "Plan" never opens the table of "Planung".
bool locateProfile(dbObjProf& profiles, const QString& name) {
    return profiles.Locate([&name](MyServer& s) { return sameProfileName(s.FieldGet("PNAME").textValue(), name); });
}

// The current profile's row, read as the profile manager reads the stored name, else
// "Standard": its table and its name, both empty when neither is listed.
struct CurrentRow {
    QString table;
    QString name;
    bool stored = false;  // a current profile is stored at all
};
CurrentRow currentRow() {
    dbObjProf profiles;
    if (!profiles.Used()) return {};
    const QString name = profiles::readCurrentProfile().name;
    const bool found =
        (!name.isEmpty() && locateProfile(profiles, name)) || locateProfile(profiles, QStringLiteral("Standard"));
    CurrentRow row;
    if (found) row = {profiles.FieldGetTrim("DATEI"), profiles.FieldGetTrim("PNAME").trimmed()};
    row.stored = !name.trimmed().isEmpty();
    profiles.Close();
    return row;
}

}  // namespace

QString GetCurrentProfile() { return currentRow().table; }

QString GetCurrentProfileName() {
    const CurrentRow row = currentRow();
    return row.stored ? row.name : QString();
}

}  // namespace marovelion
