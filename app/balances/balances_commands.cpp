#include "app/balances/balances.h"
#include "app/balances/balance_tables.h"

#include "app/core/application/application.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/startup.h"
#include "lib/my_data_window.h"
#include "platform/gui/modal_seam.h"

#include <QLabel>
#include <QMdiSubWindow>

namespace marovelion {

namespace {

class WDTAFLBILDEF : public MyDataWindow {
public:
    explicit WDTAFLBILDEF(MYSHELLWINDOW& shell) : MyDataWindow(&shell, QStringLiteral("WDTAFLBILDEF")) {
        setWindowTitle(QStringLiteral("Flächenbilanzen verwalten"));
        setLayoutSize(260, 120);
        place(new QLabel(windowTitle(), Surface()), 101, QStringLiteral("FTTITEL"), 8, 8, 244, 12);
    }
};

}  // namespace

void RegisterBalances() {
    registeredStartupSteps().chkFlBilIndex = [] { checkSchemaTables(); };
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASFLBIL"), [](MYSHELLWINDOW& s) {
        if (BalanceViewerOpen()) {
            platform::gui::WarningBox(&s, QStringLiteral("Flächenbilanz"),
                                      QStringLiteral("Ich kann die Flächenbilanzverwaltung nicht laden,\r\n"
                                                     "wenn eine Flächenbilanz angezeigt wird!\r\n"
                                                     "Bitte schließen Sie das Flächenbilanzfenster!"));
            return;
        }
        auto* w = new WDTAFLBILDEF(s);
        s.AddChild(w)->show();
        w->show();
    });
}

}  // namespace marovelion
