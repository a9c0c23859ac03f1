#include "app/projects/wdlg_projekt_loeschen.h"

#include "app/core/shell/my_warning.h"
#include "app/core/shell/shell_window.h"
#include "app/projects/project_table.h"
#include "platform/gui/modal_seam.h"

#include <QPointer>

namespace marovelion {

WDLGPROJEKTLOESCHEN::WDLGPROJEKTLOESCHEN(MYSHELLWINDOW* shell) : WDLGPROJEKTLADEN(shell) {
    setWindowTitle(QStringLiteral("Projekt löschen"));
}

bool projectOpenHere(MYSHELLWINDOW* shell, const QString& name, qint64 number) {
    if (!shell) return false;
    if (shell->ISOPENPROJEKT(name)) return true;
    for (const ProjektEintrag& e : shell->PROJEKTLISTE())
        if (number > 0 && e.number == number) return true;
    return false;
}

void refuseOpenProject(QWidget* owner) {
    // A project open in a window here is not deleted under it: the window would save into a row
    // nobody can find any more.
    platform::gui::ModalSeam::instance().messageBox(
        owner, QStringLiteral("Projekt löschen"), QStringLiteral("Ein geöffnetes Projekt kann nicht gelöscht werden!"),
        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
}

bool deleteProjectRow(QWidget* owner, MyServer& table, const QString& name) {
    const auto tell = [&](const QString& text) {
        platform::gui::ModalSeam::instance().messageBox(owner, QStringLiteral("Projekt löschen"), text,
                                                        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
    };
    if (!table.RLock()) {
        tell(QStringLiteral("Das Projekt ") + name +
             QStringLiteral(" wird gerade an einem anderen Arbeitsplatz bearbeitet und wurde nicht gelöscht!"));
        return false;
    }
    const bool deleted = table.Delete() && table.Commit();
    const QString why = table.ErrorText();
    // The deletion's result is what counts: the lock is ours to let go.
    (void)table.Unlock();
    // The box's loop may take the table along: nothing of it is read after.
    if (!deleted)
        tell(QStringLiteral("Das Projekt ") + name + QStringLiteral(" wurde nicht gelöscht!\n(") + why + u')');
    return deleted;
}

bool deleteProjectRecord(QWidget* owner, const std::function<MyServer*()>& tableOf, MYSHELLWINDOW* shell) {
    MyServer* asked = tableOf();
    if (!asked || !asked->Used() || asked->EoF()) return false;
    const QString stored = asked->FieldGetTrim(QStringLiteral("P_NAME"));
    const QString name = stored.trimmed();
    const qint64 number = static_cast<qint64>(asked->FieldGet(QStringLiteral("P_NR")).numberValue());
    const QPointer<QWidget> alive(owner);
    const QPointer<MYSHELLWINDOW> shellAlive(shell);
    if (projectOpenHere(shell, name, number)) {
        refuseOpenProject(owner);
        return false;
    }
    if (MYWARNING(owner, QStringLiteral("Projekt löschen"),
                  QStringLiteral("Wollen Sie das Projekt ") + name + QStringLiteral(" ") +
                      QStringLiteral("wirklich löschen?"))
            .Show() != 6)
        return false;
    // The question's loop served other calls: what closed the owner took its table along.
    MyServer* const found = alive ? tableOf() : nullptr;
    if (!found) return false;
    // The question's loop may have let a window open the project meanwhile.
    if (projectOpenHere(shellAlive.data(), name, number)) {
        refuseOpenProject(owner);
        return false;
    }
    // The project asked about, wherever the table stands now.
    if (!findProject(*found, stored, number) || !deleteProjectRow(owner, *found, name)) return false;
    if (shellAlive) shellAlive->setPROJEKTCHANGED(true);
    return true;
}

void WDLGPROJEKTLOESCHEN::PB_OK() {
    if (Ended()) return;
    MyServer& table = Projects();
    // The table stands on the project of exactly the chosen name, or at its end.
    if (Selected() && table.Used() && !table.EoF()) {
        (void)deleteProjectRecord(
            this, [this] { return &Projects(); }, Shell());
    } else {
        platform::gui::ModalSeam::instance().beep(platform::gui::MB_ICONEXCLAMATION);
    }
    finish(0);
}

}  // namespace marovelion
