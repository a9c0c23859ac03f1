// The name of this workstation as the Windows API gives it: the host name up to its first
// dot, upper-cased, cut to 15 characters (the NetBIOS limit).
#pragma once

#include <QString>

namespace platform::sys {

QString computerName();

// The same rule applied to any host name (for tests and for names read elsewhere).
QString computerNameFromHostName(const QString& hostName);

}  // namespace platform::sys

// The workstation name as the networking library hands it to the program (the name of the
// program log file, the prefix of its lines).
QString ComputerName();
