// The wide/narrow page (tab BS): per version the block of the wide representation (RS_BLK b/w,
// RS_BLK_F colour) with a thumbnail of its drawing and the line type of the narrow one
// (BS_LIN_SW, BS_LIN_F). A half applies while its version of an area is BS; NTOPO 99 disables
// everything. The group box's state stands for its half: a half is switched only when its box
// disagrees with the rule, so a preview disabled on its own stays so until then.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "lib/sle_standard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

class DwgThumbnailControl;

namespace marovelion {

class wdtaObjVerwDarstellungBS_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwDarstellungBS_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    QGroupBox* oDCGRBSW;
    QLabel* oDCFTBREITSW;
    sleStandard* oDCRS_BLK;
    QPushButton* oCCPBSUCHESW;
    QWidget* oDCOCXSW;
    QLabel* oDCFTSCHMAL_SW;
    sleStandard* oDCBS_LIN_SW;
    QPushButton* oCCPBSUCHELTP_SW;
    QGroupBox* oDCGRBF;
    QLabel* oDCFTBREITF;
    sleStandard* oDCRS_BLK_F;
    QPushButton* oCCPBSUCHEF;
    QWidget* oDCOCXF;
    QLabel* oDCFTSCHMAL_F;
    sleStandard* oDCBS_LIN_F;
    QPushButton* oCCPBSUCHELTP_F;
    QCheckBox* oDCCHKDUMMY;
};

class wdtaObjVerwDarstellungBS : public wdtaObjVerwDarstellungBS_Gen {
    Q_OBJECT
public:
    wdtaObjVerwDarstellungBS(CataloguePageHost& host, QWidget* parent);

    // "#SW" or "#F".
    void SHOWVORANSICHT(const QString& version);
    void CHKCONTROLS();
    void PBSUCHESW() { chooseBlock(true); }
    void PBSUCHEF() { chooseBlock(false); }
    void PBSUCHELTP_SW() { chooseLineType(true); }
    void PBSUCHELTP_F() { chooseLineType(false); }

    DwgThumbnailControl* previewSW() const { return previewSW_; }
    DwgThumbnailControl* previewF() const { return previewF_; }

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }

private:
    void chooseBlock(bool sw);
    void chooseLineType(bool sw);
    // With `registered`: embedDwgThumbnail, registering the control when it must.
    DwgThumbnailControl* embedPreview(QWidget* holder, bool* registered = nullptr);

    DwgThumbnailControl* previewSW_ = nullptr;
    DwgThumbnailControl* previewF_ = nullptr;
};

}  // namespace marovelion
