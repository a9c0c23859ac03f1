#include "app/core/online/service_pack_dialog.h"

#include <QLabel>
#include <QProgressBar>

namespace marovelion {

wdlgMyFTP_Gen::wdlgMyFTP_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgMyFTP_Gen"), /*modal=*/false) {
    setWindowTitle(QStringLiteral("Datei--Download..."));
    setLayoutSize(263, 56);
    oDCPBDOWNLOAD = place(new QProgressBar(this), 101, QStringLiteral("PBDOWNLOAD"), 8, 14, 246, 12);
    oDCPBDOWNLOAD->setTextVisible(false);
    oDCFTDOWNLOAD = place(new QLabel(QStringLiteral("..."), this), 102, QStringLiteral("FTDOWNLOAD"),
                       8, 34, 246, 12);
}

void wdlgMyFTP::FTPSTATUS(const QString& text) { oDCFTDOWNLOAD->setText(text); }

QString wdlgMyFTP::Status() const { return oDCFTDOWNLOAD->text(); }

}  // namespace marovelion
