#include "platform/fs/current_dir.h"

#include "platform/fs/path_map.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMutex>

namespace platform::fs {
namespace {

struct State {
    bool initialised = false;
    QChar drive = u'Z';
    QMap<QChar, QString> directories;  // per drive, Windows form
};

QMutex stateMutex;
State state;

QString rootOf(QChar drive) { return QString(drive.toUpper()) + QStringLiteral(":\\"); }

// Drops the trailing backslash except for a drive root.
QString tidy(QString dir) {
    while (dir.size() > 3 && dir.endsWith(u'\\')) dir.chop(1);
    return dir;
}

void initialiseLocked() {
    if (state.initialised) return;
    state.initialised = true;
    const QString start = windowsPath(QDir::currentPath());
    state.drive = start[0];
    state.directories.insert(state.drive, tidy(start));
}

}  // namespace

QChar currentDrive() {
    QMutexLocker lock(&stateMutex);
    initialiseLocked();
    return state.drive;
}

QString currentDirectory() {
    QMutexLocker lock(&stateMutex);
    initialiseLocked();
    return state.directories.value(state.drive, rootOf(state.drive));
}

QString currentDirectory(QChar drive) {
    QMutexLocker lock(&stateMutex);
    initialiseLocked();
    return state.directories.value(drive.toUpper(), rootOf(drive));
}

platform::Status setCurrentDrive(QChar drive) { return setCurrentDirectory(currentDirectory(drive)); }

platform::Status setCurrentDirectory(const QString& windowsPath) {
    const platform::Result<QString> full = fullWindowsPath(windowsPath);
    if (!full) return full.status();
    const platform::Result<QString> native = nativePath(*full);
    if (!native) return native.status();
    if (!QFileInfo(*native).isDir())
        return platform::Status::failure(QStringLiteral("Das Verzeichnis %1 existiert nicht.").arg(*full));
    QDir::setCurrent(*native);
    QMutexLocker lock(&stateMutex);
    initialiseLocked();
    state.drive = full->at(0);
    state.directories.insert(state.drive, tidy(*full));
    return {};
}

}  // namespace platform::fs
