// The polyline sub page of the linear page: the form that the double and the triple polyline
// share (wdta_sub_dop_poly.h, wdta_sub_drei_poly.h), offset, width and side of the polyline.
#pragma once

#include "app/catalogue/pages/linear_sub_page.h"

#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace marovelion {

// The edit picture "999.99": at most three digits before the point and two after; the point
// may be typed as a German decimal comma.
void setOffsetPicture(QLineEdit* edit);

// The double and the triple polyline share their form; the triple's names end in "3".
class wdtaSubPolyline_Gen : public LinearSubPage {
    Q_OBJECT
public:
    wdtaSubPolyline_Gen(CataloguePageHost& host, QWidget* parent, const QString& resourceName, const QString& suffix,
                        const QString& group, const QString& offsetField, const QString& widthField,
                        const QString& sideField);

protected:
    QLabel* oDCFTSWVERSATZ;
    sleStandard* oDCABR;
    QLabel* oDCFTSWBREITE;
    sleStandard* oDCBREIT;
    platform::gui::RadioButtonGroup* oDCVSZ;
    QRadioButton* oDCRDBVERSRECHTS;
    QRadioButton* oDCRDBVERSLINKS;
};

class wdtaSubPolyline : public wdtaSubPolyline_Gen {
    Q_OBJECT
public:
    using wdtaSubPolyline_Gen::wdtaSubPolyline_Gen;
    void ButtonClick(QAbstractButton* control);

protected:
    void RecordShown() override;
    void start();
};

}  // namespace marovelion
