// The Topobase page of the preferences: the Topobase user and service (no password: the
// program asks for it before each Topobase operation), the template drawing of display
// models, and whether AutoCAD unloads TBBASIS.ARX when the program starts it ("1" or "0").
#pragma once

#include "lib/sle_standard.h"
#include "prefs/wdlg_extras.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace marovelion {

class wdlgExtrasTopobase_Gen : public ExtrasPage {
    Q_OBJECT
public:
    explicit wdlgExtrasTopobase_Gen(wdlgExtras* owner);

protected:
    virtual void EditChange() {}
    virtual void PBPrototyp() {}
    virtual void ButtonClick() {}

    sleStandard* oDCSLETBNAME;
    sleStandard* oDCSLETBDIENST;
    sleStandard* oDCSLETBPROTOTYP;
    QPushButton* oCCPBPROTOTYP;
    QCheckBox* oDCCHKTBBASIS;
};

class wdlgExtrasTopobase : public wdlgExtrasTopobase_Gen {
    Q_OBJECT
public:
    wdlgExtrasTopobase(wdlgExtras* owner, int unused);

    SaveFailures Save() override;
    void PBPrototyp() override;

protected:
    void EditChange() override;
    void ButtonClick() override;
};

}  // namespace marovelion
