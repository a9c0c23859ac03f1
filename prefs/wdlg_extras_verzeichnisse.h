// The directories page "Verzeichnisse" of the preferences: the base directory of project data
// ("PROJEKT_PFAD"), always stored with a trailing "\". A directory that does not exist is
// offered for creation when the page is saved.
#pragma once

#include "prefs/wdlg_extras.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace marovelion {

class wdlgExtrasVerzeichnisse_Gen : public ExtrasPage {
    Q_OBJECT
public:
    explicit wdlgExtrasVerzeichnisse_Gen(wdlgExtras* owner);

protected:
    virtual void pbZPfad() {}
    virtual void EditChange() {}

    QLineEdit* oDCSLEZPFAD;
    QPushButton* oCCPBZPFAD;
};

class wdlgExtrasVerzeichnisse : public wdlgExtrasVerzeichnisse_Gen {
    Q_OBJECT
public:
    wdlgExtrasVerzeichnisse(wdlgExtras* owner, int unused);

    SaveFailures Save() override;
    void pbZPfad() override;

protected:
    void EditChange() override;
};

// The base directory as stored: the text without blanks around it, with a trailing "\" ("" becomes "\").
QString ProjectBaseAsStored(const QString& typed);

}  // namespace marovelion
