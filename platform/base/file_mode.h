// The permission bits of a new file the user makes: 0666 less the process's umask.
//
// A file written under a temporary name of its own (mkstemp, QTemporaryFile) is private to
// its owner (0600). Whatever the program publishes for others on the share (an archive, a
// table copy, a downloaded service pack) gets these bits instead, so that a colleague reads it
// as he reads the user's other files.
#pragma once

#include <QFile>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

inline mode_t newFileMode() {
    // The kernel tells the mask without changing it (umask() itself can only be read by
    // setting it, which another thread's new file could see).
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(0666 & ~mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode_t(0666 & ~mask);
}

// Gives the open file `fd` the bits of a new file; false when the call fails.
inline bool giveNewFileMode(int fd) { return ::fchmod(fd, newFileMode()) == 0; }

}  // namespace platform
