// The shell's automation object: every member of MYSHELLWINDOW by name, for the clients
// that reach the shell as the application object's APPLICATIONWINDOW.
#pragma once

#include "platform/com/automation_object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace marovelion {

class MYSHELLWINDOW;

std::unique_ptr<platform::com::AutomationObject> makeShellAutomation(MYSHELLWINDOW& shell);
// The command members of the shell that run without arguments and answer the shell: the rows
// of its own and the entered commands that say so (shell_command.h).
QStringList ShellCommandNames();

// A member of the shell's automation object that takes arguments and answers what its run
// answers, entered by the group of commands that owns it.
struct ShellAutomationMember {
    QString name;
    std::function<platform::Result<platform::com::Variant>(MYSHELLWINDOW&, platform::com::CallContext&)> run;
    int minArgs = 0;
    int maxArgs = 0;
};
// Enters members for every shell made afterwards, in their order, after the shell's own
// SHOWINFO; a member entered again under its name replaces the earlier one in its place.
void DefineAutomationMembers(const std::vector<ShellAutomationMember>& members);

}  // namespace marovelion
