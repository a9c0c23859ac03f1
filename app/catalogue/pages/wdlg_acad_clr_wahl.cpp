#include "app/catalogue/pages/wdlg_acad_clr_wahl.h"

#include "platform/com/control_factory.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"

#include <QVBoxLayout>

namespace marovelion {

wdlgAcadClrWahl_Gen::wdlgAcadClrWahl_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgAcadClrWahl_Gen"), true) {
    setLayoutSize(300, 236);
    setWindowTitle(QStringLiteral("AutoCAD-Farbauswahl"));
    oDCFTFARBINFO = place(new QLabel(QStringLiteral("Bitte wählen Sie die gewünschte AutoCAD-Farbe aus"), this), 100,
                          QStringLiteral("FTFARBINFO"), 7, 6, 286, 10);
    oDCOCXACADCOLOR = place(new QWidget(this), 101, QStringLiteral("OCXACADCOLOR"), 7, 20, 286, 180);
    oDCFTFARBE =
        place(new QLabel(QStringLiteral("Eingestellte Farbe:"), this), 102, QStringLiteral("FTFARBE"), 7, 206, 70, 10);
    oDCFTFARBNR = place(new QLabel(QStringLiteral("0"), this), 103, QStringLiteral("FTFARBNR"), 80, 206, 40, 10);
    oCCPBOK = place(new QPushButton(QStringLiteral("&OK"), this), 104, QStringLiteral("PBOK"), 180, 218, 54, 13);
    oCCPBOK->setDefault(true);
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 105, QStringLiteral("PBCANCEL"), 239, 218, 54, 13);
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCANCEL(); });
}

wdlgAcadClrWahl::wdlgAcadClrWahl(QWidget* owner, std::optional<int> colour, bool allowByLayer, bool allowByBlock)
    : wdlgAcadClrWahl_Gen(owner),
      colour_(colour.value_or(0)),
      allowByLayer_(allowByLayer),
      allowByBlock_(allowByBlock) {
    platform::Result<platform::com::EmbeddedControl> made =
        platform::com::createControl(QStringLiteral("AutoCAD.AcadColorCtrl.1"), oDCOCXACADCOLOR);
    if (made) control_ = qobject_cast<AcadColorControl*>(made->widget);
    if (control_) {
        auto* layout = new QVBoxLayout(oDCOCXACADCOLOR);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control_);
        control_->setAllowMetaColor(allowByBlock_ || allowByLayer_);
        control_->AddColorIndex(colour_);
        control_->SetSelColorIndex(colour_);
        connect(control_, &AcadColorControl::SelChange, this, [this] { OCXACADCOLORONSELCHANGE(); });
    } else {
        if (made && made->widget) delete made->widget;
        platform::gui::ErrorBox(nullptr, QStringLiteral("Fehler"),
                                QStringLiteral("Ich konnte das Modul für die Farbauswahl nicht initialisieren!"));
        EndDialog(2);
    }
    showColour();
}

void wdlgAcadClrWahl::OCXACADCOLORONSELCHANGE() {
    const int chosen = CHKCOLORINDEX(control_->GetSelColorIndex());
    control_->SetSelColorIndex(chosen);
    colour_ = chosen;
    showColour();
}

int wdlgAcadClrWahl::CHKCOLORINDEX(std::optional<int> colour) {
    if (!colour) return 0;
    QString name;
    if (*colour == AcadColorControl::kByLayer && !allowByLayer_)
        name = QStringLiteral("VonLayer");
    else if (*colour == AcadColorControl::kByBlock && !allowByBlock_)
        name = QStringLiteral("VonBlock");
    if (name.isEmpty()) return *colour;
    platform::gui::WarningBox(this, QStringLiteral("Farbauswahl"),
                              name + QStringLiteral(" ist keine gültige Auswahl!") + QStringLiteral("\r\n") +
                                  QStringLiteral("Ich setze den Farbwert statt dessen auf ") + QStringLiteral("7"));
    return 7;
}

void wdlgAcadClrWahl::showColour() { oDCFTFARBNR->setText(QString::number(colour_)); }

int wdlgAcadClrWahl::PBOK() {
    EndDialog(1);
    return 1;
}

int wdlgAcadClrWahl::PBCANCEL() {
    EndDialog(2);
    return 2;
}

int GETACADCOLOR(std::optional<int> colour, QWidget* owner, bool allowByLayer, bool allowByBlock) {
    const platform::gui::OwnedDialog<wdlgAcadClrWahl> dialog(owner, colour, allowByLayer, allowByBlock);
    if (!dialog->HasColorControl()) return -1;
    const int result = dialog->Show();
    // -1 also when the owner went from inside the dialog, taking the dialog with it.
    return result == 1 && dialog.alive() ? dialog->FARBE() : -1;
}

}  // namespace marovelion
