// The sub pages of the linear page (tab DARSTELL_LIN): the second and third polyline beside a
// line (offset, width, side) and the blocks at the start and end of a line.
//
// Unlike the window's pages, a sub page binds itself to the window's table when it is built
// and stays bound for its whole life: it writes into the same record buffer as the window and
// its pages, so that one save stores what it changed, and it follows every record change by
// the table's own notification (RecordShown). The window neither knows the sub pages nor sends
// them its codes; the linear page shows the ones its line form needs. A hidden sub page keeps
// what was typed into it: the value is already in the record buffer.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace marovelion {

class LinearSubPage : public CataloguePage {
    Q_OBJECT
public:
    LinearSubPage(CataloguePageHost& host, QWidget* parent, const QString& resourceName);

    void Notify(int code) override;

protected:
    // Binds for good; the derived class runs it once its controls exist.
    void bindForGood();
    // After the table showed another record in the bound controls.
    virtual void RecordShown() {}
};

// The edit picture "999.99": at most three digits before the point and two after.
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

class wdtaSubDopPoly : public wdtaSubPolyline {
    Q_OBJECT
public:
    wdtaSubDopPoly(CataloguePageHost& host, QWidget* parent);
};

class wdtaSubDreiPoly : public wdtaSubPolyline {
    Q_OBJECT
public:
    wdtaSubDreiPoly(CataloguePageHost& host, QWidget* parent);
};

class wdtaSubAEBlock_Gen : public LinearSubPage {
    Q_OBJECT
public:
    wdtaSubAEBlock_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    QGroupBox* oDCGRBAEBLOCK;
    QLabel* oDCFTSWABLOCK;
    sleStandard* oDCSLESWABLOCK;
    QPushButton* oCCPBSWABLOCK;
    QLabel* oDCFTSWEBLOCK;
    sleStandard* oDCSYMB2;
    QPushButton* oCCPBSWEBLOCK;
    QPushButton* oCCPBNEHMEABLOCK;
};

class wdtaSubAEBlock : public wdtaSubAEBlock_Gen {
    Q_OBJECT
public:
    wdtaSubAEBlock(CataloguePageHost& host, QWidget* parent);
    void PBSWABLOCK();
    void PBSWEBLOCK();
    void PBNEHMEABLOCK();

protected:
    void RecordShown() override;
};

}  // namespace marovelion
