// wdlgObjVerwSecurity: sets, changes and removes the catalogue password
// (catalogue_password.h). With a password set, the new-password fields open only after the old
// password was typed; "&Sichern" applies once the new password and its confirmation agree (both
// empty removes the lock). A write the user has no right to is reported, and the dialog stays
// open so that nothing looks saved that is not. When the machine's settings cannot be read, the
// dialog cannot tell whether a password is set: it changes nothing (every field is shut, and
// "&Sichern" refuses with the reason). The shell command OBJVERWSECURITY says so instead of
// opening it (openCatalogueSecurity()).
#pragma once

#include "lib/my_dialog_window.h"
#include "platform/base/result.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace marovelion {

class wdlgObjVerwSecurity_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgObjVerwSecurity_Gen(QWidget* owner);

protected:
    QLabel* oDCFTPWOLD;
    QLineEdit* oDCSLEPWOLD;
    QLabel* oDCFTPWNEW;
    QLineEdit* oDCSLEPWNEW;
    QLabel* oDCFTPWNEWCONFIRM;
    QLineEdit* oDCSLEPWNEWCONFIRM;
    QPushButton* oCCPBSAVE;
    QPushButton* oCCPBCANCEL;
    QGroupBox* oDCGRB1;
};

class wdlgObjVerwSecurity : public wdlgObjVerwSecurity_Gen {
    Q_OBJECT
public:
    explicit wdlgObjVerwSecurity(QWidget* owner);

    void EditChange(QLineEdit* edit);
    void PBSAVE();
    void PBCANCEL();
    void DISABLECONTROLS();
    void ENABLECONTROLS();

private:
    QString stored_;
    // The two new passwords were typed and agree (trimmed).
    bool newPasswordsAgree_ = false;
    platform::Status readable_;
};

class MYSHELLWINDOW;

// The shell command OBJVERWSECURITY: the dialog, or, when the machine's settings cannot be read,
// a box owned by the shell that says so.
void openCatalogueSecurity(MYSHELLWINDOW& shell);

}  // namespace marovelion
