// The parking-space sub page of the linear page: the block of one parking space with its
// thumbnail, the minimum, maximum and ideal width, the variant that decides which widths apply
// ("1" fitted between minimum and maximum, "0" the fixed ideal width) and the tree-disc block.
// Bound for good to the window's table like the other sub pages (linear_sub_page.h).
#pragma once

#include "app/catalogue/pages/linear_sub_page.h"

#include "lib/sle_standard.h"
#include "platform/gui/value_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class DwgThumbnailControl;

namespace marovelion {

class wdtaSubStellplatz_Gen : public LinearSubPage {
    Q_OBJECT
public:
    wdtaSubStellplatz_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    QGroupBox* oDCGBBLOCK;
    QLabel* oDCFTBLOCKNAME;
    sleStandard* oDCST_BLK;
    QPushButton* oCCPBSUCHEDWG;
    QWidget* oDCOCXPREVIEW;
    QLabel* oDCFTMINDESTBREITE;
    sleStandard* oDCST_MINBR;
    QLabel* oDCFTHOECHSTBREITE;
    sleStandard* oDCST_MAXBR;
    QLabel* oDCFTIDEALBREITE;
    sleStandard* oDCST_IDLBR;
    platform::gui::RadioButtonGroup* oDCST_ANPASS;
    QRadioButton* oDCRDBOPTIMAL;
    QRadioButton* oDCRDBIDEAL;
    QGroupBox* oDCGBBLOCKBAUM;
    sleStandard* oDCST_BAUMBLK;
    QPushButton* oCCPBSUCHEDWGBAUM;
};

class wdtaSubStellplatz : public wdtaSubStellplatz_Gen {
    Q_OBJECT
public:
    wdtaSubStellplatz(CataloguePageHost& host, QWidget* parent);

    void SHOWVORANSICHT();
    void ButtonClick(QAbstractButton* control);
    void PBSUCHEDWG();
    void PBSUCHEDWGBAUM();
    // The thumbnail control; none when it could not be made.
    DwgThumbnailControl* preview() const { return preview_; }

protected:
    void RecordShown() override;

private:
    void applyVariant(const QString& variant);
    DwgThumbnailControl* preview_ = nullptr;
};

}  // namespace marovelion
