#include "platform/fs/file_ops.h"

#include "platform/fs/attributes.h"
#include "platform/fs/file_search.h"
#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

bool lexists(const QString& nativePath) {
    struct stat st;
    return ::lstat(QFile::encodeName(nativePath).constData(), &st) == 0;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

platform::Status fail(const QString& text) { return platform::Status::failure(text); }

const char kCopyMark[] = ".kvcopy~";

}  // namespace

QStringList copyTemporaries(const QString& nativeTarget) {
    if (nativeTarget.isEmpty()) return {};
    const QFileInfo target(nativeTarget);
    const QString prefix = target.fileName() + QLatin1String(kCopyMark);
    QStringList found;
    for (const QString& name : QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix, Qt::CaseInsensitive)) found << target.path() + u'/' + name;
    return found;
}

bool exists(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    return native && QFileInfo::exists(*native);
}

bool isDirectory(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    return native && QFileInfo(*native).isDir();
}

bool isFile(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    return native && QFileInfo(*native).isFile();
}

platform::Result<QStringList> listDirectory(const QString& windowsDirectory) {
    const platform::Result<QString> native = nativePath(windowsDirectory);
    if (auto failed = native.failure()) return *failed;
    if (!QFileInfo(*native).isDir())
        return platform::Result<QStringList>::failure(
            QStringLiteral("Das Verzeichnis %1 existiert nicht.").arg(windowsDirectory));
    const platform::Result<QList<FoundEntry>> found =
        findFiles(withTrailingBackslash(windowsDirectory) + QStringLiteral("*"));
    if (auto failed = found.failure()) return *failed;
    QStringList names;
    for (const FoundEntry& entry : *found) {
        if (entry.name != QStringLiteral(".") && entry.name != QStringLiteral("..")) names.append(entry.name);
    }
    return names;
}

platform::Status makeDirectory(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    if (!native) return native.status();
    if (lexists(*native)) return fail(QStringLiteral("%1 existiert bereits.").arg(windowsPath));
    if (::mkdir(QFile::encodeName(*native).constData(), 0777) != 0)
        return fail(QStringLiteral("Das Verzeichnis %1 konnte nicht angelegt werden.").arg(windowsPath));
    return {};
}

platform::Status makePath(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    if (!native) return native.status();
    if (QFileInfo(*native).isDir()) return {};
    if (!QDir().mkpath(*native))
        return fail(QStringLiteral("Das Verzeichnis %1 konnte nicht angelegt werden.").arg(windowsPath));
    return {};
}

platform::Status removeDirectory(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    if (!native) return native.status();
    if (!QFileInfo(*native).isDir())
        return fail(QStringLiteral("Das Verzeichnis %1 existiert nicht.").arg(windowsPath));
    if (::rmdir(QFile::encodeName(*native).constData()) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST)
            return fail(QStringLiteral("Das Verzeichnis %1 ist nicht leer.").arg(windowsPath));
        return fail(QStringLiteral("Das Verzeichnis %1 konnte nicht entfernt werden.").arg(windowsPath));
    }
    return {};
}

platform::Status renameFile(const QString& fromWindowsPath, const QString& toWindowsPath) {
    const platform::Result<QString> from = nativePath(fromWindowsPath);
    if (!from) return from.status();
    platform::Result<QString> to = nativePath(toWindowsPath);
    if (!to) return to.status();
    if (!lexists(*from)) return fail(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(fromWindowsPath));
    if (isHeldOpen(*from))
        return fail(QStringLiteral("Die Datei %1 ist geöffnet und kann nicht umbenannt werden.").arg(fromWindowsPath));
    if (lexists(*to)) {
        if (!sameFile(*from, *to)) return fail(QStringLiteral("Die Datei %1 existiert bereits.").arg(toWindowsPath));
        // Only the letter case changes: the target resolved to the source itself.
        to = QFileInfo(*to).absolutePath() + u'/' + fileNamePart(toWindowsPath);
        if (*to == *from) return {};
    }
    if (std::rename(QFile::encodeName(*from).constData(), QFile::encodeName(*to).constData()) != 0)
        return fail(QStringLiteral("%1 konnte nicht in %2 umbenannt werden.").arg(fromWindowsPath, toWindowsPath));
    return {};
}

platform::Status deleteFile(const QString& windowsPath) {
    const platform::Result<QString> native = nativePath(windowsPath);
    if (!native) return native.status();
    const QFileInfo info(*native);
    if (!lexists(*native)) return fail(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(windowsPath));
    if (info.isDir() && !info.isSymLink())
        return fail(QStringLiteral("%1 ist ein Verzeichnis und keine Datei.").arg(windowsPath));
    if (nativeFileAttributes(*native) & kReadOnly)
        return fail(
            QStringLiteral("Die Datei %1 ist schreibgeschützt und kann nicht gelöscht werden.").arg(windowsPath));
    if (isHeldOpen(*native))
        return fail(QStringLiteral("Die Datei %1 ist geöffnet und kann nicht gelöscht werden.").arg(windowsPath));
    if (::unlink(QFile::encodeName(*native).constData()) != 0)
        return fail(QStringLiteral("Die Datei %1 konnte nicht gelöscht werden.").arg(windowsPath));
    return {};
}

platform::Status copyFile(const QString& fromWindowsPath, const QString& toWindowsPath, bool failIfExists) {
    const platform::Result<QString> from = nativePath(fromWindowsPath);
    if (!from) return from.status();
    const platform::Result<QString> to = nativePath(toWindowsPath);
    if (!to) return to.status();
    if (!QFileInfo(*from).isFile())
        return fail(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(fromWindowsPath));
    if (lexists(*to)) {
        if (failIfExists) return fail(QStringLiteral("Die Datei %1 existiert bereits.").arg(toWindowsPath));
        if (sameFile(*from, *to))
            return fail(QStringLiteral("Die Datei %1 kann nicht auf sich selbst kopiert werden.").arg(fromWindowsPath));
        if (nativeFileAttributes(*to) & (kReadOnly | kDirectory))
            return fail(QStringLiteral("Die Datei %1 ist schreibgeschützt.").arg(toWindowsPath));
        if (isHeldOpen(*to))
            return fail(QStringLiteral("Die Datei %1 ist geöffnet und kann nicht ersetzt werden.").arg(toWindowsPath));
    }
    // Copy beside the target under a name of this copy's own, then put it in place, so a failed
    // copy leaves no half file and two copies to one target at once (another workstation's)
    // never take each other's temporary. The copy refuses a name that came into being meanwhile.
    QString temporary;
    do temporary = *to + QLatin1String(kCopyMark) + QString::number(QRandomGenerator::system()->generate64(), 36);
    while (lexists(temporary));
    if (!QFile::copy(*from, temporary))
        return fail(QStringLiteral("%1 konnte nicht nach %2 kopiert werden.").arg(fromWindowsPath, toWindowsPath));
    struct stat source;
    if (::stat(QFile::encodeName(*from).constData(), &source) == 0) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), times, 0);
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(*to).constData()) != 0) {
        QFile::remove(temporary);
        return fail(QStringLiteral("%1 konnte nicht nach %2 kopiert werden.").arg(fromWindowsPath, toWindowsPath));
    }
    return {};
}

}  // namespace platform::fs
