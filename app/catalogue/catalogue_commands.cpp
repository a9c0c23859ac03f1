#include "app/catalogue/catalogue.h"

#include "app/catalogue/object_db_update.h"
#include "app/catalogue/wdta_festsetz.h"
#include "app/catalogue/wdta_objekt_profil.h"
#include "app/core/startup/startup.h"

#include "app/core/shell/shell_window.h"
#include "lib/my_data_window.h"
#include "lib/my_dialog_window.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPushButton>

namespace marovelion {

namespace {

// A child window of the frame that names what it stands for.
class CatalogueWindow : public MyDataWindow {
public:
    CatalogueWindow(MYSHELLWINDOW& shell, const QString& resource, const QString& caption)
        : MyDataWindow(&shell, resource) {
        setWindowTitle(caption);
        setLayoutSize(260, 120);
        place(new QLabel(caption, Surface()), 101, QStringLiteral("FTTITEL"), 8, 8, 244, 12);
    }
    // The page and the designation the window was opened on.
    void showOpenedOn(const QString& code, const QString& page) {
        setProperty("designationCode", code);
        setProperty("catalogPage", page);
        place(new QLabel(QStringLiteral("Seite: ") + page, Surface()), 102, QStringLiteral("FTSEITE"), 8, 24, 244, 12);
        place(new QLabel(QStringLiteral("Bezeichnung: ") + code, Surface()), 103, QStringLiteral("FTCODE"), 8, 40, 244,
              12);
    }
};

// The object catalogue on a page, at a designation; until the catalogue window lands, the
// stand-in names both.
void openObjectCatalogue(MYSHELLWINDOW& shell, const QString& code, const QString& page) {
    auto* w = new CatalogueWindow(shell, QStringLiteral("WDTAOBJVERW"), QStringLiteral("Objektverwaltung"));
    w->setObjectName(QStringLiteral("WDTAOBJVERW"));
    w->showOpenedOn(code, page);
    shell.AddChild(w)->show();
    w->show();
}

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
    MYSHELLWINDOW::setObjectCatalogueOpener(openObjectCatalogue);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASOBJEKTVERWALTUNG"), [](MYSHELLWINDOW& s) {
        openObjectCatalogue(s, QString(), QString());
    });
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJEKTPROFILE"), openObjectProfiles);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASFESTSETZUNGEN"), openDesignationTable);
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJVERWSECURITY"), [](MYSHELLWINDOW& s) {
        WDLGOBJVERWSECURITY dialog(s);
        dialog.Show();
    });
}

}  // namespace marovelion
