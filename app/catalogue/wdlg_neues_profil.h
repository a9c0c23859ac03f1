// The name-and-description dialog of an object profile, opened modal by the profile manager
// for a copy (mode 1, "Profil erstellen") and for a change (mode 2, "Profil ändern").
//
// Show() answers 1 after "OK", 2 after "Abbrechen" (and Esc). PROFILNAME is the name as typed,
// blanks kept; assigning a name that begins with "Standard" (case counts) disables the name
// field, so that the built-in profile keeps its name. The name field holds at most the 40
// characters of the profile list's name field. PROFILINFO is the description, of any length.
#pragma once

#include "lib/my_dialog_window.h"
#include "lib/sle_standard.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace marovelion {

class WDLGNEUESPROFIL_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    WDLGNEUESPROFIL_Gen(QWidget* owner, int mode);

protected:
    virtual int PBOK() { return 1; }

    QLabel* oDCFTNAME;
    sleStandard* oDCSLENAME;
    QLabel* oDCTXTBESCHREIBUNG;
    QPlainTextEdit* oDCMLEINFO;
    QPushButton* oCCPBOK;
    QPushButton* oCCPBABBRUCH;
};

class WDLGNEUESPROFIL : public WDLGNEUESPROFIL_Gen {
    Q_OBJECT
public:
    WDLGNEUESPROFIL(QWidget* owner, int mode);

    int PBOK() override;
    int PBAbbruch() override;
    int PBABBRUCH() { return PBAbbruch(); }

    QString PROFILNAME() const;
    void PROFILNAME(const QString& name);
    QString PROFILINFO() const;
    void PROFILINFO(const QString& info);
};

}  // namespace marovelion
