// wdtaObjVerwSymbole: the symbol page "Symbol" (tab symbol SBL) of the catalogue window.
//
// It edits how the symbol block of a point designation, or the extra symbol of an area, is
// inserted: the block SYMB (typed into SLESYMB or chosen with the block choice, shown as a
// thumbnail found on the window's SUPPORTPATH), MITDLG ("0": insert without asking, the box
// "Symbol ohne Abfrage einfügen" ticked), MITTBOX, the angle S_WIN (a number, or "pause" for
// picking it on screen; any text holding "PAU" in any case counts as picked), the scaling
// M_SCAL ("0" numeric factors S_X_FACT/S_Y_FACT, "1" by the plot scale, "2" on screen).
//
// Typing a block name writes SYMB only when it differs from SYMB in more than letter case; a
// cancelled choice writes nothing. Loading a record writes nothing. The controls apply to
// points, and to areas loaded with an extra symbol (the hidden CHKSYMBOL) or whose extra symbol
// the kind page has just switched on (LNOSYMBOL); for points the insert options do not apply.
#pragma once

#include "app/catalogue/catalogue_page.h"
#include "app/catalogue/pages/winkel_combo.h"

#include "lib/dwg_thumbnail_control.h"
#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace marovelion {

class wdtaObjVerwSymbole_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwSymbole_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    virtual void ButtonClick(QAbstractButton* /*button*/) {}
    virtual void ListBoxSelect(int /*index*/) {}
    virtual void EditChange(QWidget* /*control*/) {}
    virtual void PBSUCHEDWG() {}

    QCheckBox* oDCCHKSYMBOL;
    QCheckBox* oDCCHKEINFUEGEN;
    QCheckBox* oDCCHKTEXT;
    QLabel* oDCTXTSYMBOL;
    sleStandard* oDCSLESYMB;
    QLabel* oDCTXT1;
    sleStandard* oDCS_X_FACT;
    QLabel* oDCTXTY;
    sleStandard* oDCS_Y_FACT;
    QLabel* oDCTXTWINKEL;
    WINKELCOMBO* oDCCMBWINKEL;
    QCheckBox* oDCCHKGUMMI;
    QPushButton* oCCPBSUCHEDWG;
    QGroupBox* oDCGBWINKEL;
    QGroupBox* oDCGBOPTION;
    QWidget* oDCOCXPREVIEW;
    QLabel* oDCFTBILD;
    platform::gui::RadioButtonGroup* oDCRBGSKALIERUNG;
    QRadioButton* oDCRDBNUMERISCH;
    QRadioButton* oDCRDBMASSSTAB;
    QRadioButton* oDCRDBBILDSCHIRM;
};

class wdtaObjVerwSymbole : public wdtaObjVerwSymbole_Gen {
    Q_OBJECT
public:
    wdtaObjVerwSymbole(CataloguePageHost& host, QWidget* parent);

    void SHOWVORANSICHT();
    void TOGGLECONTROLS();
    void PBSUCHEDWG() override;
    DwgThumbnailControl* preview() const { return preview_; }
    // Whether an angle text means "picked on screen".
    static bool pickedOnScreen(const QString& angle);

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { TOGGLECONTROLS(); }
    void ButtonClick(QAbstractButton* button) override;
    void ListBoxSelect(int index) override;
    void EditChange(QWidget* control) override;

private:
    void setFactorsEnabled(bool on);

    QPointer<DwgThumbnailControl> preview_;
};

}  // namespace marovelion
