// The blocks at the start and the end of a line: sub page of the linear page.
#pragma once

#include "app/catalogue/pages/linear_sub_page.h"

#include "lib/sle_standard.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace marovelion {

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
