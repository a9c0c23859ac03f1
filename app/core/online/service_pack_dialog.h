// The progress dialog of a service-pack download: a bar and one status line.
#pragma once

#include "lib/my_dialog_window.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace marovelion {

// Layout "wdlgMyFTP_Gen": 263 x 74 dialog units, caption "Datei--Download...": the bar, the
// status line and "&Abbrechen", which ends the download (as the close box does).
class wdlgMyFTP_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgMyFTP_Gen(QWidget* owner);

protected:
    QProgressBar* oDCPBDOWNLOAD = nullptr;
    QLabel* oDCFTDOWNLOAD = nullptr;
    QPushButton* oCCPBABBRUCH = nullptr;
};

class wdlgMyFTP : public wdlgMyFTP_Gen {
    Q_OBJECT
public:
    explicit wdlgMyFTP(QWidget* owner) : wdlgMyFTP_Gen(owner) {}
    QProgressBar* FTPBAR() const { return oDCPBDOWNLOAD; }
    void FTPSTATUS(const QString& text);
    QString Status() const;
    // The user asked to end the download ("&Abbrechen" or the close box).
    bool Cancelled() const { return cancelled_; }
    // The download ends at its next block and closes the dialog then.
    int PBAbbruch() override {
        cancelled_ = true;
        return 2;
    }

private:
    bool cancelled_ = false;
};

}  // namespace marovelion
