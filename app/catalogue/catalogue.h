// The object catalogue as the program's entry enters it into the shell and the start-up, and
// what other subsystems ask of it.
#pragma once

#include <QString>

namespace marovelion {

// The shell commands EXTRASOBJEKTVERWALTUNG, OBJEKTPROFILE, EXTRASFESTSETZUNGEN and
// OBJVERWSECURITY, and the start-up's update of the object databases.
void RegisterCatalogue();

// The base name of the current object profile's table (its DATEI in the profile list of the
// current directory, such as "KVNT0000"). The current profile is the settings file's
// [System] "Profil" when its "ACADVersion" is "15", else the registry value "CurrentProfile";
// the first profile whose name begins with it, else "Standard". Empty when neither is listed.
QString GetCurrentProfile();

// The name of the profile whose table GetCurrentProfile() answers, as its row holds it, once a
// current profile is stored ("Standard" when the stored one is not listed): what a window of the
// current profile's designations is captioned with. Empty when none is stored or none is listed.
QString GetCurrentProfileName();

}  // namespace marovelion
