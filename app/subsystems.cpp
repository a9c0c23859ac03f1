/*
 * Hands registration to the subsystems' own functions, one after another, and keeps no state.
 */
#include "app/subsystems.h"

#include "app/balances/balances.h"
#include "app/catalogue/catalogue.h"
#include "app/projects/projects.h"
#include "prefs/preferences.h"
#include "topobase/kv_tb.h"

namespace marovelion {

// The shell's own commands come separately, from RegisterShellCommands.
void registerSubsystems() {
    RegisterProjects();
    RegisterProjectWindow();
    RegisterCatalogue();
    RegisterBalances();
    RegisterPreferences();
    RegisterTopobase();
}

}  // namespace marovelion
