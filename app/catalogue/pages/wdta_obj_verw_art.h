// The kind page of the catalogue window (tab ART, "Topologie"): area, line or point, and the
// four switches of a designation (extra symbol, islands, overlay area, own command).
//
// Choosing a kind writes FLAECHE (1, 2, 3) and MODE's starting value ("HA_FL", "MARKI",
// "PUNKT"), sets the window's NTOPO and switches the area-only check boxes. The check boxes
// write MITSYMB, INSEL_KENN, UEBERL and OBJBEF ("1"/"0"); the symbol box also sets LNOSYMBOL
// and sends -1 to the symbol page (position 4). BEFEHL is bound by name. With NTOPO 99 every
// control is disabled; the check of 9999 enables the rest and the area-only boxes for an area.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "platform/gui/value_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace marovelion {

class wdtaObjVerwArt_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwArt_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    virtual void ButtonClick(QWidget* /*control*/) {}

    platform::gui::RadioButtonGroup* oDCFLAECHE;
    QRadioButton* oDCRDBFLAECHE;
    QRadioButton* oDCRDBLINIE;
    QRadioButton* oDCRDBPUNKT;
    QLabel* oDCFTFLAECHE;
    QLabel* oDCFTLINEAR;
    QLabel* oDCFTPUNKT;
    QLabel* oDCFTFLINFO;
    QLabel* oDCFTLIINFO;
    QLabel* oDCFTPUINFO;
    QCheckBox* oDCCHKSYMB;
    QCheckBox* oDCCHKINSEL;
    QCheckBox* oDCCHKUEBERLAGERUNG;
    QCheckBox* oDCCHKBEFEHL;
    QLabel* oDCFTBEFEHL;
    QLineEdit* oDCBEFEHL;
};

class wdtaObjVerwArt : public wdtaObjVerwArt_Gen {
    Q_OBJECT
public:
    wdtaObjVerwArt(CataloguePageHost& host, QWidget* parent);

    void CHKCONTROLS();
    void CHKCMDCONTROLS();

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void ButtonClick(QWidget* control) override;

private:
    void chooseKind(int kind, const QString& mode);
};

}  // namespace marovelion
