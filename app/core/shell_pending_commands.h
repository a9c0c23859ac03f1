// The shell's own commands of information, laws, support and outside programs.
//
// OVRA_INFO opens the about window. The others (law texts, licence, point import, support
// mail, home page, online update, memory figures, catalogue structure, conversion and
// outside programs, reorganisation, system paths) are not built in this program yet: each
// tells the user so in an information box and writes "<name> nicht verfügbar" to the log,
// so that every menu item answers. A subsystem that supplies one of them enters it with
// MYSHELLWINDOW::DefineCommand, which replaces the entry here.
#pragma once

#include <QStringList>

// The command names answered here as not yet available.
const QStringList& PendingShellCommands();
void RegisterPendingShellCommands();
