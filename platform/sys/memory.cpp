#include "platform/sys/memory.h"

#include <QFile>
#include <QList>

#include <optional>

namespace platform::sys {
namespace {

constexpr std::uint64_t kVirtualSpace = std::uint64_t(2) << 30;

// The value of a "Name:   1234 kB" line, in bytes.
std::optional<std::uint64_t> field(const QByteArray& text, const QByteArray& name) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const std::uint64_t value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        const bool kilo = parts.size() > 1 && parts[1].toLower() == "kb";
        return kilo ? value * 1024 : value;
    }
    return std::nullopt;
}

QByteArray readAll(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

platform::Result<MemoryStatus> memoryStatusFrom(const QByteArray& meminfo, const QByteArray& selfStatus) {
    const std::optional<std::uint64_t> total = field(meminfo, "MemTotal");
    if (!total || *total == 0)
        return platform::Result<MemoryStatus>::failure(
            QStringLiteral("Die Speicherinformationen können nicht gelesen werden."));
    MemoryStatus s;
    s.totalPhysical = *total;
    s.availablePhysical = field(meminfo, "MemAvailable").value_or(field(meminfo, "MemFree").value_or(0));
    if (s.availablePhysical > s.totalPhysical)
        s.availablePhysical = s.totalPhysical;
    s.totalPageFile = field(meminfo, "SwapTotal").value_or(0);
    s.availablePageFile = field(meminfo, "SwapFree").value_or(0);
    s.totalVirtual = kVirtualSpace;
    const std::uint64_t used = field(selfStatus, "VmSize").value_or(0);
    s.availableVirtual = used < kVirtualSpace ? kVirtualSpace - used : 0;
    s.memoryLoad = std::uint32_t((s.totalPhysical - s.availablePhysical) * 100 / s.totalPhysical);
    return s;
}

platform::Result<MemoryStatus> memoryStatus() {
    return memoryStatusFrom(readAll("/proc/meminfo"), readAll("/proc/self/status"));
}

}  // namespace platform::sys
