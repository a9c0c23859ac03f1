/*
 * Shows and edits how the symbol of a designation is inserted: drawing name, angle, scaling and
 * two options. The base class builds the controls and sends their user signals to virtual
 * handlers; the derived class fills these in and writes to the record through PutFormValue or
 * TakeValue. LoadFromRecord goes the other way and uses setters that do not raise those signals,
 * so loading writes nothing. TOGGLECONTROLS works out what is enabled from the window's state and
 * from controls that loading has set, so it gives the right picture only after a load.
 */
#include "app/catalogue/pages/wdta_obj_verw_symbole.h"

#include "app/catalogue/catalogue_record.h"

#include "app/catalogue/db_obj_verw.h"
#include "app/catalogue/pages/block_choice.h"

#include "platform/com/control_factory.h"
#include "platform/gui/kept_sender.h"

#include <QVBoxLayout>

namespace marovelion {

namespace {

// Built during static initialisation, so the page is known under its symbol before a window asks
// for it. The page is created with the given parent, which owns it as usual in Qt.
const CataloguePageRegistration registration(QStringLiteral("SBL"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwSymbole(host, parent);
});

}  // namespace

// The handlers are called from lambdas when a signal arrives, by which time the derived object is
// complete and its overrides apply. A direct call from this constructor would still reach the base
// versions.
wdtaObjVerwSymbole_Gen::wdtaObjVerwSymbole_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwSymbole_Gen")) {
    setLayoutSize(326, 198);
    QWidget* s = Surface();
    oDCCHKSYMBOL =
        place(new QCheckBox(QStringLiteral("Symbol vorhanden"), s), 100, QStringLiteral("CHKSYMBOL"), 4, 186, 80, 10);
    oDCGBOPTION =
        place(new QGroupBox(QStringLiteral("Einfügeoptionen"), s), 114, QStringLiteral("GBOPTION"), 154, 2, 168, 40);
    oDCCHKEINFUEGEN = place(new QCheckBox(QStringLiteral("Symbol ohne Abfrage einfügen"), s), 101,
                            QStringLiteral("CHKEINFUEGEN"), 160, 14, 140, 10);
    oDCCHKTEXT = place(new QCheckBox(QStringLiteral("zusätzliche Texteingabe ermöglichen"), s), 102,
                       QStringLiteral("CHKTEXT"), 160, 27, 144, 10);
    oDCTXTSYMBOL = place(new QLabel(QStringLiteral("Name:"), s), 103, QStringLiteral("TXTSYMBOL"), 4, 8, 24, 10);
    oDCSLESYMB = place(new sleStandard(s, 104), 104, QStringLiteral("SLESYMB"), 30, 6, 100, 12);
    oCCPBSUCHEDWG = place(new QPushButton(QStringLiteral("..."), s), 112, QStringLiteral("PBSUCHEDWG"), 132, 6, 14, 12);
    oDCOCXPREVIEW = place(new QWidget(s), 115, QStringLiteral("OCXPREVIEW"), 30, 22, 116, 80);
    oDCFTBILD = place(new QLabel(QStringLiteral("Datei"), s), 116, QStringLiteral("FTBILD"), 4, 22, 24, 10);
    oDCGBWINKEL =
        place(new QGroupBox(QStringLiteral("Einfügewinkel"), s), 113, QStringLiteral("GBWINKEL"), 154, 46, 168, 30);
    oDCTXTWINKEL = place(new QLabel(QStringLiteral("Grad:"), s), 109, QStringLiteral("TXTWINKEL"), 160, 60, 20, 10);
    oDCCMBWINKEL = place(new WINKELCOMBO(s), 110, QStringLiteral("CMBWINKEL"), 182, 58, 36, 12);
    oDCCHKGUMMI = place(new QCheckBox(QStringLiteral("am Bildschirm bestimmen"), s), 111, QStringLiteral("CHKGUMMI"),
                        222, 60, 98, 10);
    oDCRBGSKALIERUNG = place(new platform::gui::RadioButtonGroup(s, QStringLiteral("Skalierung"), 117), 117,
                             QStringLiteral("RBGSKALIERUNG"), 154, 80, 168, 70);
    oDCRDBNUMERISCH =
        place(new QRadioButton(QStringLiteral("numerisch"), s), 118, QStringLiteral("RDBNUMERISCH"), 6, 12, 70, 10);
    oDCRDBMASSSTAB = place(new QRadioButton(QStringLiteral("maßstabsabhängig"), s), 119, QStringLiteral("RDBMASSSTAB"),
                           6, 24, 90, 10);
    oDCRDBBILDSCHIRM = place(new QRadioButton(QStringLiteral("am Bildschirm bestimmen"), s), 120,
                             QStringLiteral("RDBBILDSCHIRM"), 6, 36, 100, 10);
    oDCTXT1 = place(new QLabel(QStringLiteral("x-Faktor:"), s), 105, QStringLiteral("TXT1"), 160, 132, 30, 10);
    oDCS_X_FACT = place(new sleStandard(s, 106), 106, QStringLiteral("S_X_FACT"), 192, 130, 34, 12);
    oDCTXTY = place(new QLabel(QStringLiteral("y-Faktor"), s), 107, QStringLiteral("TXTY"), 232, 132, 28, 10);
    oDCS_Y_FACT = place(new sleStandard(s, 108), 108, QStringLiteral("S_Y_FACT"), 262, 130, 34, 12);
    // These texts are the values stored in M_SCAL. LoadFromRecord looks the button up by them,
    // ButtonClick writes them and TOGGLECONTROLS tests for "0", so a change has to be made in all
    // four places.
    oDCRBGSKALIERUNG->AddButton(oDCRDBNUMERISCH, QStringLiteral("0"));
    oDCRBGSKALIERUNG->AddButton(oDCRDBMASSSTAB, QStringLiteral("1"));
    oDCRBGSKALIERUNG->AddButton(oDCRDBBILDSCHIRM, QStringLiteral("2"));
    // Qt sends clicked for the user's presses but not for setChecked, which is what lets
    // LoadFromRecord set these buttons without writing to the record.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             oDCCHKEINFUEGEN, oDCCHKTEXT, oDCCHKGUMMI, oDCRDBNUMERISCH, oDCRDBMASSSTAB, oDCRDBBILDSCHIRM})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
    connect(oCCPBSUCHEDWG, &QPushButton::clicked, this, [this] { PBSUCHEDWG(); });
    // activated comes from a choice by the user, not from a text or index set in code. The
    // KeptSender spans the handler because a refused value shows a box while the combo box is
    // still inside its own signal.
    connect(oDCCMBWINKEL, &QComboBox::activated, this, [this](int i) {
        const platform::gui::KeptSender keep(oDCCMBWINKEL);
        ListBoxSelect(i);
    });
    connect(oDCCMBWINKEL->lineEdit(), &QLineEdit::textEdited, this, [this] {
        const platform::gui::KeptSender keep(oDCCMBWINKEL);
        EditChange(oDCCMBWINKEL);
    });
    // An angle left half typed ("22,") when the typing ends is read as it stands: refused aloud.
    connect(oDCCMBWINKEL->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const platform::gui::KeptSender keep(oDCCMBWINKEL);
        const QString typed = oDCCMBWINKEL->currentText().trimmed();
        // A complete angle was already written key by key in EditChange, so only an unfinished one
        // is left to deal with. A disabled box is passed over, since its angle is picked on screen
        // and the box holds none.
        if (oDCCMBWINKEL->isEnabled() && unfinished(QStringLiteral("S_WIN"), typed))
            PutFormValue(QStringLiteral("S_WIN"), typed);
    });
    connect(oDCSLESYMB, &QLineEdit::textEdited, this, [this] { EditChange(oDCSLESYMB); });
}

