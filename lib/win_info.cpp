#include "lib/win_info.h"

#include "platform/gui/modal_seam.h"
#include "platform/sys/os_version.h"

namespace {

WinInfo::Warning& warningHandler() {
    static WinInfo::Warning handler = [](const QString& caption, const QString& text) {
        platform::gui::WarningBox(nullptr, caption, text);
    };
    return handler;
}

}  // namespace

OsVersionRecord currentOsVersion() {
    const platform::sys::OsVersion v = platform::sys::osVersion();
    OsVersionRecord r;
    r.ok = true;
    r.platformId = v.platformId;
    r.major = v.major;
    r.minor = v.minor;
    r.build = v.build;
    r.csd = v.servicePack;
    return r;
}

WinInfo::WinInfo() : WinInfo(currentOsVersion()) {}

WinInfo::WinInfo(const OsVersionRecord& r) {
    if (!r.ok) {
        warningHandler()(QStringLiteral("Betriebssystem-Informationen"),
                         QStringLiteral("Die Versioninfo kann nicht gelesen werden!"));
        return;
    }
    switch (r.platformId) {
    case 2: name_ = QStringLiteral("Windows NT"); break;
    case 0: name_ = QStringLiteral("Windows 3.1 (mit Win32s)"); break;
    case 1: name_ = QStringLiteral("Windows 95"); break;
    default: break;
    }
    version_ = QString::number(r.major) + u'.' + QString::number(r.minor);
    QString csd = r.csd.left(128);
    const qsizetype nul = csd.indexOf(QChar(0));
    if (nul >= 0) csd.truncate(nul);
    zusatz_ = csd.trimmed();
    build_ = QString::number(r.build);
}

WinInfo::Warning WinInfo::setWarningHandler(Warning handler) {
    Warning previous = warningHandler();
    warningHandler() = std::move(handler);
    return previous;
}
