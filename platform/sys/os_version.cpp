#include "platform/sys/os_version.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace platform::sys {

OsVersion osVersionFromKernel(const QString& kernelVersion) {
    OsVersion v;
    v.kernelVersion = kernelVersion;
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(kernelVersion.trimmed());
    if (m.hasMatch()) {
        v.major = m.captured(1).toUInt();
        v.minor = m.captured(2).toUInt();
        v.build = m.captured(3).toUInt();
    }
    return v;
}

OsVersion osVersion() {
    OsVersion v = osVersionFromKernel(QSysInfo::kernelVersion());
    v.productName = QSysInfo::prettyProductName();
    return v;
}

}  // namespace platform::sys
