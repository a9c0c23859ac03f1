// The progress dialog of the update of the object databases and of the structure check:
// "Ich aktualisiere die Objektprofile...", modeless and without owner, with the profile (or
// field) being worked on above and the designation (or record) below, each with a bar.
//
// The bars run from 1 to 100: UPDATEBARDATEI(n) first lets the window system process pending
// events, then sets the upper bar to n * 100 / ANZAHLDATEIEN (a total of 0 leaves it); the
// same for UPDATEBARSATZ with ANZAHLSAETZE. showWaiting(text) puts what a run waits for in the
// upper line and empties the lower one.
#pragma once

#include "app/core/startup/update_progress.h"
#include "lib/my_dialog_window.h"

#include <memory>

class QLabel;
class QProgressBar;

namespace marovelion {

class wdlgUpdateObjektDBs_Gen : public MyDialogWindow {
    Q_OBJECT
public:
    explicit wdlgUpdateObjektDBs_Gen(QWidget* owner = nullptr);

protected:
    QLabel* oDCFTDATEI = nullptr;         // 100
    QProgressBar* oDCBARDATEI = nullptr;  // 101
    QLabel* oDCFTSATZ = nullptr;          // 102
    QProgressBar* oDCBARSATZ = nullptr;   // 103
};

class wdlgUpdateObjektDBs : public wdlgUpdateObjektDBs_Gen {
    Q_OBJECT
public:
    explicit wdlgUpdateObjektDBs(QWidget* owner = nullptr);

    void ANZAHLDATEIEN(int total) { upperTotal_ = total; }
    void ANZAHLSAETZE(int total) { lowerTotal_ = total; }
    void DATEI(const QString& text);
    void SATZ(const QString& text);
    bool UPDATEBARDATEI(int n);
    bool UPDATEBARSATZ(int n);
    void showWaiting(const QString& text);

private:
    int upperTotal_ = 0;
    int lowerTotal_ = 0;
};

// The dialog behind the progress interface (status texts go to the shell's status bar, the
// named value OSTATUSBAR, when there is one); null when the process has no windows (a
// QCoreApplication only), in which case the checks report nothing.
std::unique_ptr<UpdateProgress> makeUpdateProgressDialog();

}  // namespace marovelion
