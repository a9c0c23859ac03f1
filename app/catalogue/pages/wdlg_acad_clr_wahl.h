// The CAD colour choice "AutoCAD-Farbauswahl" and GETACADCOLOR, which runs it for a page.
//
// The dialog hosts the colour control "AutoCAD.AcadColorCtrl.1" (acad_color_control.h) in
// OCXACADCOLOR, opens on the colour passed in (0 when none) and shows the current colour in
// FTFARBNR. Meta colours are offered when ByLayer or ByBlock is allowed; a selection of a meta
// colour that is not allowed ("VonLayer" 256, "VonBlock" 0) is refused with a warning and
// replaced by 7. The colour passed in is kept as it is, also a meta colour: OK without a
// selection answers it. When the control cannot be created, an ownerless "Fehler" box says so
// and the dialog ends as cancelled without being shown.
//
// GETACADCOLOR answers the chosen colour (0-256) after "&OK", -1 otherwise (also when the owner
// closed while the choice was open: the caller then touches the owner no more).
#pragma once

#include "app/catalogue/pages/acad_color_control.h"

#include "lib/my_dialog_window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <optional>

namespace marovelion {

class wdlgAcadClrWahl_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgAcadClrWahl_Gen(QWidget* owner);

protected:
    virtual int PBOK() { return 0; }
    virtual int PBCANCEL() { return 0; }

    QLabel* oDCFTFARBINFO;
    QWidget* oDCOCXACADCOLOR;
    QLabel* oDCFTFARBE;
    QLabel* oDCFTFARBNR;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBCANCEL;
};

class wdlgAcadClrWahl : public wdlgAcadClrWahl_Gen {
    Q_OBJECT
public:
    wdlgAcadClrWahl(QWidget* owner, std::optional<int> colour, bool allowByLayer = false, bool allowByBlock = false);

    int FARBE() const { return colour_; }
    // FALSE when the colour control could not be created: the dialog has ended with 2.
    bool HasColorControl() const { return control_ != nullptr; }
    AcadColorControl* ColorControl() const { return control_; }

    int CHKCOLORINDEX(std::optional<int> colour);

    int PBOK() override;
    int PBCANCEL() override;
    int PBAbbruch() override { return PBCANCEL(); }

private:
    void OCXACADCOLORONSELCHANGE();
    void showColour();

    int colour_ = 0;
    bool allowByLayer_ = false;
    bool allowByBlock_ = false;
    QPointer<AcadColorControl> control_;
};

int GETACADCOLOR(std::optional<int> colour, QWidget* owner, bool allowByLayer = false, bool allowByBlock = false);

}  // namespace marovelion
