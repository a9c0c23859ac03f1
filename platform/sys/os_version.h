// What the system asks about the operating system, in the shape of the Windows version
// record. This machine answers as an NT-family system (platform id 2) whose major, minor and
// build numbers are those of the running kernel ("6.1.0-13-amd64" -> 6, 1, 0); there is no
// service pack, so servicePack is empty.
#pragma once

#include <QString>

#include <cstdint>

namespace platform::sys {

struct OsVersion {
    std::uint32_t platformId = 2;  // VER_PLATFORM_WIN32_NT
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    QString servicePack;    // the CSD text; empty
    QString productName;    // e.g. "Debian GNU/Linux 13 (trixie)"
    QString kernelVersion;  // e.g. "6.1.0-13-amd64"
};

OsVersion osVersion();

// The numbers of a kernel version text (missing parts are 0).
OsVersion osVersionFromKernel(const QString& kernelVersion);

}  // namespace platform::sys
