// The third polyline beside a line (the neutral representation): sub page of the linear page.
#pragma once

#include "app/catalogue/pages/wdta_sub_polyline.h"

namespace marovelion {

class wdtaSubDreiPoly : public wdtaSubPolyline {
    Q_OBJECT
public:
    wdtaSubDreiPoly(CataloguePageHost& host, QWidget* parent);
};

}  // namespace marovelion
