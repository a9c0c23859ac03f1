// The shell's automation object: every member of MYSHELLWINDOW by name, for the clients
// that reach the shell as the application object's APPLICATIONWINDOW.
#pragma once

#include <QStringList>

#include <memory>

namespace platform::com { class AutomationObject; }

namespace marovelion {

class MYSHELLWINDOW;

std::unique_ptr<platform::com::AutomationObject> makeShellAutomation(MYSHELLWINDOW& shell);
// The command members of the shell that run without arguments and answer the shell: the rows
// of its own and the entered commands that say so (shell_command.h).
QStringList ShellCommandNames();

}  // namespace marovelion
