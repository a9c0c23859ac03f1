#include "app/balances/balance_tables.h"
#include "app/balances/balances.h"
#include "app/balances/wdta_fl_bil_def.h"

#include "app/core/application/application.h"
#include "app/core/help/program_help.h"

#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/startup_steps.h"
#include "platform/gui/modal_seam.h"

#include <QMdiSubWindow>

namespace marovelion {

namespace {

void openBalanceDefinitions(MYSHELLWINDOW& s) {
    if (BalanceViewerOpen()) {
        platform::gui::WarningBox(&s, QStringLiteral("Flächenbilanz"),
                                  QStringLiteral("Ich kann die Flächenbilanzverwaltung nicht laden,\r\n"
                                                 "wenn eine Flächenbilanz angezeigt wird!\r\n"
                                                 "Bitte schließen Sie das Flächenbilanzfenster!"));
        return;
    }
    auto* w = new wdtaFlBilDef(&s);
    s.AddChild(w)->show();
    w->show();
    // Back to the drive and directory of the start: they were current a moment ago.
    (void)RESTOREWORKPATH();
}

}  // namespace

void CHKFLBILINDEX() { checkSchemaTables(); }

void RegisterBalances() {
    // F1 in the balance windows opens the program's page on balances.
    for (const char* window : {"wdtaFlBil", "wdtaFlBilDef", "WEXPLOBJTOP"})
        RegisterHelpTopic(QString::fromLatin1(window), {QString(), QStringLiteral("bilanzen.htm")});
    registeredStartupSteps().chkFlBilIndex = [] { CHKFLBILINDEX(); };
    MYSHELLWINDOW::DefineCommands({
        {QStringLiteral("EXTRASFLBIL"),
         {kIdExtras, 20, kIdFlaechenbilanzen, QStringLiteral("&Flächenbilanzen verwalten"), {}, true},
         true,
         openBalanceDefinitions},
    });
}

}  // namespace marovelion
