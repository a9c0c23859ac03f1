// The add-on page "Zusatz" of the preferences: the raster program AutoCAD may load (one of two
// products, each keeping its own ARX file; the path field shows the chosen product's), whether
// it is loaded at every AutoCAD start (the number 1 or 0), and the SICAD conversion program.
// Files picked with "..." are stored in upper case, typed ones as typed.
#pragma once

#include "lib/sle_standard.h"
#include "prefs/wdlg_extras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace marovelion {

// Lets the user pick a program file: an ARX file when `name` contains "Raster", else an
// EXE, BAT, COM or any file. Answers the file in upper case, empty when cancelled; the
// current directory is the working directory afterwards.
QString SUCHEEXE(QWidget* owner, const QString& name);

class wdlgExtrasZusatz_Gen : public ExtrasPage {
    Q_OBJECT
public:
    explicit wdlgExtrasZusatz_Gen(wdlgExtras* owner);

protected:
    virtual void ButtonClick() {}
    virtual void EditChange() {}
    virtual void ListBoxSelect() {}
    virtual void PBRaster() {}
    virtual void PBSICAD() {}

    QComboBox* oDCCBRASTER;
    sleStandard* oDCSLERASTER;
    QPushButton* oCCPBRASTER;
    QCheckBox* oDCCHKRASTER;
    sleStandard* oDCSLESICAD;
    QPushButton* oCCPBSICAD;
};

class wdlgExtrasZusatz : public wdlgExtrasZusatz_Gen {
    Q_OBJECT
public:
    wdlgExtrasZusatz(wdlgExtras* owner, int unused);

    SaveFailures Save() override;
    void PBRaster() override;
    void PBSICAD() override;

protected:
    void ButtonClick() override;
    void EditChange() override;
    void ListBoxSelect() override;
};

}  // namespace marovelion
