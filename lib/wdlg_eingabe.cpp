#include "lib/wdlg_eingabe.h"

#include "platform/gui/owned_dialog.h"

#include <QStyle>

wdlgEingabe_Gen::wdlgEingabe_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgEingabe_Gen"), true) {
    setLayoutSize(184, 91);
    oCCPBOk = place(new QPushButton(QStringLiteral("&Ok"), this), 100, QStringLiteral("PBOk"), 30, 72, 54, 12);
    oCCPBOk->setDefault(true);
    oCCPBAbbruch =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 101, QStringLiteral("PBAbbruch"), 100, 72, 54, 12);
    oDCTXTINFO = place(new QLabel(QStringLiteral("Info"), this), 102, QStringLiteral("TXTINFO"), 39, 9, 134, 29);
    oDCTXTINFO->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    oDCTXTINFO->setWordWrap(true);
    oDCTXTINFO->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oDCSLEEINGABE = place(new sleStandard(this, 103), 103, QStringLiteral("SLEEINGABE"), 10, 44, 163, 12);
    oDCicoQuestionMark = place(new QLabel(this), 104, QStringLiteral("icoQuestionMark"), 10, 9, 22, 19);
    oDCicoQuestionMark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    oDCicoQuestionMark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    oDCSLEEINGABEPW = place(new sleStandard(this, 105), 105, QStringLiteral("SLEEINGABEPW"), 10, 44, 163, 12);
    oDCSLEEINGABEPW->SetPassword(true);
    setWindowTitle(QStringLiteral("Eingabe..."));
    connect(oCCPBOk, &QPushButton::clicked, this, [this] { PBOk(); });
    connect(oCCPBAbbruch, &QPushButton::clicked, this, [this] { PBAbbruch(); });
}

wdlgEingabe::wdlgEingabe(QWidget* owner, const QString& prompt, bool password) : wdlgEingabe_Gen(owner) {
    InfoText(prompt);
    Center();
    password_ = password;
    if (password_) {
        oDCSLEEINGABE->hide();
        oDCSLEEINGABEPW->show();
        oDCSLEEINGABEPW->setFocus();
    } else {
        oDCSLEEINGABEPW->hide();
        oDCSLEEINGABE->show();
        oDCSLEEINGABE->setFocus();
    }
}

QString wdlgEingabe::Ask(QWidget* owner, const QString& prompt, bool password) {
    platform::gui::OwnedDialog<wdlgEingabe> dialog(owner, prompt, password);
    dialog->Show();
    return dialog ? dialog->Eingabe() : QString();
}

void wdlgEingabe::InfoText(const QString& text) { oDCTXTINFO->setText(text); }

int wdlgEingabe::PBOk() {
    result_ = InputField()->text();
    EndDialog(1);
    return 1;
}

int wdlgEingabe::PBAbbruch() {
    result_.clear();
    // A caller tells a cancel from an empty entry by this result, not by the text.
    EndDialog(2);
    return 2;
}
