// Memory figures in the shape of the Windows memory status, from /proc/meminfo.
//
// Physical = MemTotal / MemAvailable, page file = SwapTotal / SwapFree, virtual = the 2 GiB
// user address space of the 32-bit original less this process's virtual size (VmSize of
// /proc/self/status), never below 0. The load is the used share of physical memory in
// percent.
#pragma once

#include "platform/base/result.h"

#include <QByteArray>

#include <cstdint>

namespace platform::sys {

struct MemoryStatus {
    std::uint32_t memoryLoad = 0;  // percent
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
    std::uint64_t totalPageFile = 0;
    std::uint64_t availablePageFile = 0;
    std::uint64_t totalVirtual = 0;
    std::uint64_t availableVirtual = 0;
};

platform::Result<MemoryStatus> memoryStatus();

// The figures of given /proc/meminfo and /proc/self/status texts; fails when MemTotal is
// missing.
platform::Result<MemoryStatus> memoryStatusFrom(const QByteArray& meminfo, const QByteArray& selfStatus);

}  // namespace platform::sys
