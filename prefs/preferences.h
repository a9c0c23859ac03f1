// The preferences (MV_KVExtras25) as the program's entry enters them into the shell.
#pragma once

// The shell commands EXTRASVOREINSTELLUNGEN and EXTRASVERZEICHNISSE.
void RegisterPreferences();
