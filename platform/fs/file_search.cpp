#include "platform/fs/file_search.h"

#include "platform/fs/attributes.h"
#include "platform/fs/mask.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace platform::fs {
namespace {

FoundEntry entryFor(const QString& name, const QString& path) {
    const QFileInfo info(path);
    FoundEntry entry;
    entry.name = name;
    entry.nativePath = QDir::cleanPath(path);
    entry.attributes = nativeFileAttributes(path);
    entry.size = (entry.attributes & kDirectory) ? 0 : info.size();
    entry.lastWrite = info.lastModified();
    entry.created = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
    return entry;
}

}  // namespace

platform::Result<QList<FoundEntry>> findFiles(const QString& windowsMask) {
    if (windowsMask.isEmpty() || hasTrailingBackslash(windowsMask) || windowsMask.endsWith(u':'))
        return platform::Result<QList<FoundEntry>>::failure(QStringLiteral("Ungültige Suchmaske: %1").arg(windowsMask));
    const QString pattern = fileNamePart(windowsMask);
    QString dirPart = directoryPart(windowsMask);
    if (dirPart.isEmpty()) dirPart = QStringLiteral(".");
    const platform::Result<QString> dir = nativePath(dirPart);
    if (auto failed = dir.failure()) return *failed;

    QList<FoundEntry> found;
    if (!QFileInfo(*dir).isDir()) return found;

    if (!isMask(pattern)) {
        // One entry: the one the drive map resolves to, in whatever case it is stored.
        const platform::Result<QString> exact = nativePath(windowsMask);
        if (exact && QFileInfo::exists(*exact) && pattern != QStringLiteral(".") && pattern != QStringLiteral(".."))
            found.append(entryFor(QFileInfo(*exact).fileName(), *exact));
        return found;
    }

    const bool isRoot = fullWindowsPath(dirPart).valueOr(QString()).size() <= 3;
    if (!isRoot) {
        for (const QString& special : {QStringLiteral("."), QStringLiteral("..")}) {
            if (matchesMask(special, pattern)) found.append(entryFor(special, *dir + u'/' + special));
        }
    }

    QList<FoundEntry> regular;
    const QStringList names =
        QDir(*dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : names) {
        // This machine allows a backslash in a name, Windows does not: joined to its folder, such
        // a name would name another entry, or one in another folder ("..\x").
        if (name.contains(u'\\')) continue;
        if (matchesMask(name, pattern)) regular.append(entryFor(name, QDir(*dir).filePath(name)));
    }
    std::sort(regular.begin(), regular.end(), [](const FoundEntry& a, const FoundEntry& b) {
        const QString ua = a.name.toUpper(), ub = b.name.toUpper();
        return ua != ub ? ua < ub : a.name < b.name;
    });
    found.append(regular);
    return found;
}

}  // namespace platform::fs