wdtaObjVerwSymbole::wdtaObjVerwSymbole(CataloguePageHost& host, QWidget* parent)
    : wdtaObjVerwSymbole_Gen(host, parent) {
    BindEditToField(oDCSLESYMB, QStringLiteral("SYMB"));
    BindEditToField(oDCCMBWINKEL, QStringLiteral("S_WIN"));
    // The page works without the thumbnail control. If it cannot be created, or is of another
    // class so that the cast gives null, preview_ stays null and SHOWVORANSICHT returns at once.
    auto made = platform::com::createControl(QString::fromLatin1(kDwgThumbnailProgId), oDCOCXPREVIEW);
    if (made.ok()) {
        preview_ = qobject_cast<DwgThumbnailControl*>(made.value().widget);
        if (preview_) {
            auto* layout = new QVBoxLayout(oDCOCXPREVIEW);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(preview_);
        }
    }
    // Hidden and disabled but still in use: the box carries the record's MITSYMB, which
    // TOGGLECONTROLS reads to decide whether an area designation has a symbol.
    oDCCHKSYMBOL->hide();
    oDCCHKSYMBOL->setEnabled(false);
    oDCFTBILD->hide();
    oDCFTBILD->setEnabled(false);
    // The record's values arrive with the first load; building the page writes nothing.
    oDCCHKGUMMI->setChecked(false);
}

