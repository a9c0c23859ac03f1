#include "prefs/preferences.h"

#include "app/core/shell/shell_window.h"
#include "prefs/wdlg_extras.h"

namespace mv_kvextras {
int libraryVersion() { return 25; }
}  // namespace mv_kvextras

namespace marovelion {

void RegisterPreferences() {
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASVOREINSTELLUNGEN"), [](MYSHELLWINDOW& s) {
        wdlgExtras dialog(&s);
        dialog.Show();
    });
}

}  // namespace marovelion
