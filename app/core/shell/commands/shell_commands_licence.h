// The terms-of-use dialog wdlgLizenz and the command SHOWLIZENZ that opens it.
#pragma once

#include "lib/my_dialog_window.h"

class QPlainTextEdit;
class QPushButton;

namespace marovelion {

class MYSHELLWINDOW;

// Layout "wdlgLizenz_Gen": 375 x 223 dialog units, a read-only multi-line edit MLE_LIZENZ
// (101) and the default button PB_OK (100).
class wdlgLizenz_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgLizenz_Gen(QWidget* owner);

protected:
    virtual void PBOK() {}

    QPlainTextEdit* oDCMLE_LIZENZ;
    QPushButton* oCCPB_OK;
};

// The layout filled with the bytes of "lizenz.txt" of the current directory (Windows-1252).
class wdlgLizenz : public wdlgLizenz_Gen {
    Q_OBJECT
public:
    explicit wdlgLizenz(QWidget* owner);
    // Ends the dialog.
    void PBOK() override;

    QPlainTextEdit* MLE_LIZENZ() const { return oDCMLE_LIZENZ; }
    QPushButton* PB_OK() const { return oCCPB_OK; }
};

// The text of a terms-of-use file, as its editor wrote it: Windows-1252 byte for character, or
// UTF-8 / UTF-16 as their byte-order mark (or valid UTF-8) tells.
QString LicenceText(const QByteArray& bytes);

// SHOWLIZENZ: the dialog when "LIZENZ.TXT" is in the current directory, else the warning box.
void SHOWLIZENZ(MYSHELLWINDOW& shell);

}  // namespace marovelion
