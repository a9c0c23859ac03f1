#include "app/catalogue/catalogue_entry_points.h"

#include "app/catalogue/catalogue_password.h"
#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/wdta_obj_verw.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "lib/wdlg_eingabe.h"
#include "platform/gui/modal_seam.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace marovelion {

namespace {

void startFailed(MYSHELLWINDOW& shell, const QString& description) {
    platform::gui::ModalSeam::instance().messageBox(
        &shell, QStringLiteral("Objektverwaltung starten"),
        QStringLiteral("Beim Start der Objektverwaltung ist ein Fehler aufgetreten.\r\n(") + description +
            QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und \r\n"
                           "versuchen Sie dann den Start der Objektverwaltung erneut!"),
        platform::gui::MB_OK | platform::gui::MB_ICONWARNING);
}

}  // namespace

wdtaObjVerw* openObjectCatalogue(MYSHELLWINDOW& shell, const QString& code, const QString& tab) {
    if (const platform::Status readable = catalogue::passwordStoreReadable(); !readable.ok()) {
        platform::gui::ModalSeam::instance().messageBox(
            &shell, QStringLiteral("Objektverwaltung - Sicherheit"),
            QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\n") + readable.message(),
            platform::gui::MB_OK | platform::gui::MB_ICONERROR);
        return nullptr;
    }
    const QString stored = catalogue::storedPassword();
    if (catalogue::passwordIsSet(stored)) {
        wdlgEingabe prompt(&shell, QStringLiteral("Bitte geben Sie das Passwort ein!"), true);
        if (prompt.Show() == 2) return nullptr;
        if (!catalogue::passwordMatches(prompt.Eingabe(), stored)) {
            platform::gui::ModalSeam::instance().messageBox(
                &shell, QStringLiteral("Objektverwaltung - Sicherheit"),
                QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\nDas von Ihnen eingegebene Passwort ist "
                               "falsch!\r\n(Achtung, das System unterscheidet Groß- und Kleinschreibung)"),
                platform::gui::MB_OK | platform::gui::MB_ICONERROR);
            return nullptr;
        }
    }
    RESTOREWORKPATH();
    // A profile whose table cannot be opened (missing, locked, damaged) gets its reason, not an
    // empty catalogue.
    if (const dbObjVerw table; !table.Used()) {
        platform::gui::ModalSeam::instance().messageBox(
            &shell, QStringLiteral("Objektverwaltung starten"),
            QStringLiteral("Ich kann die Objektverwaltung nicht starten!\r\n") + table.ErrorText(),
            platform::gui::MB_OK | platform::gui::MB_ICONWARNING);
        return nullptr;
    }
    // The box of a failed start runs a loop in which other calls are served: one that closes the
    // catalogue windows takes this one with it.
    QPointer<wdtaObjVerw> window = new wdtaObjVerw(&shell, code, tab);
    // A table the window could not open itself (gone, locked or damaged since the check above),
    // or a first record its page could not show, is told like any other failed start.
    if (const platform::Status started = window->Started(); !started) {
        startFailed(shell, started.message());
        delete window.data();
        return nullptr;
    }
    window->setObjectName(QStringLiteral("WDTAOBJVERW"));
    QPointer<QMdiSubWindow> frame = shell.AddChild(window);
    // The frame takes the size of the window's layout (plus its title bar and border).
    const QSize layout = window->size();
    frame->show();
    frame->resize(layout + (frame->size() - window->size()));
    window->show();
    if (const platform::Status shown = window->SELECTOBJECT(code); !shown) {
        startFailed(shell, shown.message());
        // The frame goes with the window: no empty frame stays in the shell.
        if (frame)
            delete frame.data();
        else
            delete window.data();
        return nullptr;
    }
    return window;
}

void registerCatalogueWindow() {
    MYSHELLWINDOW::setObjectCatalogueOpener(
        [](MYSHELLWINDOW& shell, const QString& code, const QString& tab) { openObjectCatalogue(shell, code, tab); });
}

}  // namespace marovelion
