// What the system asks of a drive: free space, its label, whether it is a network drive.
// A drive is its mapped root directory (path_map.h); the file system holding that root
// answers.
#pragma once

#include "platform/base/result.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace platform::fs {

// Bytes available to this user on the drive of a Windows path ("C:", "C:\PLAN", a relative
// path for the current drive).
platform::Result<std::int64_t> freeSpace(const QString& windowsPath);

// Total size in bytes of that drive.
platform::Result<std::int64_t> totalSpace(const QString& windowsPath);

// Whether the drive's root lies on a network file system (NFS, SMB/CIFS, sshfs, 9p, ...).
bool isNetworkDrive(QChar letter);

// The label of the file system holding the drive's root; empty when it has none.
QString volumeLabel(QChar letter);

}  // namespace platform::fs
