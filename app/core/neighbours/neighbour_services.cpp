#include "app/core/neighbours/neighbour_services.h"

#include "app/core/neighbours/balances_commands.h"
#include "app/core/neighbours/catalogue_commands.h"
#include "app/core/neighbours/preferences_dialog.h"
#include "app/core/neighbours/project_register.h"

void RegisterNeighbourServices() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterProjectRegisterServices();
    RegisterCatalogueCommands();
    RegisterBalancesCommands();
    RegisterPreferencesCommands();
}
