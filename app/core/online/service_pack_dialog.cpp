/*
 * Builds the fixed layout of the download window and gives the transfer access to its status line.
 */
#include "app/core/online/service_pack_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace marovelion {

wdlgMyFTP_Gen::wdlgMyFTP_Gen(QWidget* owner) : MyDialogWindow(owner, QStringLiteral("wdlgMyFTP_Gen"), /*modal=*/false) {
    setWindowTitle(QStringLiteral("Datei--Download..."));
    setLayoutSize(263, 74);
    oDCPBDOWNLOAD = place(new QProgressBar(this), 101, QStringLiteral("PBDOWNLOAD"), 8, 14, 246, 12);
    oDCPBDOWNLOAD->setTextVisible(false);
    oDCFTDOWNLOAD = place(new QLabel(QStringLiteral("..."), this), 102, QStringLiteral("FTDOWNLOAD"), 8, 34, 246, 12);
    oCCPBABBRUCH =
        place(new QPushButton(QStringLiteral("&Abbrechen"), this), 103, QStringLiteral("PBABBRUCH"), 201, 54, 53, 14);
    // PBAbbruch is virtual, so a click reaches the override in wdlgMyFTP, which only sets a flag;
    // the transfer reads it after each block.
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBAbbruch(); });
}

void wdlgMyFTP::FTPSTATUS(const QString& text) { oDCFTDOWNLOAD->setText(text); }

// GETLOWLEVEL passes this text to the progress observer.
QString wdlgMyFTP::Status() const { return oDCFTDOWNLOAD->text(); }

}  // namespace marovelion
