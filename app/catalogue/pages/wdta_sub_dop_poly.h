// The second polyline beside a line (the colour representation): sub page of the linear page.
#pragma once

#include "app/catalogue/pages/wdta_sub_polyline.h"

namespace marovelion {

class wdtaSubDopPoly : public wdtaSubPolyline {
    Q_OBJECT
public:
    wdtaSubDopPoly(CataloguePageHost& host, QWidget* parent);
};

}  // namespace marovelion
