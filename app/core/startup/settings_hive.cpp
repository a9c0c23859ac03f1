/*
 * Asks the registry layer whether the current user's hive can be read and, if not, has it set
 * aside. The results of both calls go into a single warning.
 */
#include "app/core/startup/settings_hive.h"

#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"

namespace marovelion {

void CHKSETTINGSHIVE() {
    using platform::registry::Root;
    // Kept beyond the test because its message, the reason the hive could not be read, becomes
    // part of the warning.
    const platform::Status readable = platform::registry::hiveStatus(Root::CurrentUser);
    if (readable.ok()) return;
    const platform::Result<QString> aside = platform::registry::setDamagedHiveAside(Root::CurrentUser);
    if (aside.ok() && aside->isEmpty()) return;  // another start has just moved it
    // The ending depends on the move: the new file name if it worked, otherwise the reason it
    // failed.
    const QString text =
        QStringLiteral("Ich kann Ihre Einstellungen nicht lesen!\r\n") + readable.message() +
        (aside.ok() ? QStringLiteral("\r\nDie Datei wurde als %1 beiseitegelegt; das Programm beginnt mit neuen "
                                     "Einstellungen.")
                          .arg(aside.value())
                    : QStringLiteral("\r\n%1\r\nIn dieser Sitzung werden keine Einstellungen gespeichert.")
                          .arg(aside.message()));
    platform::gui::WarningBox(nullptr, QStringLiteral("Korvalin Marovelion 5"), text);
}

}  // namespace marovelion
