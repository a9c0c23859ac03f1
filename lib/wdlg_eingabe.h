// The input dialog: a prompt above one edit field, "&Ok" and "&Abbrechen".
//
// wdlgEingabe_Gen is the layout (184 x 91 dialog units, caption "Eingabe..."); wdlgEingabe
// adds the behaviour. With the password flag the input is masked. Show() runs it modally;
// Eingabe() is then what was typed (blanks kept) after "&Ok", the empty text after
// "&Abbrechen", Esc or closing. Show() answers 1 after "&Ok" and 2 after a cancel, so that a
// caller tells a cancel from an empty entry.
//
// Ask() runs one such dialog for `owner` and answers what was typed: the empty text after a
// cancel, and also when the owner went while the dialog ran (its loop lets other calls in,
// which may close the owner and take the dialog with it).
#pragma once

#include "lib/my_dialog_window.h"
#include "lib/sle_standard.h"

#include <QLabel>
#include <QPushButton>

class wdlgEingabe_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgEingabe_Gen(QWidget* owner = nullptr);

protected:
    // The OK handler; it answers the button's result.
    virtual int PBOk() { return 1; }

    QPushButton* oCCPBOk;
    QPushButton* oCCPBAbbruch;
    QLabel* oDCTXTINFO;
    sleStandard* oDCSLEEINGABE;
    QLabel* oDCicoQuestionMark;
    sleStandard* oDCSLEEINGABEPW;
};

class wdlgEingabe : public wdlgEingabe_Gen {
    Q_OBJECT
public:
    explicit wdlgEingabe(QWidget* owner = nullptr,
                         const QString& prompt = QStringLiteral("Bitte geben Sie den Wert ein:"),
                         bool password = false);

    static QString Ask(QWidget* owner, const QString& prompt, bool password = false);

    const QString& Eingabe() const { return result_; }
    void InfoText(const QString& text);
    // They end the dialog with 1 and 2 and answer the same.
    int PBOk() override;
    int PBAbbruch() override;

    // The edit in use (for tests and callers that preset a value).
    sleStandard* InputField() const { return password_ ? oDCSLEEINGABEPW : oDCSLEEINGABE; }
    QString PromptText() const { return oDCTXTINFO->text(); }

private:
    QString result_;
    bool password_ = false;
};
