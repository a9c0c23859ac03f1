// The online page of the preferences: whether the program looks for updates at start
// ("OnlineUpdate", the text "1" or "0", written as "1" when the page finds it empty).
#pragma once

#include "prefs/wdlg_extras.h"

#include <QCheckBox>

namespace marovelion {

class wdlgExtrasOnline_Gen : public ExtrasPage {
    Q_OBJECT
public:
    explicit wdlgExtrasOnline_Gen(wdlgExtras* owner);

protected:
    virtual void ButtonClick() {}

    QCheckBox* oDCCHKONLINE;
};

class wdlgExtrasOnline : public wdlgExtrasOnline_Gen {
    Q_OBJECT
public:
    wdlgExtrasOnline(wdlgExtras* owner, int unused);

    SaveFailures Save() override;

protected:
    void ButtonClick() override;
};

}  // namespace marovelion
