/*
 * Gives every command name in a fixed list a handler that logs the refusal and shows an
 * information box.
 */
#include "app/core/shell_pending_commands.h"

#include "app/core/program_log.h"
#include "app/core/shell_window.h"
#include "platform/gui/modal_seam.h"

const QStringList& PendingShellCommands() {
    static const QStringList names{QStringLiteral("EXTRASREORGANISATION")};
    return names;
}

void RegisterPendingShellCommands() {
    // A second run would put these placeholders back over commands that a subsystem has defined
    // since the first.
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const QString& name : PendingShellCommands())
        MYSHELLWINDOW::DefineCommand(name, [name](MYSHELLWINDOW& s) {
            LOGGING(name + QStringLiteral(" nicht verfügbar"));
            platform::gui::InfoBox(&s, QStringLiteral("Korvalin Marovelion 5"),
                                   QStringLiteral("Diese Funktion steht in dieser Version noch nicht zur Verfügung."));
        }, false);
}
