// The linear page (tab DARSTELL_LIN): the line form of a line designation, one choice for both
// versions, stored as its code in MODE, with a preview picture, and the sub pages of the three
// forms that need more parameters (linear_sub_page.h and its sub pages).
//
// The page keeps LINIENTYP (the form's position in "MARKI", "MARKI2", "MARKI3", "MARKI6",
// "MARKI9", "MARK10", 0 for none) and LSWRS (the edge-signature form was chosen) of the window
// state, and tells the edge-signature page (-1) when the form changes. 9999 runs the check only
// while another tab is current.
#pragma once

#include "app/catalogue/catalogue_page.h"

#include "platform/gui/value_controls.h"

#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

#include <array>

namespace marovelion {

class wdtaSubStellplatz;
class wdtaSubAEBlock;
class wdtaSubDopPoly;
class wdtaSubDreiPoly;

// The preview picture of that resource name (BMPOVDARSTLINIE ...); a null picture for others.
QPixmap linearPreviewPicture(const QString& resource);

class wdtaObjVerwDarstellungLin_Gen : public CataloguePage {
    Q_OBJECT
public:
    wdtaObjVerwDarstellungLin_Gen(CataloguePageHost& host, QWidget* parent);

protected:
    platform::gui::RadioButtonGroup* oDCRBGSW;
    std::array<QRadioButton*, 6> oDCFORM{};
    QLabel* oDCBMPSW;
    wdtaSubStellplatz* oSFwdtaSubStellplatz;
    wdtaSubAEBlock* oSFwdtaSubAEBlock;
    wdtaSubDopPoly* oSFwdtaSubDopPoly;
    wdtaSubDreiPoly* oSFwdtaSubDreiPoly;
};

class wdtaObjVerwDarstellungLin : public wdtaObjVerwDarstellungLin_Gen {
    Q_OBJECT
public:
    wdtaObjVerwDarstellungLin(CataloguePageHost& host, QWidget* parent);

    void NOTIFY(int code) override;
    void ButtonClick(QAbstractButton* control);
    void CHKCONTROLS();
    void CHKSUBSTELLPLATZ();
    void SHOWBMP(const QString& version, const QString& code, double side);

    // The position of a code among the six (1-6), 0 for any other.
    static int codePosition(const QString& code);
    const QString& currentCode() const { return currentCode_; }
    // The resource name of the picture the preview shows; empty before the first.
    const QString& shownPicture() const { return shownPicture_; }

protected:
    platform::Status LoadFromRecord() override;
    void ControlCheck() override { CHKCONTROLS(); }
    void showEvent(QShowEvent* event) override;

private:
    double recordSide() const;

    QString currentCode_;
    QString shownPicture_;
    double lastSide_ = 1;
    std::array<QPixmap, 7> previews_;
};

}  // namespace marovelion
