/*
 * Builds and runs the dialog that changes the catalogue password. The generated base class lays
 * out the controls; the derived class reads the store once at construction and keeps both the
 * answer and the read status for its lifetime. From then on every text change goes through
 * EditChange(), which opens or shuts the new fields and the save button. PBSAVE() writes the new
 * password and closes the dialog only when the write succeeded.
 */
#include "app/catalogue/wdlg_obj_verw_security.h"

#include "app/catalogue/catalogue_password.h"
#include "app/core/shell/shell_window.h"
#include "platform/gui/modal_seam.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace marovelion {

wdlgObjVerwSecurity_Gen::wdlgObjVerwSecurity_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgObjVerwSecurity")) {
    setWindowTitle(QStringLiteral("Objektverwaltung - Sicherheit"));
    setLayoutSize(206, 96);
    // Fields start 2 units above their labels so that both centre on one line: a label at 10 with
    // height 8 and a field at 8 with height 12 both centre at 14.
    const auto masked = [this](int id, const char* name, int top) {
        auto* e = place(new QLineEdit(this), id, QString::fromLatin1(name), 84, top, 114, 12);
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    oDCFTPWOLD =
        place(new QLabel(QStringLiteral("&Altes Passwort:"), this), 100, QStringLiteral("FTPWOLD"), 8, 10, 72, 8);
    oDCSLEPWOLD = masked(101, "SLEPWOLD", 8);
    // Without a title and only 2 units high, the group box shows as a dividing line between the
    // old and the new password.
    oDCGRB1 = place(new QGroupBox(this), 102, QStringLiteral("GRB1"), 8, 26, 190, 2);
    oDCFTPWNEW =
        place(new QLabel(QStringLiteral("&Neues Passwort"), this), 103, QStringLiteral("FTPWNEW"), 8, 38, 72, 8);
    oDCSLEPWNEW = masked(104, "SLEPWNEW", 36);
    oDCFTPWNEWCONFIRM = place(new QLabel(QStringLiteral("Passwort bestätigen"), this), 105,
                              QStringLiteral("FTPWNEWCONFIRM"), 8, 54, 72, 8);
    oDCSLEPWNEWCONFIRM = masked(106, "SLEPWNEWCONFIRM", 52);
    oCCPBSAVE = place(new QPushButton(QStringLiteral("&Sichern"), this), 107, QStringLiteral("PBSAVE"), 88, 74, 52, 14);
    oCCPBCANCEL =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 108, QStringLiteral("PBCANCEL"), 146, 74, 52, 14);
    // The & shortcut of a label moves the focus only through its buddy; the confirmation label has
    // no shortcut and needs none.
    oDCFTPWOLD->setBuddy(oDCSLEPWOLD);
    oDCFTPWNEW->setBuddy(oDCSLEPWNEW);
}

namespace {

QString unreadableText(const platform::Status& why) {
    return QStringLiteral("Ich kann die Einstellung des Passworts nicht lesen!\r\n") + why.message() +
           QStringLiteral("\r\nDas Passwort kann nicht geändert werden.");
}

}  // namespace

wdlgObjVerwSecurity::wdlgObjVerwSecurity(QWidget* owner)
    : wdlgObjVerwSecurity_Gen(owner), readable_(catalogue::passwordStoreReadable()) {
    stored_ = catalogue::storedPassword();
    // An unreadable store reads as "no password": nothing may be changed on that answer.
    if (!readable_.ok() || catalogue::passwordIsSet(stored_)) DISABLECONTROLS();
    // DISABLECONTROLS() leaves the old-password field alone, so it is shut separately here.
    if (!readable_.ok()) oDCSLEPWOLD->setEnabled(false);
    oCCPBSAVE->setEnabled(false);
    // textChanged also fires for setText(), not just for typing, so text set by code passes the
    // same checks.
    for (QLineEdit* e : {oDCSLEPWOLD, oDCSLEPWNEW, oDCSLEPWNEWCONFIRM})
        connect(e, &QLineEdit::textChanged, this, [this, e] { EditChange(e); });
    connect(oCCPBSAVE, &QPushButton::clicked, this, [this] { PBSAVE(); });
    connect(oCCPBCANCEL, &QPushButton::clicked, this, [this] { PBCANCEL(); });
}

void wdlgObjVerwSecurity::EditChange(QLineEdit* edit) {
    if (edit == oDCSLEPWOLD) {
        // With no password stored, an empty old field matches and any other text does not, so
        // clearing a stray entry opens the new fields again.
        const bool matches = catalogue::passwordMatches(oDCSLEPWOLD->text(), stored_);
        if (matches)
            ENABLECONTROLS();
        else
            DISABLECONTROLS();
        // "Sichern" stores what the new fields hold: not while they are closed to the user
        // (the old password typed wrong again), and again once they are open.
        oCCPBSAVE->setEnabled(matches && newPasswordsAgree_);
    } else {
        // Kept in a member because the old-password branch needs it later: after "Neu" twice,
        // "Wortx" as old password shuts the button, and the right one reopens it without retyping.
        newPasswordsAgree_ = oDCSLEPWNEW->text().trimmed() == oDCSLEPWNEWCONFIRM->text().trimmed();
        oCCPBSAVE->setEnabled(newPasswordsAgree_);
    }
}

void wdlgObjVerwSecurity::PBSAVE() {
    // The button is already off in this state; this guard covers direct calls.
    if (!readable_.ok()) {
        platform::gui::ModalSeam::instance().messageBox(this, windowTitle(), unreadableText(readable_),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
        return;
    }
    if (const platform::Status written = catalogue::storePassword(oDCSLEPWNEW->text()); !written.ok()) {
        platform::gui::ModalSeam::instance().messageBox(this, windowTitle(), written.message(),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(1);
}

void wdlgObjVerwSecurity::PBCANCEL() { EndDialog(2); }

void openCatalogueSecurity(MYSHELLWINDOW& shell) {
    // Checked before the dialog is built, so the user gets one box and no dead window.
    if (const platform::Status readable = catalogue::passwordStoreReadable(); !readable.ok()) {
        platform::gui::ModalSeam::instance().messageBox(&shell, QStringLiteral("Objektverwaltung - Sicherheit"),
                                                        unreadableText(readable),
                                                        platform::gui::MB_OK | platform::gui::MB_ICONERROR);
        return;
    }
    wdlgObjVerwSecurity dialog(&shell);
    dialog.Show();
}

void wdlgObjVerwSecurity::DISABLECONTROLS() {
    // Texts stay in the disabled fields, which keeps newPasswordsAgree_ valid. The list type is
    // spelled out because labels and line edits have different pointer types.
    for (QWidget* w : std::initializer_list<QWidget*>{oDCFTPWNEW, oDCSLEPWNEW, oDCFTPWNEWCONFIRM, oDCSLEPWNEWCONFIRM})
        w->setEnabled(false);
}

void wdlgObjVerwSecurity::ENABLECONTROLS() {
    for (QWidget* w : std::initializer_list<QWidget*>{oDCFTPWNEW, oDCSLEPWNEW, oDCFTPWNEWCONFIRM, oDCSLEPWNEWCONFIRM})
        w->setEnabled(true);
}

}  // namespace marovelion
