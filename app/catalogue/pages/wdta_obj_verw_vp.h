// The offset polyline page (tab VP): per version the offset from the edge (RS_VSZP2 b/w,
// RS_VSZP1 colour) and the polyline width (RS_PW_2, RS_PW_1), edits bound by name. A half
// applies while its version of an area is PO or US; NTOPO 99 disables everything. 3, 9999 and
// -1 all run the check, which switches both halves every time.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/sle_standard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace marovelion {

class wdtaObjVerwVP_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwVP_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    QGroupBox* oDCGRB5;
    QLabel* oDCTXTVERSATZ1;
    sleStandard* oDCRS_VSZP2;
    QLabel* oDCTXTBREITE1;
    sleStandard* oDCRS_PW_2;
    QGroupBox* oDCGRB4;
    QLabel* oDCTXTVERSATZF;
    sleStandard* oDCRS_VSZP1;
    QLabel* oDCTXTBREITEF;
    sleStandard* oDCRS_PW_1;
    QCheckBox* oDCCHKDUMMY;
};

class wdtaObjVerwVP : public wdtaObjVerwVP_Gen {
    Q_OBJECT
public:
    wdtaObjVerwVP(CataloguePageHost& host, QWidget* parent);
    void CHKCONTROLS();

protected:
    void ControlCheck() override { CHKCONTROLS(); }
    void showEvent(QShowEvent* event) override;
};

}  // namespace marovelion
