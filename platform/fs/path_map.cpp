#include "platform/fs/path_map.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/short_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTextStream>

#include <optional>

#include <sys/stat.h>

namespace platform::fs {
namespace {

QMutex mapMutex;
std::optional<QMap<QChar, QString>> cachedMap;

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// "C=/dir" or "C:=/dir"; the directory must be absolute.
void addMapping(QMap<QChar, QString>& map, const QString& letterPart, const QString& dirPart) {
    QString letter = letterPart.trimmed();
    if (letter.endsWith(u':')) letter.chop(1);
    const QString dir = dirPart.trimmed();
    if (letter.size() != 1 || !isAsciiLetter(letter[0]) || !QDir::isAbsolutePath(dir)) return;
    map.insert(letter[0].toUpper(), QDir::cleanPath(dir));
}

QMap<QChar, QString> loadMap() {
    QMap<QChar, QString> map;
    map.insert(u'Z', QStringLiteral("/"));
    const QString env = qEnvironmentVariable("KORVALIN_DRIVES");
    if (!env.trimmed().isEmpty()) {
        for (const QString& entry : env.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype eq = entry.indexOf(u'=');
            if (eq > 0) addMapping(map, entry.left(eq), entry.mid(eq + 1));
        }
        return map;
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/korvalin/drives.ini"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return map;
    QTextStream in(&file);
    bool inDrives = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inDrives = line.compare(QStringLiteral("[Drives]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inDrives && eq > 0) addMapping(map, line.left(eq), line.mid(eq + 1));
    }
    return map;
}

bool entryExists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString joinNative(const QString& dir, const QString& name) {
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// The entry of dir whose name equals name without regard to case; the first in byte order
// when several do.
std::optional<QString> findCaseInsensitive(const QString& dir, const QString& name) {
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::optional<QString> best;
    QByteArray bestBytes;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
        const QByteArray bytes = QFile::encodeName(entry);
        if (!best || bytes < bestBytes) {
            best = entry;
            bestBytes = bytes;
        }
    }
    return best;
}

// The entry whose derived short name is the given one ("LANGER~1.TEX").
std::optional<QString> findByShortName(const QString& dir, const QString& name) {
    if (!name.contains(u'~') || !isShortName(name)) return std::nullopt;
    const QMap<QString, QString> names = shortNames(dir);
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        if (it.value().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    }
    return std::nullopt;
}

}  // namespace

QMap<QChar, QString> driveMap() {
    QMutexLocker lock(&mapMutex);
    if (!cachedMap) cachedMap = loadMap();
    return *cachedMap;
}

void reloadDriveMap() {
    QMutexLocker lock(&mapMutex);
    cachedMap.reset();
}

platform::Result<QString> driveRoot(QChar letter) {
    const QMap<QChar, QString> map = driveMap();
    const auto it = map.constFind(letter.toUpper());
    if (it == map.constEnd())
        return platform::Result<QString>::failure(
            QStringLiteral("Das Laufwerk %1: ist nicht zugeordnet.").arg(letter.toUpper()));
    return *it;
}

platform::Result<QString> fullWindowsPath(const QString& windowsPath) {
    QString path = windowsPath;
    path.replace(u'/', u'\\');
    if (path.trimmed().isEmpty())
        return platform::Result<QString>::failure(QStringLiteral("Es wurde kein Pfad angegeben."));
    if (path.startsWith(QStringLiteral("\\\\")))
        return platform::Result<QString>::failure(
            QStringLiteral("Netzwerkpfade (UNC) werden nicht unterstützt: %1").arg(windowsPath));

    QChar drive;
    QString rest;
    QString base;  // Windows directory the rest is relative to, empty when rest is rooted
    if (path.size() >= 2 && path[1] == u':' && isAsciiLetter(path[0])) {
        drive = path[0].toUpper();
        rest = path.mid(2);
        if (!rest.startsWith(u'\\')) base = currentDirectory(drive);
    } else if (path.startsWith(u'\\')) {
        drive = currentDrive();
        rest = path;
    } else {
        base = currentDirectory();
        drive = base.isEmpty() ? QChar(u'Z') : base[0].toUpper();
        rest = path;
    }

    QStringList parts;
    auto addComponents = [&parts](const QString& text) {
        for (const QString& part : text.split(u'\\', Qt::SkipEmptyParts)) {
            if (part == u'.') continue;
            if (part == QStringLiteral("..")) {
                if (!parts.isEmpty()) parts.removeLast();
                continue;
            }
            parts.append(part);
        }
    };
    if (!base.isEmpty()) addComponents(base.mid(2));  // skip "X:"
    addComponents(rest);
    return QString(drive) + QStringLiteral(":\\") + parts.join(u'\\');
}

platform::Result<QString> nativePath(const QString& windowsPath) {
    const platform::Result<QString> full = fullWindowsPath(windowsPath);
    if (auto failed = full.failure()) return *failed;
    const platform::Result<QString> root = driveRoot(full->at(0));
    if (!root)
        return platform::Result<QString>::failure(
            QStringLiteral("Das Laufwerk %1: ist nicht zugeordnet (Pfad %2).").arg(full->at(0), windowsPath));

    QString current = *root;
    bool missing = false;
    for (const QString& part : full->mid(3).split(u'\\', Qt::SkipEmptyParts)) {
        const QString exact = joinNative(current, part);
        if (missing || entryExists(exact)) {
            current = exact;
            continue;
        }
        if (const std::optional<QString> match = findCaseInsensitive(current, part)) {
            current = joinNative(current, *match);
        } else if (const std::optional<QString> longName = findByShortName(current, part)) {
            current = joinNative(current, *longName);
        } else {
            missing = true;
            current = exact;
        }
    }
    return current;
}

QString windowsPath(const QString& posixPath) {
    if (posixPath.size() >= 2 && posixPath[1] == u':' && isAsciiLetter(posixPath[0])) {
        // Already a Windows path.
        const platform::Result<QString> full = fullWindowsPath(posixPath);
        return full ? *full : posixPath;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(posixPath).absoluteFilePath());
    const QMap<QChar, QString> map = driveMap();
    QChar bestLetter = u'Z';
    qsizetype bestLength = -1;
    QString bestRest = absolute;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QString& root = it.value();
        QString rest;
        if (root == QStringLiteral("/")) {
            rest = absolute;
        } else if (absolute == root) {
            rest = QString();
        } else if (absolute.startsWith(root + u'/')) {
            rest = absolute.mid(root.size());
        } else {
            continue;
        }
        // The longest root wins; for equal roots the earlier letter.
        if (root.size() > bestLength) {
            bestLength = root.size();
            bestLetter = it.key();
            bestRest = rest;
        }
    }
    QString result = bestRest;
    result.replace(u'/', u'\\');
    while (result.startsWith(u'\\')) result.remove(0, 1);
    return QString(bestLetter) + QStringLiteral(":\\") + result;
}

}  // namespace platform::fs
