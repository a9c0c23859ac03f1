#include "platform/fs/drive_info.h"

#include "platform/fs/path_map.h"

#include <QStorageInfo>

namespace platform::fs {
namespace {

platform::Result<QStorageInfo> storageOf(const QString& windowsPath) {
    const platform::Result<QString> full = fullWindowsPath(windowsPath.isEmpty() ? QStringLiteral(".") : windowsPath);
    if (auto failed = full.failure()) return *failed;
    const platform::Result<QString> root = driveRoot(full->at(0));
    if (auto failed = root.failure()) return *failed;
    QStorageInfo info(*root);
    if (!info.isValid() || !info.isReady())
        return platform::Result<QStorageInfo>::failure(
            QStringLiteral("Das Laufwerk %1: ist nicht bereit.").arg(full->at(0)));
    return info;
}

}  // namespace

platform::Result<std::int64_t> freeSpace(const QString& windowsPath) {
    const platform::Result<QStorageInfo> info = storageOf(windowsPath);
    if (auto failed = info.failure()) return *failed;
    return std::int64_t(info->bytesAvailable());
}

platform::Result<std::int64_t> totalSpace(const QString& windowsPath) {
    const platform::Result<QStorageInfo> info = storageOf(windowsPath);
    if (auto failed = info.failure()) return *failed;
    return std::int64_t(info->bytesTotal());
}

bool isNetworkDrive(QChar letter) {
    const platform::Result<QString> root = driveRoot(letter);
    if (!root) return false;
    const QString type = QString::fromLatin1(QStorageInfo(*root).fileSystemType()).toLower();
    static const QStringList network = {QStringLiteral("nfs"),        QStringLiteral("nfs4"),  QStringLiteral("cifs"),
                                        QStringLiteral("smb3"),       QStringLiteral("smbfs"), QStringLiteral("9p"),
                                        QStringLiteral("fuse.sshfs"), QStringLiteral("afs"),   QStringLiteral("ceph"),
                                        QStringLiteral("glusterfs")};
    return network.contains(type);
}

QString volumeLabel(QChar letter) {
    const platform::Result<QString> root = driveRoot(letter);
    if (!root) return {};
    return QStorageInfo(*root).name();
}

}  // namespace platform::fs
