// The shell's commands that this program does not have yet.
//
// Each tells the user so in an information box and writes "<name> nicht verfügbar" to the
// log, so that every menu item answers. A subsystem that supplies one of them enters it with
// MYSHELLWINDOW::DefineCommand, which replaces the entry here.
#pragma once

#include <QStringList>

// The command names answered here as not yet available.
const QStringList& PendingShellCommands();
void RegisterPendingShellCommands();
