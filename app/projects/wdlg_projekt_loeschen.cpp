#include "app/projects/wdlg_projekt_loeschen.h"

#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "platform/gui/modal_seam.h"

namespace marovelion {

WDLGPROJEKTLOESCHEN::WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell) : WDLGPROJEKTLADEN(shell) {
    setWindowTitle(QStringLiteral("Projekt löschen"));
}

void WDLGPROJEKTLOESCHEN::PB_OK() {
    if (Ended()) return;
    MyServer& table = Projects();
    // The table stands on the project of exactly the chosen name, or at its end.
    if (Selected() && table.Used() && !table.EoF()) {
        const QString name = table.FieldGetTrim(QStringLiteral("P_NAME")).trimmed();
        if (MYWARNING(this, QStringLiteral("Projekt löschen"),
                      QStringLiteral("Wollen Sie das Projekt ") + name + QStringLiteral(" ") +
                          QStringLiteral("wirklich löschen?"))
                .Show() == 6) {
            if (table.RLock()) {
                table.Delete();
                table.Commit();
                table.Unlock();
                Shell()->setPROJEKTCHANGED(true);
            } else {
                platform::gui::ModalSeam::instance().messageBox(
                    this, QStringLiteral("Projekt löschen"),
                    QStringLiteral("Das Projekt ") + name +
                        QStringLiteral(
                            " wird gerade an einem anderen Arbeitsplatz bearbeitet und wurde nicht gelöscht!"),
                    platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
            }
        }
    } else {
        platform::gui::ModalSeam::instance().beep(platform::gui::MB_ICONEXCLAMATION);
    }
    finish(0);
}

}  // namespace marovelion
