// The page of the edge signature with polyline sections (tab RSPOLY): per version the offset
// from the edge (RS_VSZ, RS_VSZ_F), the ideal length (RS_EINH, RS_EINH_F) and the line width
// (RS_PW_2 b/w, RS_PW_1 colour), all edits bound by name. The b/w half applies while the area's
// b/w version is PS (LSWPS), the colour half while its colour version is (LFARBPS); NTOPO 99
// disables everything. The side choice and the line-type row are hidden for good, so their
// fields keep what the record holds.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace marovelion {

class wdtaObjVerwDarstRSPoly_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwDarstRSPoly_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    // The fourteen controls of a half in their order.
    struct Half {
        QGroupBox* group;
        QLabel* ftRs;
        QRadioButton* innen;
        QRadioButton* aussen;
        QLabel* ftAbstand;
        sleStandard* abstand;
        QLabel* linie;
        QLabel* ftIdeal;
        sleStandard* ideal;
        QLabel* ftLtyp;
        sleStandard* ltyp;
        QPushButton* pbLtyp;
        QLabel* ftBreite;
        sleStandard* breite;
    };
    Half sw_{};
    Half f_{};
    QCheckBox* oDCCHKDUMMY;
};

class wdtaObjVerwDarstRSPoly : public wdtaObjVerwDarstRSPoly_Gen {
    Q_OBJECT
public:
    wdtaObjVerwDarstRSPoly(CataloguePageHost& host, QWidget* parent);
    void CHKCONTROLS();

protected:
    void ControlCheck() override { CHKCONTROLS(); }
    void showEvent(QShowEvent* event) override;
};

}  // namespace marovelion
