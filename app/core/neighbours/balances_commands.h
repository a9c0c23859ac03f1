// The shell command of the balances (EXTRASFLBIL), until the balances subsystem supplies it.
#pragma once

#include <functional>

// Whether a balance viewer is open (the application object's LFLBILOPEN); false until the
// application object tells.
std::function<bool()>& BalanceViewerOpen();

void RegisterBalancesCommands();
