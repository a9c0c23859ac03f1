#include "app/catalogue/pages/wdta_sub_drei_poly.h"

namespace marovelion {

wdtaSubDreiPoly::wdtaSubDreiPoly(CataloguePageHost& host, QWidget* parent)
    : wdtaSubPolyline(host, parent, QStringLiteral("wdtaSubDreiPoly_Gen"), QStringLiteral("3"),
                      QStringLiteral("Dreifache Polyline (neutrale Darstellung)"), QStringLiteral("RSFP3ABR"),
                      QStringLiteral("RSFP3BREIT"), QStringLiteral("RSFP3VSZ")) {
    setObjectName(QStringLiteral("wdtaSubDreiPoly"));
    start();
}

}  // namespace marovelion
