// The area display page of the catalogue window (tab DARSTELLUNG, "flächenhaft"): one
// representation kind for the black-and-white version and one for the colour version of an
// area designation, and for each version whether its elements go on the neutral layer.
//
// MODE holds the b/w code, "_" and the colour code ("HA_FL"); DARST_N_SW and DARST_N_F the
// neutral-layer flags ("1" yes). A click composes MODE from both groups and writes it, sets
// the clicked version's eight window flags (the chosen kind's TRUE, the others FALSE; fill
// none) and switches that version's neutral-layer box (off for HF and UM). The page is usable
// only for an area (NTOPO 1); clicks while the window is BUSY change nothing. The hidden
// "keine" buttons carry KO, so a stored KO shows no visible choice and survives a click in the
// other group. Each group has a preview picture of its kind (position 1-10 in the code list;
// a code not in the list shows the picture of position 9).
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "platform/gui/value_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <array>

namespace marovelion {

// The preview picture of a code position (1-10), 64 x 64 pixels.
QPixmap areaPreviewPicture(int position);

class wdtaObjVerwDarstellung_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwDarstellung_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    virtual void ButtonClick(QWidget* /*control*/) {}

    platform::gui::RadioButtonGroup* oDCRBGSW;
    platform::gui::RadioButtonGroup* oDCRBGFARBE;
    std::array<QRadioButton*, 10> oDCSW{};  // in code order: FL HA HF RS PO BS US UM PS KO
    std::array<QRadioButton*, 10> oDCF{};
    QLabel* oDCBMPSW;
    QLabel* oDCBMPF;
    QLabel* oDCFTLINIESW;
    QLabel* oDCFTLINIEF;
    QCheckBox* oDCCHKNEUTRAL_SW;
    QCheckBox* oDCCHKNEUTRAL_F;
    QLabel* oDCFTDB;
    QLabel* oDCFTRB;
};

class wdtaObjVerwDarstellung : public wdtaObjVerwDarstellung_Gen {
    Q_OBJECT
public:
    wdtaObjVerwDarstellung(CataloguePageHost& host, QWidget* parent);

    static const QStringList& codeList();

    void CHKCONTROLS();
    // Shows the preview of a code position for the b/w (TRUE) or colour version.
    void SHOWBMP(bool blackAndWhite, int position);
    // The preview position each version shows.
    int PreviewPosition(bool blackAndWhite) const { return blackAndWhite ? previewSw_ : previewF_; }
    const QString& Mode() const { return mode_; }

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void ButtonClick(QWidget* control) override;

private:
    void takeMode(const QString& mode);
    void setVersionFlags(bool blackAndWhite, int position);

    QString mode_;
    QString swCode_;
    QString fCode_;
    int previewSw_ = 0;
    int previewF_ = 0;
};

}  // namespace marovelion
