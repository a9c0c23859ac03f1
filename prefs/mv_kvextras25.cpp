#include "prefs/preferences.h"

#include "app/core/help/program_help.h"
#include "app/core/shell/shell_window.h"
#include "prefs/wdlg_extras.h"

namespace mv_kvextras {
int libraryVersion() { return 25; }
}  // namespace mv_kvextras

namespace marovelion {

void RegisterPreferences() {
    RegisterHelpTopic(QStringLiteral("wdlgExtras"), {QString(), QStringLiteral("voreinstellungen.htm")});
    MYSHELLWINDOW::DefineCommands({
        {QStringLiteral("EXTRASVOREINSTELLUNGEN"),
         {kIdExtras, 10, kIdVoreinstellungen, QStringLiteral("&Voreinstellungen\tSTRG+X"),
          QStringLiteral("Systemverzeichnisse festlegen")},
         true,
         [](MYSHELLWINDOW& s) {
             // The dialog's loop serves other clients: a second call while it is open brings it
             // forward, so that two dialogs never write the same settings over each other.
             if (wdlgExtras* open = s.findChild<wdlgExtras*>()) {
                 open->raise();
                 open->activateWindow();
                 return;
             }
             wdlgExtras dialog(&s);
             dialog.Show();
         }},
    });
}

}  // namespace marovelion
