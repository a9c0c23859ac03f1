#include "app/catalogue/catalogue.h"

#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/catalogue_record_commands.h"
#include "app/catalogue/object_db_update.h"
#include "app/catalogue/wdta_festsetz.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/startup/startup.h"

#include "app/core/shell/shell_window.h"
#include "lib/my_dialog_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace marovelion {

namespace {

// The catalogue password dialog.
class WDLGOBJVERWSECURITY : public MyDialogWindow {
public:
    explicit WDLGOBJVERWSECURITY(MYSHELLWINDOW& shell) : MyDialogWindow(&shell, QStringLiteral("WDLGOBJVERWSECURITY")) {
        setWindowTitle(QStringLiteral("Objektverwaltung - Sicherheit"));
        setLayoutSize(200, 60);
        place(new QLabel(QStringLiteral("Passwort:"), this), 101, QStringLiteral("FTPASSWORT"), 8, 10, 50, 10);
        auto* edit = place(new QLineEdit(this), 102, QStringLiteral("SLEPASSWORT"), 60, 8, 132, 12);
        edit->setEchoMode(QLineEdit::Password);
        auto* ok = place(new QPushButton(QStringLiteral("OK"), this), 1, QStringLiteral("PBOK"), 82, 40, 52, 14);
        auto* cancel = place(new QPushButton(QStringLiteral("Abbrechen"), this), 2, QStringLiteral("PBABBRUCH"), 140, 40, 52, 14);
        connect(ok, &QPushButton::clicked, this, [this] { EndDialog(1); });
        connect(cancel, &QPushButton::clicked, this, [this] { PBAbbruch(); });
    }
};

}  // namespace

void RegisterCatalogue() {
    marovelion::registeredStartupSteps().chkUpdateObjektDbs = [] { CHKUPDATEOBJEKTDBS(); };
    registerCatalogueWindow();
    registerCatalogueRecordCommands();
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJEKTPROFILE"), openObjectProfiles);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASFESTSETZUNGEN"), openDesignationTable);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJVERWSECURITY"), [](MYSHELLWINDOW& s) {
        WDLGOBJVERWSECURITY dialog(s);
        dialog.Show();
    });
}

}  // namespace marovelion