bool wdtaObjVerwSymbole::pickedOnScreen(const QString& angle) { return catalogue::angleIsPickedOnScreen(angle); }

platform::Status wdtaObjVerwSymbole::LoadFromRecord() {
    const dbObjVerw* table = BoundTable();
    if (!table) return {};
    auto text = [table](const char* f) { return table->FieldGet(f).textValue(); };
    oDCSLESYMB->setText(text("SYMB").trimmed());
    oDCCHKSYMBOL->setChecked(text("MITSYMB") == QLatin1String("1"));
    // MITDLG is stored the other way round: "0" means inserting without asking and ticks the box.
    // Another value, including an empty field, leaves it unticked; ButtonClick writes with the
    // same reversal.
    oDCCHKEINFUEGEN->setChecked(text("MITDLG") == QLatin1String("0"));
    oDCCHKTEXT->setChecked(text("MITTBOX") == QLatin1String("1"));
    // False means that no button carries the value, for example with an empty M_SCAL. The choice
    // of the previous record must then go, and Qt does not let the pressed radio of an exclusive
    // group be released, so exclusivity is lifted for the moment.
    if (!oDCRBGSKALIERUNG->SetValue(text("M_SCAL").trimmed())) {
        for (QRadioButton* r : {oDCRDBNUMERISCH, oDCRDBMASSSTAB, oDCRDBBILDSCHIRM}) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
    }
    const QString angle = text("S_WIN");
    if (pickedOnScreen(angle)) {
        oDCCMBWINKEL->setEnabled(false);
        oDCCMBWINKEL->setEditText(QString());
        oDCCHKGUMMI->setChecked(true);
    } else {
        oDCCMBWINKEL->setEnabled(true);
        oDCCMBWINKEL->setEditText(angle.trimmed());
        oDCCHKGUMMI->setChecked(false);
    }
    // Comes after the name has been set, because the preview takes the drawing from the edit and
    // not from the record.
    SHOWVORANSICHT();
    return {};
}

// Shared by TOGGLECONTROLS and ButtonClick, so the labels and edits of both factors follow the
// scaling choice in the same way.
void wdtaObjVerwSymbole::setFactorsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{oDCTXT1, oDCTXTY, oDCS_X_FACT, oDCS_Y_FACT}) w->setEnabled(on);
}

void wdtaObjVerwSymbole::TOGGLECONTROLS() {
    const CatalogueWindowState& state = Host().State();
    const unsigned kind = state.NTOPO();
    // An area counts if its record has a symbol or the window does not rule symbols out. With kind
    // 1, MITSYMB not "1" and LNOSYMBOL true, area is false and the page is disabled; kind 3 passes
    // without this test.
    const bool area = kind == 1 && (oDCCHKSYMBOL->isChecked() || !state.LNOSYMBOL());
    if (kind == CatalogueWindowState::kNoDesignation || (!area && kind != 3)) {
        DISABLECONTROLS();
        oDCOCXPREVIEW->setEnabled(false);
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{oDCTXTSYMBOL, oDCSLESYMB, oCCPBSUCHEDWG, oDCOCXPREVIEW,
                                                      oDCGBWINKEL, oDCCHKGUMMI, oDCRBGSKALIERUNG, oDCRDBNUMERISCH,
                                                      oDCRDBMASSSTAB, oDCRDBBILDSCHIRM})
        w->setEnabled(true);
    // The insertion options apply to areas alone, so for kind 3 they stay disabled while the rest
    // of the page is usable.
    for (QWidget* w : std::initializer_list<QWidget*>{oDCGBOPTION, oDCCHKEINFUEGEN, oDCCHKTEXT}) w->setEnabled(area);
    // The angle box and the factors are left out of the loops above because they depend on choices
    // made on this page: an angle picked on screen needs no box, and factors need the numeric
    // scaling.
    const bool angle = !oDCCHKGUMMI->isChecked();
    oDCTXTWINKEL->setEnabled(angle);
    oDCCMBWINKEL->setEnabled(angle);
    setFactorsEnabled(oDCRBGSKALIERUNG->Value().toString() == QLatin1String("0"));
}

