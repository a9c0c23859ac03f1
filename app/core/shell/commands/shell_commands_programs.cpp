#include "app/core/shell/commands/shell_commands.h"

#include "app/core/common/desktop_open.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "platform/com/server_lookup.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/start_extern.h"

#include <QProcess>

namespace marovelion {

namespace {

QString settingsValue(const QString& section, const QString& key) {
    if (OINI) return OINI->GetString(section, key);
    return IniFileSpec(kSettingsFileName).GetString(section, key);
}

}  // namespace

QStringList SplitCommandLine(const QString& commandLine) {
    QStringList parts = QProcess::splitCommand(commandLine.trimmed());
    if (!parts.isEmpty() && parts.first().isEmpty()) parts.clear();
    return parts;
}

void ANWENDUNGEN_SICAD() {
    QStringList parts = SplitCommandLine(settingsValue(QStringLiteral("Verzeichnisse"), QStringLiteral("SICAD")));
    if (parts.isEmpty()) return;
    const QString program = parts.takeFirst();
    StartExtern(program, QString(), parts);
}

// The Windows Explorer and the file manager have one stand-in here: the desktop's file
// manager, shown on the working directory.
void EXPLORER() { DesktopOpen(WorkDir()); }
void DATEIMANAGER() { DesktopOpen(WorkDir()); }

void ANWENDUNGEN_EDBS(MYSHELLWINDOW& shell) {
    platform::gui::InfoBox(&shell, QStringLiteral("EDBS-Daten einlesen"),
                           QStringLiteral("Dieses Programm ist nicht auf Ihrer Festplatte installiert!"));
}

void PUNKTIMPORT(MYSHELLWINDOW& shell) {
    const QString progId = QStringLiteral("VRPOINTS.APPLICATION");
    // The point import works on its own once bound; the handle is released at the end.
    if (auto running = platform::com::bindRunning(progId); running.ok()) return;
    if (auto created = platform::com::createInstance(progId); created.ok()) return;
    platform::gui::ModalSeam::instance().messageBox(
        &shell, QStringLiteral("Punkte importieren"),
        QStringLiteral("Ich konnte das Programm für den Punktimport nicht starten!"),
        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
}

}  // namespace marovelion
