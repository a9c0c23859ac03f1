#include "app/catalogue/pages/wdta_obj_verw_vp.h"

#include <QShowEvent>

namespace marovelion {

wdtaObjVerwVP_Gen::wdtaObjVerwVP_Gen(CataloguePageHost& host, QWidget* parent)
    : CataloguePage(host, parent, QStringLiteral("wdtaObjVerwVP_Gen")) {
    setLayoutSize(320, 120);
    setWindowTitle(QStringLiteral("MyDataWindow Caption"));
    QWidget* s = Surface();
    oDCGRB5 =
        place(new QGroupBox(QStringLiteral("Schwarz-/Weiß - Fassung"), s), 100, QStringLiteral("GRB5"), 4, 4, 154, 60);
    oDCTXTVERSATZ1 =
        place(new QLabel(QStringLiteral("Abstand vom Rand:"), s), 101, QStringLiteral("TXTVERSATZ1"), 10, 20, 66, 9);
    oDCRS_VSZP2 = place(new sleStandard(s, 102), 102, QStringLiteral("RS_VSZP2"), 78, 18, 72, 12);
    oDCTXTBREITE1 =
        place(new QLabel(QStringLiteral("Polylinienbreite:"), s), 103, QStringLiteral("TXTBREITE1"), 10, 40, 66, 9);
    oDCRS_PW_2 = place(new sleStandard(s, 104), 104, QStringLiteral("RS_PW_2"), 78, 38, 72, 12);
    oDCGRB4 = place(new QGroupBox(QStringLiteral("Farbfassung"), s), 105, QStringLiteral("GRB4"), 162, 4, 154, 60);
    oDCTXTVERSATZF =
        place(new QLabel(QStringLiteral("Abstand vom Rand:"), s), 106, QStringLiteral("TXTVERSATZF"), 168, 20, 66, 9);
    oDCRS_VSZP1 = place(new sleStandard(s, 107), 107, QStringLiteral("RS_VSZP1"), 236, 18, 72, 12);
    oDCTXTBREITEF =
        place(new QLabel(QStringLiteral("Polylinienbreite:"), s), 108, QStringLiteral("TXTBREITEF"), 168, 40, 66, 9);
    oDCRS_PW_1 = place(new sleStandard(s, 109), 109, QStringLiteral("RS_PW_1"), 236, 38, 72, 12);
    oDCCHKDUMMY = place(new QCheckBox(QStringLiteral("CheckBox"), s), 110, QStringLiteral("CHKDUMMY"), 8, 80, 60, 10);
}

wdtaObjVerwVP::wdtaObjVerwVP(CataloguePageHost& host, QWidget* parent) : wdtaObjVerwVP_Gen(host, parent) {
    oDCCHKDUMMY->setEnabled(false);
    oDCCHKDUMMY->hide();
}

void wdtaObjVerwVP::CHKCONTROLS() {
    const CatalogueWindowState& s = Host().State();
    if (s.NTOPO() == CatalogueWindowState::kNoDesignation) DISABLECONTROLS();
    const bool sw = s.NTOPO() == 1 && (s.LSWPO() || s.LSWUS());
    const bool f = s.NTOPO() == 1 && (s.LFARBPO() || s.LFARBUS());
    for (QWidget* w : std::initializer_list<QWidget*>{oDCGRB5, oDCTXTVERSATZ1, oDCRS_VSZP2, oDCTXTBREITE1, oDCRS_PW_2})
        w->setEnabled(sw);
    for (QWidget* w : std::initializer_list<QWidget*>{oDCGRB4, oDCTXTVERSATZF, oDCRS_VSZP1, oDCTXTBREITEF, oDCRS_PW_1})
        w->setEnabled(f);
}

void wdtaObjVerwVP::showEvent(QShowEvent* event) {
    wdtaObjVerwVP_Gen::showEvent(event);
    oDCRS_VSZP2->setFocus();
}

namespace {
const CataloguePageRegistration registration(QStringLiteral("VP"), [](CataloguePageHost& host, QWidget* parent) {
    return new wdtaObjVerwVP(host, parent);
});
}  // namespace

}  // namespace marovelion