void wdtaObjVerwSymbole::ButtonClick(QAbstractButton* button) {
    if (button == oDCCHKEINFUEGEN) {
        PutFormValue(QStringLiteral("MITDLG"),
                     oDCCHKEINFUEGEN->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    } else if (button == oDCCHKTEXT) {
        PutFormValue(QStringLiteral("MITTBOX"), oDCCHKTEXT->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (button == oDCCHKGUMMI) {
        const bool picked = oDCCHKGUMMI->isChecked();
        // Unticking stores "0" and does not bring back the angle from before. Setting the box's
        // text afterwards does not count as typing, so EditChange does not run and overwrite
        // "pause" with an empty angle.
        PutFormValue(QStringLiteral("S_WIN"), picked ? QStringLiteral("pause") : QStringLiteral("0"));
        oDCCMBWINKEL->setEditText(picked ? QString() : QStringLiteral("0"));
        oDCCMBWINKEL->setEnabled(!picked);
        oDCTXTWINKEL->setEnabled(!picked);
    } else if (button == oDCRDBNUMERISCH || button == oDCRDBMASSSTAB || button == oDCRDBBILDSCHIRM) {
        setFactorsEnabled(button == oDCRDBNUMERISCH);
        PutFormValue(QStringLiteral("M_SCAL"), button == oDCRDBNUMERISCH  ? QStringLiteral("0")
                                               : button == oDCRDBMASSSTAB ? QStringLiteral("1")
                                                                          : QStringLiteral("2"));
    }
}

void wdtaObjVerwSymbole::ListBoxSelect(int index) {
    // A combo box reports -1 when no entry is chosen, and that must not clear the stored angle.
    if (index < 0) return;
    PutFormValue(QStringLiteral("S_WIN"), oDCCMBWINKEL->itemText(index).trimmed());
}

void wdtaObjVerwSymbole::EditChange(QWidget* control) {
    if (control == oDCCMBWINKEL) {
        // An angle on its way ("22,") waits for the next key, as a bound edit's number does.
        const QString typed = oDCCMBWINKEL->currentText().trimmed();
        // Focus may be reported by the combo box or by its line edit, and either means the user is
        // still typing. If "22,", say, is still there when typing ends, the editingFinished
        // connection passes it on.
        if ((oDCCMBWINKEL->hasFocus() || oDCCMBWINKEL->lineEdit()->hasFocus()) &&
            unfinished(QStringLiteral("S_WIN"), typed))
            return;
        PutFormValue(QStringLiteral("S_WIN"), typed);
    } else if (control == oDCSLESYMB) {
        const dbObjVerw* table = BoundTable();
        if (!table) return;
        const QString typed = oDCSLESYMB->text().trimmed();
        // Compared without case and outer blanks, so typing "baum" over a stored "BAUM" writes
        // nothing and leaves the record unchanged.
        if (typed.toUpper() != table->FieldGet("SYMB").textValue().trimmed().toUpper())
            PutFormValue(QStringLiteral("SYMB"), typed);
    }
}

void wdtaObjVerwSymbole::PBSUCHEDWG() {
    const QString name =
        chooseBlockFor(this, Host().State().SUPPORTPATH(), QStringLiteral("SYMB"), QStringLiteral("Symbol"));
    if (name.isEmpty()) return;
    // An empty name means nothing was chosen. If the value is not taken, the preview keeps showing
    // the drawing that belongs to the stored name.
    if (!TakeValue(oDCSLESYMB, QStringLiteral("SYMB"), name)) return;
    SHOWVORANSICHT();
}

void wdtaObjVerwSymbole::SHOWVORANSICHT() {
    if (!preview_) return;
    // The name is read from the edit, so the callers must have set it first. Blanks are removed at
    // the end only, because padding there would otherwise become part of the file name.
    QString name = oDCSLESYMB->text();
    while (!name.isEmpty() && name.back() == u' ') name.chop(1);
    // An unreadable drawing shows the placeholder; the page has nothing else to say of it.
    (void)preview_->setDwgFileName(blockFilePath(Host().State().SUPPORTPATH(), name));
    if (!preview_->DwgFileName().isEmpty()) oDCSLESYMB->setFocus();
}

}  // namespace marovelion
