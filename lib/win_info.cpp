#include "lib/win_info.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/utsname.h>

namespace {

constexpr std::uint32_t kPlatformLinux = 0x4C;  // none of the Windows families

WinInfo::Warning& warningHandler() {
    static WinInfo::Warning handler = [](const QString& caption, const QString& text) {
        qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
    };
    return handler;
}

QString distributionName() {
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("PRETTY_NAME="))) {
            QString v = line.mid(12).trimmed();
            if (v.size() >= 2 && (v.startsWith(u'"') || v.startsWith(u'\'')))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

}  // namespace

OsVersionRecord currentOsVersion() {
    OsVersionRecord r;
    struct utsname u {};
    if (::uname(&u) != 0)
        return r;
    const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto m = numbers.match(QString::fromLatin1(u.release));
    if (!m.hasMatch())
        return r;
    r.ok = true;
    r.platformId = kPlatformLinux;
    r.major = m.captured(1).toUInt();
    r.minor = m.captured(2).toUInt();
    r.build = m.captured(3).toUInt();
    r.csd = distributionName().left(128);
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
    if (nul >= 0)
        csd.truncate(nul);
    zusatz_ = csd.trimmed();
    build_ = QString::number(r.build);
}

WinInfo::Warning WinInfo::setWarningHandler(Warning handler) {
    Warning previous = warningHandler();
    warningHandler() = std::move(handler);
    return previous;
}
