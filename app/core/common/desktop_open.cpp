#include "app/core/common/desktop_open.h"

#include "platform/fs/path_map.h"
#include "platform/std/start_extern.h"
#include "platform/xdg/mime_apps.h"

#include <QUrl>

namespace marovelion {

namespace {
DesktopOpener& opener() {
    static DesktopOpener instance;
    return instance;
}
}  // namespace

int DesktopOpen(const QString& target, const QString& workingDirectory) {
    if (opener()) return opener()(target, workingDirectory);
    if (target.trimmed().isEmpty()) return 2;
    QString argument = target.trimmed();
    // A Windows path is handed on as the file it names; an address stays as it is.
    const bool windowsPath =
        argument.startsWith(u'\\') || (argument.size() > 2 && argument[1] == u':' && argument[2] == u'\\');
    if (windowsPath) {
        const auto native = platform::fs::nativePath(argument);
        if (!native.ok()) return 2;
        argument = native.value();
    } else if (const QString scheme = QUrl(argument).scheme(); scheme.size() > 1) {
        // The opener would hand an address on and fail out of sight when the desktop names no
        // program for it (no browser, no mail program): that is told here, as no association.
        if (!platform::xdg::applicationForScheme(scheme)) return kNoAssociation;
    }
    return StartExtern(QStringLiteral("Z:\\usr\\bin\\xdg-open"), workingDirectory, QStringList{argument}) ? 42 : 2;
}

void SetDesktopOpener(DesktopOpener replacement) { opener() = std::move(replacement); }

}  // namespace marovelion
