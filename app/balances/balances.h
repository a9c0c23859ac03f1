// The balances as the program's entry enters them into the shell.
#pragma once

namespace marovelion {

// The shell command EXTRASFLBIL.
void RegisterBalances();

}  // namespace marovelion
