// The name, version, build number and service-pack text of the running system, read once
// when the object is made.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// What the system answers when asked for its version.
struct OsVersionRecord {
    bool ok = false;               // false: the system could not be asked
    std::uint32_t platformId = 0;  // 0 Win32s, 1 Windows 95 family, 2 NT family; others name none
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    QString csd;  // the additional version text (service pack), may be padded
};

// The record of the running system, as platform/sys answers it (an NT-family record with
// the kernel's version numbers and no service pack).
OsVersionRecord currentOsVersion();

class WinInfo {
public:
    // Reads the running system's version. When it cannot be read, warns the user (caption
    // "Betriebssystem-Informationen") and holds empty texts.
    WinInfo();
    explicit WinInfo(const OsVersionRecord& record);

    const QString& Name() const { return name_; }
    const QString& Version() const { return version_; }
    const QString& Build() const { return build_; }
    const QString& Zusatz() const { return zusatz_; }

    // Where the warning goes; by default a warning box without owner window. Answers the
    // previous handler.
    using Warning = std::function<void(const QString& caption, const QString& text)>;
    static Warning setWarningHandler(Warning handler);

private:
    QString name_, version_, build_, zusatz_;
};
