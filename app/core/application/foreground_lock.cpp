/*
 * Sets the user's ForegroundLockTimeout to 0 and later puts the earlier value back. Nothing is
 * remembered here: the caller keeps what takeForegroundLock returns and hands it to
 * restoreForegroundLock. In both directions a WriteInt result of 0 means success.
 */
#include "app/core/application/foreground_lock.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/startup_notices.h"
#include "lib/class_registry.h"
#include "platform/gui/modal_seam.h"

#include <QString>

namespace marovelion {

namespace {

const QString kDesktopKey = QStringLiteral("Control Panel\\Desktop");
const QString kForegroundLock = QStringLiteral("ForegroundLockTimeout");

}  // namespace

std::optional<qint32> takeForegroundLock() {
    Class_HKCU hkcu;
    // Read before the write, which would otherwise replace the value to be restored.
    const qint32 saved = hkcu.GetInt(kDesktopKey, kForegroundLock);
    if (hkcu.WriteInt(kDesktopKey, kForegroundLock, 0) == 0) return saved;
    noteAtStartup(
        QStringLiteral("Die Einstellung \"ForegroundLockTimeout\" konnte nicht auf 0 gesetzt werden; "
                       "AutoCAD und die Meldungen anderer Programme kommen womöglich nicht nach vorn.\r\n\r\n") +
        hkcu.LastErrorText());
    // No value means the setting was not changed, so there is nothing to restore.
    return std::nullopt;
}

void restoreForegroundLock(qint32 saved) {
    Class_HKCU hkcu;
    if (hkcu.WriteInt(kDesktopKey, kForegroundLock, saved) == 0) return;
    const QString text = QStringLiteral(
                             "Die Einstellung \"ForegroundLockTimeout\" konnte nicht auf ihren Wert vom "
                             "Programmstart (%1) zurückgesetzt werden; sie bleibt 0.\r\n\r\n%2")
                             .arg(saved)
                             .arg(hkcu.LastErrorText());
    // The line breaks suit the message box; the log gets the text on one line.
    LOGGING(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    platform::gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Korvalin Marovelion 5"), text,
                                                    platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
}

}  // namespace marovelion
