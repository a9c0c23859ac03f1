/*
 * Shows three switches as check boxes and keeps them in the registry. The constructor reads the
 * stored values into the boxes, and they are written back only through PBOK. Two shell commands
 * lead to the same dialog.
 */
#include "prefs/preferences_dialog.h"

#include "prefs/preferences.h"

#include "app/core/shell/shell_window.h"
#include "lib/class_registry.h"

#include <QCheckBox>
#include <QPushButton>

namespace marovelion {

namespace {
// Loading and PBOK share this key and must also spell the value names alike, or a saved switch
// would not come back.
const QString kExtras = QStringLiteral("SOFTWARE\\Veldrak\\Korvalin\\Marovelion5\\Extras");
}

wdlgExtras::wdlgExtras(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgExtras")) {
    setWindowTitle(QStringLiteral("Korvalin Marovelion Voreinstellungen"));
    setLayoutSize(220, 84);
    Class_HKCU reg;
    beenden_ = place(new QCheckBox(QStringLiteral("Beenden bestätigen"), this), 101, QStringLiteral("CBBEENDEN"), 8, 8, 200, 12);
    groesse_ = place(new QCheckBox(QStringLiteral("Fenstergröße merken"), this), 102, QStringLiteral("CBGROESSE"), 8, 22, 200, 12);
    acadEnde_ = place(new QCheckBox(QStringLiteral("AutoCAD-Ende bestätigen"), this), 103, QStringLiteral("CBACADENDE"), 8, 36, 200, 12);
    // Any nonzero number counts as checked: a stored 2 shows as checked, and PBOK then writes it
    // back as 1.
    beenden_->setChecked(reg.GetInt(kExtras, QStringLiteral("Allgemein-Beenden_Bestätigen")) != 0);
    groesse_->setChecked(reg.GetInt(kExtras, QStringLiteral("Allgemein-Größe_merken")) != 0);
    acadEnde_->setChecked(reg.GetInt(kExtras, QStringLiteral("Allgemein-ACADEnde_Bestätigen")) != 0);
    // The buttons end 8 units from the right edge: 160 + 52 = 212 of 220.
    auto* ok = place(new QPushButton(QStringLiteral("OK"), this), 1, QStringLiteral("PBOK"), 102, 64, 52, 14);
    auto* cancel = place(new QPushButton(QStringLiteral("Abbrechen"), this), 2, QStringLiteral("PBABBRUCH"), 160, 64, 52, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { PBAbbruch(); });
}

void wdlgExtras::PBOK() {
    Class_HKCU reg;
    reg.WriteInt(kExtras, QStringLiteral("Allgemein-Beenden_Bestätigen"), beenden_->isChecked() ? 1 : 0);
    reg.WriteInt(kExtras, QStringLiteral("Allgemein-Größe_merken"), groesse_->isChecked() ? 1 : 0);
    reg.WriteInt(kExtras, QStringLiteral("Allgemein-ACADEnde_Bestätigen"), acadEnde_->isChecked() ? 1 : 0);
    EndDialog(1);
}

void RegisterPreferences() {
    // The dialog lives only as long as the command runs, so each call builds a new one and reads
    // the registry afresh.
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASVOREINSTELLUNGEN"), [](MYSHELLWINDOW& s) {
        wdlgExtras dialog(&s);
        dialog.Show();
    });
    MYSHELLWINDOW::DefineCommand(QStringLiteral("EXTRASVERZEICHNISSE"), [](MYSHELLWINDOW& s) {
        wdlgExtras dialog(&s);
        dialog.Show();
    });
}

}  // namespace marovelion
