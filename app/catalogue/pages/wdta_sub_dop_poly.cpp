#include "app/catalogue/pages/wdta_sub_dop_poly.h"

namespace marovelion {

wdtaSubDopPoly::wdtaSubDopPoly(CataloguePageHost& host, QWidget* parent)
    : wdtaSubPolyline(host, parent, QStringLiteral("wdtaSubDopPoly_Gen"), QString(),
                      QStringLiteral("Doppelte Polyline (Farbdarstellung)"), QStringLiteral("RSFP1ABR"),
                      QStringLiteral("RSFP1BREIT"), QStringLiteral("RSFP1VSZ")) {
    setObjectName(QStringLiteral("wdtaSubDopPoly"));
    start();
}

}  // namespace marovelion
