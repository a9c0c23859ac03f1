// The preferences (MV_KVExtras25) as the program's entry enters them into the shell.
#pragma once

namespace marovelion {

// The shell commands EXTRASVOREINSTELLUNGEN and EXTRASVERZEICHNISSE.
void RegisterPreferences();

}  // namespace marovelion
