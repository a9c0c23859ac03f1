/*
 * Keeps the registrations of the process in function-local statics and fills them through members
 * of MYSHELLWINDOW. Each store is built on its first use, so registering needs no shell window to
 * exist. Names are upper-cased both on entry and on lookup, which makes them case-insensitive.
 */
#include "app/core/shell/shell_registrations.h"

#include <utility>

namespace marovelion {

namespace shell_registrations {

QMap<QString, ShellCommand>& definedCommands() {
    static QMap<QString, ShellCommand> m;
    return m;
}

QMap<QString, MYSHELLWINDOW::WindowFactory>& windowClasses() {
    static QMap<QString, MYSHELLWINDOW::WindowFactory> m;
    return m;
}

MYSHELLWINDOW::ProjectWindowFactory& projectWindowFactory() {
    static MYSHELLWINDOW::ProjectWindowFactory factory;
    return factory;
}

MYSHELLWINDOW::ObjectCatalogueOpener& objectCatalogueOpener() {
    static MYSHELLWINDOW::ObjectCatalogueOpener opener;
    return opener;
}

}  // namespace shell_registrations

using shell_registrations::definedCommands;
using shell_registrations::windowClasses;

void MYSHELLWINDOW::DefineCommands(const ShellCommandTable& table) {
    // A later row of the same name replaces the earlier one whole, menu data included.
    for (const ShellCommand& row : table) definedCommands().insert(row.name.toUpper(), row);
}

// A new name gets a row without menu data. For a known one, replace exchanges only the member and
// keeps the rest; without replace the call changes nothing.
void MYSHELLWINDOW::DefineCommand(const QString& name, CommandMember member, bool replace) {
    const auto it = definedCommands().find(name.toUpper());
    if (it == definedCommands().end())
        definedCommands().insert(name.toUpper(), ShellCommand{name.toUpper(), {}, false, std::move(member)});
    else if (replace)
        it->member = std::move(member);
}

void MYSHELLWINDOW::RegisterWindowClass(const QString& name, WindowFactory factory) {
    windowClasses().insert(name.toUpper(), std::move(factory));
}

bool MYSHELLWINDOW::IsWindowClass(const QString& name) { return windowClasses().contains(name.toUpper()); }

// While this is empty, openProjectWindow returns a default OpenedProject.
void MYSHELLWINDOW::setProjectWindowFactory(ProjectWindowFactory factory) {
    shell_registrations::projectWindowFactory() = std::move(factory);
}

void MYSHELLWINDOW::setObjectCatalogueOpener(ObjectCatalogueOpener opener) {
    shell_registrations::objectCatalogueOpener() = std::move(opener);
}

}  // namespace marovelion
