/*
 * Shows the terms of use in a dialog, or a warning box when their file is not found. SHOWLIZENZ
 * looks the file up in the current directory before it makes the dialog; the dialog's constructor
 * looks it up again and fills the read-only edit, so the current directory must stay the same in
 * between. The OK button reaches the derived class through the virtual PBOK, which ends the
 * dialog.
 */
#include "app/core/shell/commands/shell_commands_licence.h"

#include "app/core/shell/shell_window.h"
#include "platform/base/text_file.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/dialog_units.h"
#include "platform/gui/modal_seam.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace marovelion {

namespace {

QString licenceFile(const QString& name) {
    // A name that cannot be mapped, is missing or is a folder gives an empty string, which
    // SHOWLIZENZ takes as not there.
    const auto native = platform::fs::nativePath(name);
    return native.ok() && QFileInfo(native.value()).isFile() ? native.value() : QString();
}

}  // namespace

wdlgLizenz_Gen::wdlgLizenz_Gen(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgLizenz_Gen"), true,
                     platform::gui::dialogFont(QStringLiteral("MS Sans Serif"), 8)) {
    setWindowTitle(QStringLiteral("Korvalin Marovelion Lizenzbestimmungen"));
    setLayoutSize(375, 223);
    oDCMLE_LIZENZ = place(new QPlainTextEdit(this), 101, QStringLiteral("MLE_LIZENZ"), 6, 8, 362, 187);
    oDCMLE_LIZENZ->setReadOnly(true);
    oDCMLE_LIZENZ->setLineWrapMode(QPlainTextEdit::NoWrap);
    oDCMLE_LIZENZ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    oDCMLE_LIZENZ->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    oDCMLE_LIZENZ->setFrameShape(QFrame::Box);
    oCCPB_OK = place(new QPushButton(QStringLiteral("OK"), this), 100, QStringLiteral("PB_OK"), 160, 204, 53, 12);
    oCCPB_OK->setDefault(true);
    // The call is virtual and runs after construction, so a click ends in wdlgLizenz::PBOK and not
    // in the empty base version.
    connect(oCCPB_OK, &QPushButton::clicked, this, [this] { PBOK(); });
}

wdlgLizenz::wdlgLizenz(QWidget* owner) : wdlgLizenz_Gen(owner) {
    QFile file(licenceFile(QStringLiteral("lizenz.txt")));
    // When the file cannot be opened the edit stays blank; no message comes from here.
    if (file.open(QIODevice::ReadOnly)) oDCMLE_LIZENZ->setPlainText(LicenceText(file.read(file.size())));
}

void wdlgLizenz::PBOK() { EndDialog(1); }

QString LicenceText(const QByteArray& bytes) { return platform::decodeTextFile(bytes).text; }

void SHOWLIZENZ(MYSHELLWINDOW& shell) {
    if (!licenceFile(QStringLiteral("LIZENZ.TXT")).isEmpty()) {
        wdlgLizenz dialog(&shell);
        dialog.Show();
        return;
    }
    // The box names the file it looked for: "LIZENZ.TXT" in the current directory.
    platform::gui::WarningBox(&shell, QStringLiteral("Korvalin Marovelion 5 Lizenzbestimmungen"),
                              QStringLiteral("Fehler beim Anzeigen der Lizenzbestimmungen. Datei nicht gefunden!\r\n") +
                                  platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) +
                                  QStringLiteral("LIZENZ.TXT"));
}

}  // namespace marovelion
