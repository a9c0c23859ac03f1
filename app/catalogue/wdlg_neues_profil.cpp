#include "app/catalogue/wdlg_neues_profil.h"

#include "app/catalogue/db_obj_prof.h"

namespace marovelion {

WDLGNEUESPROFIL_Gen::WDLGNEUESPROFIL_Gen(QWidget* owner, int /*mode*/)
    : MyDialogWindow(owner, QStringLiteral("wdlgNeuesProfil_Gen"), true) {
    setLayoutSize(220, 122);
    setWindowTitle(QStringLiteral("Profil"));
    oDCFTNAME = place(new QLabel(QStringLiteral("&Name:"), this), 100, QStringLiteral("FTNAME"), 8, 9, 50, 10);
    oDCSLENAME = place(new sleStandard(this, 101), 101, QStringLiteral("SLENAME"), 62, 7, 150, 12);
    oDCSLENAME->setToolTip(QStringLiteral("Name des neuen Objektprofils"));
    oDCFTNAME->setBuddy(oDCSLENAME);
    oDCTXTBESCHREIBUNG = place(new QLabel(QStringLiteral("&Beschreibung:"), this), 102,
                               QStringLiteral("TXTBESCHREIBUNG"), 8, 24, 60, 10);
    oDCMLEINFO = place(new QPlainTextEdit(this), 103, QStringLiteral("MLEINFO"), 8, 36, 204, 58);
    oDCMLEINFO->setToolTip(QStringLiteral("Beschreibung des neuen Objektprofils (kann beliebig lang sein)"));
    oDCMLEINFO->setTabChangesFocus(true);
    oDCTXTBESCHREIBUNG->setBuddy(oDCMLEINFO);
    oCCPBOK = place(new QPushButton(QStringLiteral("OK"), this), 104, QStringLiteral("PBOK"), 100, 102, 54, 14);
    oCCPBOK->setDefault(true);
    oCCPBOK->setToolTip(QStringLiteral("Eingaben speichern und Dialog beenden (RETURN)"));
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("Abbrechen"), this), 105, QStringLiteral("PBABBRUCH"), 158, 102, 54, 14);
    oCCPBABBRUCH->setToolTip(QStringLiteral("Eingaben verwerfen und Dialog beenden (ESC)"));
    connect(oCCPBOK, &QPushButton::clicked, this, [this] { PBOK(); });
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBAbbruch(); });
}

WDLGNEUESPROFIL::WDLGNEUESPROFIL(QWidget* owner, int mode) : WDLGNEUESPROFIL_Gen(owner, mode) {
    if (mode == 1)
        setWindowTitle(QStringLiteral("Profil erstellen"));
    else if (mode == 2)
        setWindowTitle(QStringLiteral("Profil ändern"));
    // The list's name field holds 40 characters; a longer name would be cut where it is stored.
    oDCSLENAME->setMaxLength(40);
    Center();
    oDCSLENAME->setFocus();
}

int WDLGNEUESPROFIL::PBOK() {
    EndDialog(1);
    return 1;
}

int WDLGNEUESPROFIL::PBAbbruch() {
    EndDialog(2);
    return 2;
}

QString WDLGNEUESPROFIL::PROFILNAME() const { return oDCSLENAME->text(); }

void WDLGNEUESPROFIL::PROFILNAME(const QString& name) {
    oDCSLENAME->setText(name);
    if (sameProfileName(name, QStringLiteral("Standard"))) oDCSLENAME->setEnabled(false);
}

QString WDLGNEUESPROFIL::PROFILINFO() const { return oDCMLEINFO->toPlainText(); }

void WDLGNEUESPROFIL::PROFILINFO(const QString& info) { oDCMLEINFO->setPlainText(info); }

}  // namespace marovelion
