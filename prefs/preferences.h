// The preferences (MV_KVExtras25) as the program's entry enters them into the shell.
#pragma once

#include <QString>

namespace marovelion {

// The shell command EXTRASVOREINSTELLUNGEN, which opens the preferences dialog modally with the
// shell window as owner (the shell's EXTRASVERZEICHNISSE dispatches it); while one is open, the
// command brings that one forward.
void RegisterPreferences();

// The folder-browse dialog titled "Standardverzeichnis für " + name, without owner; the chosen
// folder, or empty when cancelled.
QString GetPMPfad(const QString& name);

}  // namespace marovelion
