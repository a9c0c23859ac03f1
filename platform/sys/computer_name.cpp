#include "platform/sys/computer_name.h"

#include <QSysInfo>

namespace platform::sys {

QString computerNameFromHostName(const QString& hostName) {
    QString name = hostName.trimmed();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return name.toUpper().left(15);
}

QString computerName() {
    const QString name = computerNameFromHostName(QSysInfo::machineHostName());
    return name.isEmpty() ? QStringLiteral("LOCALHOST") : name;
}

}  // namespace platform::sys

QString ComputerName() { return platform::sys::computerName(); }
