#include "prefs/wdlg_extras_zusatz.h"

#include "app/core/common/raster_program.h"

#include "app/core/startup/globals.h"
#include "app/core/startup/settings_keys.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"

namespace marovelion {

namespace {
const QString kProgramm = QStringLiteral("Zusatz-Rasterprogramm");
const QString kCadRaster = QStringLiteral("Zusatz-CADRaster");
const QString kCadOverlay = QStringLiteral("Zusatz-CADOverlay");
const QString kRasterladen = QStringLiteral("Zusatz-Rasterladen");
const QString kSicad = QStringLiteral("Zusatz-SICAD");
}  // namespace

QString SUCHEEXE(QWidget* owner, const QString& name) {
    std::vector<platform::gui::FileFilter> filters;
    QString initial;
    if (name.contains(QStringLiteral("Raster"), Qt::CaseSensitive)) {
        filters = {{QStringLiteral("ARX-Datei"), QStringLiteral("*.ARX")}};
        initial = QStringLiteral("*.ARX");
    } else {
        filters = {{QStringLiteral("EXE-Dateien"), QStringLiteral("*.EXE")},
                   {QStringLiteral("Batch-Dateien"), QStringLiteral("*.BAT")},
                   {QStringLiteral("COM-Dateien"), QStringLiteral("*.COM")},
                   {QStringLiteral("<alle Dateien>"), QStringLiteral("*.*")}};
        initial = QStringLiteral("*.EXE");
    }
    const platform::gui::FileDialogResult chosen =
        platform::gui::ModalSeam::instance().openFile(owner, name + QStringLiteral(" suchen..."), initial, filters);
    const QString work = WorkDir();
    if (!work.isEmpty()) {
        static_cast<void>(platform::fs::setCurrentDrive(work.at(0)));
        static_cast<void>(platform::fs::setCurrentDirectory(work));
    }
    return chosen.accepted ? chosen.files.value(0).toUpper() : QString();
}

wdlgExtrasZusatz_Gen::wdlgExtrasZusatz_Gen(wdlgExtras* owner)
    : ExtrasPage(owner, QStringLiteral("wdlgExtrasZusatz_Gen")) {
    setLayoutSize(192, 110);
    place(new QLabel(QStringLiteral("Rasterprogramm"), this), 100, QStringLiteral("TXT3"), 6, 4, 54, 12);
    auto* frameRaster =
        place(new QLabel(QStringLiteral("RahmenRaster"), this), 101, QStringLiteral("TXT4"), 62, 8, 123, 1);
    frameRaster->setFrameShape(QFrame::HLine);
    place(new QLabel(QStringLiteral("Hersteller:"), this), 102, QStringLiteral("FT_RASTER"), 6, 19, 36, 12);
    oDCCBRASTER = place(new QComboBox(this), 103, QStringLiteral("CBRASTER"), 45, 17, 140, 12);
    oDCCBRASTER->setToolTip(QStringLiteral("Liste der Rasterpogramme"));
    place(new QLabel(QStringLiteral("Verzeichnis:"), this), 104, QStringLiteral("FTRASTERPFAD"), 6, 36, 38, 12);
    oDCSLERASTER = place(new sleStandard(this, 105), 105, QStringLiteral("SLERASTER"), 45, 34, 121, 12);
    oDCSLERASTER->setToolTip(QStringLiteral("Installationsverzeichnis der Rastersoftware"));
    oCCPBRASTER = place(new QPushButton(QStringLiteral("..."), this), 106, QStringLiteral("PBRASTER"), 172, 34, 13, 12);
    oCCPBRASTER->setToolTip(QStringLiteral("Rastersoftware suchen"));
    oDCCHKRASTER = place(new QCheckBox(QStringLiteral("Rastersoftware immer laden"), this), 107,
                         QStringLiteral("CHKRASTER"), 6, 50, 104, 11);
    oDCCHKRASTER->setToolTip(
        QStringLiteral("Anklicken, wenn das gewählte Rasterprogramm bei jedem AutoCAD-Start geladen werden soll"));
    place(new QLabel(QStringLiteral("SICAD-Konvertierung"), this), 108, QStringLiteral("TXT5"), 6, 70, 75, 12);
    auto* frameSicad =
        place(new QLabel(QStringLiteral("Rahmen SICAD"), this), 109, QStringLiteral("TXT6"), 82, 75, 102, 1);
    frameSicad->setFrameShape(QFrame::HLine);
    place(new QLabel(QStringLiteral("Verzeichnis:"), this), 110, QStringLiteral("FT_SICAD"), 6, 85, 39, 12);
    oDCSLESICAD = place(new sleStandard(this, 111), 111, QStringLiteral("SLESICAD"), 45, 83, 121, 12);
    oDCSLESICAD->setToolTip(QStringLiteral("Installationsverzeichnis des SICAD-Konviertierungsprogramms"));
    oCCPBSICAD = place(new QPushButton(QStringLiteral("..."), this), 112, QStringLiteral("PBSICAD"), 172, 83, 13, 12);
    oCCPBSICAD->setToolTip(QStringLiteral("SICAD-Konvertierungsprogramm suchen"));
    connect(oDCCBRASTER, &QComboBox::activated, this, [this] { ListBoxSelect(); });
    connect(oDCSLERASTER, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oDCSLESICAD, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oCCPBRASTER, &QPushButton::clicked, this, [this] { PBRaster(); });
    connect(oCCPBSICAD, &QPushButton::clicked, this, [this] { PBSICAD(); });
    connect(oDCCHKRASTER, &QCheckBox::clicked, this, [this] { ButtonClick(); });
}

wdlgExtrasZusatz::wdlgExtrasZusatz(wdlgExtras* owner, int /*unused*/) : wdlgExtrasZusatz_Gen(owner) {
    Class_HKCU* reg = owner->Registry();
    const QString key = kExtrasKey;
    oDCCBRASTER->addItem(QStringLiteral("Tessel (CAD Raster PRO)"));
    oDCCBRASTER->addItem(QStringLiteral("Autodesk (CAD Overlay)"));
    // The entry of the program a drawing's start loads, by the one reading of the stored text.
    switch (rasterProgramOf(reg->GetString(key, kProgramm))) {
    case RasterProgram::CadRaster: oDCCBRASTER->setCurrentIndex(0); break;
    case RasterProgram::CadOverlay: oDCCBRASTER->setCurrentIndex(1); break;
    case RasterProgram::None: oDCCBRASTER->setCurrentIndex(-1); break;
    }
    if (oDCCBRASTER->currentIndex() == 0)
        oDCSLERASTER->setText(reg->GetString(key, kCadRaster));
    else if (oDCCBRASTER->currentIndex() == 1)
        oDCSLERASTER->setText(reg->GetString(key, kCadOverlay));
    oDCSLESICAD->setText(reg->GetString(key, kSicad));
    oDCCHKRASTER->setChecked(reg->GetInt(key, kRasterladen) == 1);
}

SaveFailures wdlgExtrasZusatz::Save() {
    Class_HKCU* reg = Dialog()->Registry();
    const QString key = kExtrasKey;
    const int chosen = oDCCBRASTER->currentIndex();
    SaveFailures failed;
    failed.check(*reg, reg->WriteString(key, kProgramm, chosen >= 0 ? oDCCBRASTER->currentText() : QString()),
                 kProgramm);
    if (chosen == 0)
        failed.writeText(*reg, key, kCadRaster, oDCSLERASTER->text());
    else if (chosen == 1)
        failed.writeText(*reg, key, kCadOverlay, oDCSLERASTER->text());
    failed.writeText(*reg, key, kSicad, oDCSLESICAD->text());
    failed.check(*reg, reg->WriteInt(key, kRasterladen, oDCCHKRASTER->isChecked() ? 1 : 0), kRasterladen);
    return failed;
}

void wdlgExtrasZusatz::ListBoxSelect() {
    Dialog()->ChkSave(true);
    // Each product keeps its own file: a choice shows the stored one, dropping what was typed.
    Class_HKCU* reg = Dialog()->Registry();
    if (oDCCBRASTER->currentIndex() == 0)
        oDCSLERASTER->setText(reg->GetString(kExtrasKey, kCadRaster));
    else if (oDCCBRASTER->currentIndex() == 1)
        oDCSLERASTER->setText(reg->GetString(kExtrasKey, kCadOverlay));
}

void wdlgExtrasZusatz::ButtonClick() { Dialog()->ChkSave(true); }

void wdlgExtrasZusatz::EditChange() { Dialog()->ChkSave(true); }

void wdlgExtrasZusatz::PBRaster() {
    const QString chosen = SUCHEEXE(this, QStringLiteral("CAD Raster"));
    if (!chosen.isEmpty()) oDCSLERASTER->setText(chosen);
}

void wdlgExtrasZusatz::PBSICAD() {
    const QString chosen = SUCHEEXE(this, QStringLiteral("SICAD-Konvertierungsprogramm"));
    if (!chosen.isEmpty()) oDCSLESICAD->setText(chosen);
}

}  // namespace marovelion
