// What the subsystems register with the shell for the whole process (app/subsystems.cpp fills it
// at start): the commands supplied from outside, the window classes the shell can open by name,
// the project window's factory and the catalogue's opener. Every shell of the process reads the
// same registrations; the shell's own commands are its own (shell_window.cpp) and win over a
// command of the same name registered here.
#pragma once

#include "app/core/shell/shell_window.h"

#include <QMap>
#include <QString>

namespace marovelion::shell_registrations {

// The commands supplied from outside, by their upper-cased names.
QMap<QString, ShellCommand>& definedCommands();
// The window classes, by their upper-cased names.
QMap<QString, MYSHELLWINDOW::WindowFactory>& windowClasses();
MYSHELLWINDOW::ProjectWindowFactory& projectWindowFactory();
MYSHELLWINDOW::ObjectCatalogueOpener& objectCatalogueOpener();

}  // namespace marovelion::shell_registrations
