/*
 * Builds a settings page with three text fields and a check box, and keeps their values under one
 * registry key. The _Gen base class creates the controls and connects their signals; the derived
 * class fills them from the "CU" branch when constructed and writes them back in Save(). Between
 * the two, the controls alone hold the edits, and each edit is reported to the owning dialog
 * through ChkSave(true).
 */
#include "prefs/wdlg_extras_topobase.h"

#include "app/core/startup/topobase_prototype.h"

#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"
#include "prefs/wdlg_extras_acad.h"

namespace marovelion {

namespace {
// The constructor and Save() share these value names, so renaming one cuts users off from the
// setting already stored under the old name.
const QString kName = QStringLiteral("TB-NAME");
const QString kDienst = QStringLiteral("TB-DIENST");
const QString kPrototyp = QStringLiteral("TB-PROTOTYP");
const QString kUnload = QStringLiteral("TB_BASIS_UNLOAD");
}  // namespace

wdlgExtrasTopobase_Gen::wdlgExtrasTopobase_Gen(wdlgExtras* owner)
    : ExtrasPage(owner, QStringLiteral("wdlgExtrasTopobase_Gen")) {
    setLayoutSize(193, 110);
    // The last four numbers are x, y, width and height in the units of setLayoutSize. The box ends
    // at 2 + 189 = 191 of 193 across and 1 + 86 = 87 down, which leaves the check box at 92 below
    // it.
    place(new QGroupBox(this), 109, QStringLiteral("GROUPBOX1"), 2, 1, 189, 86);
    place(new QLabel(QStringLiteral("Topobase"), this), 100, QStringLiteral("FTTB"), 10, 11, 48, 12);
    oDCSLETBNAME = place(new sleStandard(this, 101), 101, QStringLiteral("SLETBNAME"), 60, 9, 114, 12);
    place(new QLabel(QStringLiteral("Dienst"), this), 104, QStringLiteral("FTDIENST"), 10, 44, 48, 13);
    oDCSLETBDIENST = place(new sleStandard(this, 105), 105, QStringLiteral("SLETBDIENST"), 60, 44, 113, 13);
    auto* prototyp = place(new QLabel(QStringLiteral("Prototyp- Zeichnung:"), this), 106,
                           QStringLiteral("FTVORLAGENDATEI"), 10, 64, 48, 22);
    prototyp->setWordWrap(true);
    oDCSLETBPROTOTYP = place(new sleStandard(this, 107), 107, QStringLiteral("SLETBPROTOTYP"), 60, 63, 113, 12);
    oCCPBPROTOTYP =
        place(new QPushButton(QStringLiteral("..."), this), 108, QStringLiteral("PBPROTOTYP"), 176, 63, 11, 12);
    oDCCHKTBBASIS = place(new QCheckBox(QStringLiteral("TBBASIS.ARX beim Start entladen"), this), 110,
                          QStringLiteral("CHKTBBASIS"), 10, 92, 173, 11);
    oDCCHKTBBASIS->setToolTip(QStringLiteral("Entfernt die TBBASIS.ARX beim Start von TB-Korvalin aus dem Speicher"));
    // textChanged also fires on setText, so a drawing picked in PBPrototyp() reaches EditChange()
    // without a call of its own.
    for (sleStandard* field : {oDCSLETBNAME, oDCSLETBDIENST, oDCSLETBPROTOTYP})
        connect(field, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(oCCPBPROTOTYP, &QPushButton::clicked, this, [this] { PBPrototyp(); });
    // clicked, unlike toggled, stays silent on setChecked, so loading the stored state does not
    // reach ButtonClick().
    connect(oDCCHKTBBASIS, &QCheckBox::clicked, this, [this] { ButtonClick(); });
}

wdlgExtrasTopobase::wdlgExtrasTopobase(wdlgExtras* owner, int /*unused*/) : wdlgExtrasTopobase_Gen(owner) {
    const QString cu = QStringLiteral("CU");
    oDCSLETBNAME->setText(RegistryReadString(cu, kExtrasKey, kName));
    oDCSLETBDIENST->setText(RegistryReadString(cu, kExtrasKey, kDienst));
    oDCSLETBPROTOTYP->setText(RegistryReadString(cu, kExtrasKey, kPrototyp));
    // Empty, the field stands for the drawing the display models then take: it shows it in grey.
    oDCSLETBPROTOTYP->setPlaceholderText(TopobasePrototypeDefault());
    // Just the exact text "1" ticks the box; "0", an empty string or other text leaves it clear.
    oDCCHKTBBASIS->setChecked(RegistryReadString(cu, kExtrasKey, kUnload) == u"1");
}

// A failed write does not end the method: the remaining values are still attempted, and the caller
// gets the collected failures.
SaveFailures wdlgExtrasTopobase::Save() {
    Class_HKCU* reg = Dialog()->Registry();
    SaveFailures failed;
    failed.writeText(*reg, kExtrasKey, kName, oDCSLETBNAME->text());
    failed.writeText(*reg, kExtrasKey, kDienst, oDCSLETBDIENST->text());
    // text() does not include the placeholder, so a field showing the grey default is written as
    // empty, not as that path.
    failed.writeText(*reg, kExtrasKey, kPrototyp, oDCSLETBPROTOTYP->text());
    failed.check(
        *reg,
        reg->WriteString(kExtrasKey, kUnload, oDCCHKTBBASIS->isChecked() ? QStringLiteral("1") : QStringLiteral("0")),
        kUnload);
    return failed;
}

void wdlgExtrasTopobase::PBPrototyp() {
    const platform::gui::FileDialogResult chosen =
        platform::gui::ModalSeam::instance().openFile(this, QStringLiteral("Zeichnungsvorlagendatei suchen..."),
                                                      SystemDirectoryOfWorkDir() + QStringLiteral("KVTOPOBASE.DWG"),
                                                      {{QStringLiteral("Zeichnungsdatei"), QStringLiteral("*.DWG")}});
    // value(0) yields an empty string for an empty list, so cancelling or choosing nothing keeps
    // the current entry. The registry is untouched until Save().
    if (chosen.accepted && !chosen.files.value(0).isEmpty()) oDCSLETBPROTOTYP->setText(chosen.files.value(0));
}

void wdlgExtrasTopobase::EditChange() { Dialog()->ChkSave(true); }

void wdlgExtrasTopobase::ButtonClick() { Dialog()->ChkSave(true); }

}  // namespace marovelion
