// The progress dialog of a service-pack download: a bar and one status line.
#pragma once

#include "lib/my_dialog_window.h"

class QLabel;
class QProgressBar;

namespace marovelion {

// Layout "wdlgMyFTP_Gen": 263 x 56 dialog units, caption "Datei--Download...".
class wdlgMyFTP_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgMyFTP_Gen(QWidget* owner);

protected:
    QProgressBar* oDCPBDOWNLOAD = nullptr;
    QLabel* oDCFTDOWNLOAD = nullptr;
};

class wdlgMyFTP : public wdlgMyFTP_Gen {
    Q_OBJECT
public:
    explicit wdlgMyFTP(QWidget* owner) : wdlgMyFTP_Gen(owner) {}
    QProgressBar* FTPBAR() const { return oDCPBDOWNLOAD; }
    void FTPSTATUS(const QString& text);
    QString Status() const;
};

}  // namespace marovelion
