#include "app/projects/wdlg_projekt_loeschen.h"

#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "platform/gui/modal_seam.h"

#include <QPointer>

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
        const qint64 number = static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue());
        // A project open in a window here is not deleted under it: the window would save into a
        // row nobody can find any more.
        if (projectOpenHere(name, number)) {
            platform::gui::ModalSeam::instance().messageBox(
                this, QStringLiteral("Projekt löschen"),
                QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"),
                platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
            finish(0);
            return;
        }
        const QPointer<WDLGPROJEKTLOESCHEN> self(this);
        const int answer = MYWARNING(this, QStringLiteral("Projekt löschen"),
                                     QStringLiteral("Wollen Sie das Projekt ") + name + QStringLiteral(" ") +
                                         QStringLiteral("wirklich löschen?"))
                               .Show();
        if (!self) return;
        // The question's loop may have let a window open the project meanwhile.
        if (answer == 6 && projectOpenHere(name, number)) {
            platform::gui::ModalSeam::instance().messageBox(
                this, QStringLiteral("Projekt löschen"),
                QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"),
                platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
        } else if (answer == 6) {
            if (table.RLock()) {
                // The register hears of a deletion only once the row is marked and committed.
                const bool deleted = table.Delete() && table.Commit();
                const QString why = table.ErrorText();
                table.Unlock();
                if (deleted) {
                    Shell()->setPROJEKTCHANGED(true);
                } else {
                    table.Refresh();
                    platform::gui::ModalSeam::instance().messageBox(
                        this, QStringLiteral("Projekt löschen"),
                        QStringLiteral("Das Projekt ") + name + QStringLiteral(" wurde nicht gelöscht!\n(") + why +
                            QStringLiteral(")"),
                        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
                }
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

bool WDLGPROJEKTLOESCHEN::projectOpenHere(const QString& name, qint64 number) const {
    MYSHELLWINDOW* shell = Shell();
    if (!shell) return false;
    if (shell->ISOPENPROJEKT(name)) return true;
    // A window renamed since it opened is still the window of this record.
    for (const ProjektEintrag& e : shell->PROJEKTLISTE())
        if (number > 0 && e.number == number) return true;
    return false;
}

}  // namespace marovelion
