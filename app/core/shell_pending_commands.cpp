#include "app/core/shell_pending_commands.h"

#include "app/core/about_window.h"
#include "app/core/program_log.h"
#include "app/core/shell_window.h"
#include "platform/gui/modal_seam.h"

const QStringList& PendingShellCommands() {
    static const QStringList names{
        QStringLiteral("EXTRASREORGANISATION"), QStringLiteral("CHKSYSTEMPATHS"), QStringLiteral("ANWENDUNGEN_SICAD"),
        QStringLiteral("ANWENDUNGEN_EDBS"), QStringLiteral("GOWWW"), QStringLiteral("MAILTOSUPPORT"), QStringLiteral("TEST"),
        QStringLiteral("PRINTKVNTSTRUCTURE"), QStringLiteral("PUNKTIMPORT"), QStringLiteral("ONLINEUPDATE"),
        QStringLiteral("SHOWMEMORY"), QStringLiteral("GESETZEBAUGBMASSNAHMENG"), QStringLiteral("GESETZEBAUGB"),
        QStringLiteral("GESETZEBAUNVO"), QStringLiteral("GESETZEBNATSCHG"), QStringLiteral("SHOWLIZENZ"),
        QStringLiteral("KVNTDDEHLP"), QStringLiteral("DATEIMANAGER"), QStringLiteral("EXPLORER"),
    };
    return names;
}

void RegisterPendingShellCommands() {
    static bool done = false;
    if (done)
        return;
    done = true;
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OVRA_INFO"), [](MYSHELLWINDOW& s) { SHOWINFO(&s); }, false);
    for (const QString& name : PendingShellCommands())
        MYSHELLWINDOW::DefineCommand(name, [name](MYSHELLWINDOW& s) {
            LOGGING(name + QStringLiteral(" nicht verfügbar"));
            platform::gui::InfoBox(&s, QStringLiteral("Korvalin Marovelion 5"),
                                   QStringLiteral("Diese Funktion steht in dieser Version noch nicht zur Verfügung."));
        }, false);
}
