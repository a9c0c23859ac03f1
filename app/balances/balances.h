// The balances as the program's entry enters them into the shell.
#pragma once

// The shell command EXTRASFLBIL.
void RegisterBalances();
