/*
 * Four independent helpers that pass a question on to the platform layer or a dialog and shape its
 * answer: an enabled state, a list of file masks, the registration of a control library and a
 * password prompt. They share no state. The prompt, and the warning about an absent control
 * library, hold the caller until the user has answered.
 */
#include "app/core/common/general_functions.h"

#include "app/core/common/language_texts.h"
#include "lib/class_registry.h"
#include "lib/wdlg_eingabe.h"
#include "platform/com/control_factory.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/window_util.h"
#include "platform/xdg/mime_apps.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace marovelion {

bool ISENABLED(const QWidget* control) { return platform::gui::isWindowEnabled(control); }

QStringList GETFILETYPES() {
    // The file types the desktop names a program for, each suffix of its type in the shared MIME
    // database as one mask; a suffix of several parts ("tar.gz") names no type by its extension.
    const QMimeDatabase db;
    QStringList masks;
    for (const QString& name : platform::xdg::typesWithApplications()) {
        const QMimeType type = db.mimeTypeForName(name);
        // A name the MIME database does not know gives an invalid type, which has no suffixes to
        // offer.
        if (!type.isValid()) continue;
        for (const QString& suffix : type.suffixes())
            if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('.')) && !suffix.contains(QLatin1Char('*')))
                masks << QStringLiteral("*.") + suffix;
    }
    // Several types can share a suffix, and its mask is wanted once.
    masks.removeDuplicates();
    masks.sort(Qt::CaseInsensitive);
    return masks;
}

int REGISTEROCX(const QString& controlFile) {
    const auto native = platform::fs::nativePath(controlFile);
    // The conversion can fail, so it is tested before value() is read. A directory of that name
    // counts as absent too.
    if (!native || !QFileInfo(native.value()).isFile()) {
        QString text =
            GETRESSTRING(QStringLiteral("%text1% ist nicht vorhanden!\r\nBitte installieren Sie Korvalin neu!"), 60801);
        text.replace(QStringLiteral("%text1%"), controlFile);
        return platform::gui::WarningBox(nullptr, QStringLiteral("ActiveX-Control"), text);
    }
    return platform::com::registerControlLibrary(controlFile) ? 0 : -1;
}

QString GETTBPASSWORT() {
    wdlgEingabe dialog(nullptr, QStringLiteral("Bitte geben Sie das Passwort für die Topobase ein"), true);
    dialog.raise();
    dialog.activateWindow();
    dialog.Show();
    dialog.raise();
    return dialog.Eingabe();
}

}  // namespace marovelion
