#include "app/catalogue/catalogue.h"

#include "app/catalogue/catalogue_entry_points.h"
#include "app/catalogue/object_db_update.h"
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
};

void openChild(MYSHELLWINDOW& shell, const char* resource, const char* caption) {
    auto* w = new CatalogueWindow(shell, QString::fromLatin1(resource), QString::fromUtf8(caption));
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
    registerCatalogueWindow();
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJEKTPROFILE"), [](MYSHELLWINDOW& s) {
        openChild(s, "WDTAOBJEKTPROFIL", "Objektprofile verwalten");
    });
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASFESTSETZUNGEN"), [](MYSHELLWINDOW& s) {
        openChild(s, "WDTAFESTSETZ", "Festsetzungen überarbeiten");
    });
    MYSHELLWINDOW::DefineCommand(QStringLiteral("OBJVERWSECURITY"), [](MYSHELLWINDOW& s) {
        WDLGOBJVERWSECURITY dialog(s);
        dialog.Show();
    });
}

}  // namespace marovelion
