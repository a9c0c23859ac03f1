// The AutoCAD page of the preferences: the drawing template ("ACAD-Prototyp"), the AutoCAD
// user profile ("ACAD-Profil") and whether AutoCAD starts maximised ("MaximizeACADonStartup",
// the text "1" or "0", written as "1" when the page finds it empty). Template and profile are
// read as the program reads them (app/core/common/acad_preferences.h): each that is empty in the
// registry comes from section [ACAD] of the settings file.
#pragma once

#include "lib/sle_standard.h"
#include "prefs/wdlg_extras.h"

#include <QCheckBox>
#include <QLabel>

namespace marovelion {

class wdlgExtrasACAD_Gen : public ExtrasPage {
    Q_OBJECT
public:
    explicit wdlgExtrasACAD_Gen(wdlgExtras* owner);

protected:
    virtual void EditChange() {}
    virtual void PB_Prototyp() {}
    virtual void PBStandard() {}
    virtual void ButtonClick() {}

    QLabel* oDCFT_PROTOTYP;
    sleStandard* oDCSLEPROTOTYP;
    QPushButton* oCCPB_PROTOTYP;
    QLabel* oDCFTPROFIL;
    sleStandard* oDCSLEPROFIL;
    QPushButton* oCCPBSTANDARD;
    QCheckBox* oDCCHKBMAXIMIZEACAD;
};

class wdlgExtrasACAD : public wdlgExtrasACAD_Gen {
    Q_OBJECT
public:
    wdlgExtrasACAD(wdlgExtras* owner, int unused);

    SaveFailures Save() override;
    void PB_Prototyp() override;
    void PBStandard() override;

protected:
    void EditChange() override;
    void ButtonClick() override;
};

// The directory of the system's own files: the working directory with every "DBK" (in that
// spelling) replaced by "SYS".
QString SystemDirectoryOfWorkDir();

}  // namespace marovelion
