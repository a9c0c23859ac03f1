#include "platform/xdg/mime_apps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace platform::xdg {

namespace {

QStringList configDirs() {
    QStringList dirs{qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    dirs << qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

QStringList applicationDirs() {
    QStringList dirs{qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    dirs << qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                .split(u':', Qt::SkipEmptyParts);
    for (QString& d : dirs) d += QStringLiteral("/applications");
    return dirs;
}

// One group of a list file as type => the desktop files it names ("type=a.desktop;b.desktop;").
QList<std::pair<QString, QStringList>> listedGroup(const QString& file, const QString& group) {
    QList<std::pair<QString, QStringList>> found;
    if (!QFileInfo(file).isFile()) return found;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return found;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        found.append({line.left(eq).trimmed(), line.mid(eq + 1).split(u';', Qt::SkipEmptyParts)});
    }
    return found;
}

// What the desktop entries of an applications directory without a cache say themselves: type =>
// the entries that name it in their "MimeType" key, in the order of their file names. A hidden
// entry (the user's way of taking one away) names nothing.
QList<std::pair<QString, QStringList>> entriesOf(const QString& dir) {
    QList<std::pair<QString, QStringList>> found;
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        bool hidden = false;
        QStringList types;
        for (const auto& [key, values] : listedGroup(file.filePath(), QStringLiteral("Desktop Entry"))) {
            if (key == u"MimeType") types = values;
            if (key == u"Hidden") hidden = values.value(0).trimmed() == u"true";
        }
        if (hidden) continue;
        for (const QString& type : types) {
            const QString trimmed = type.trimmed();
            if (trimmed.isEmpty()) continue;
            auto it = std::find_if(found.begin(), found.end(), [&](const auto& e) { return e.first == trimmed; });
            if (it == found.end())
                found.append({trimmed, {file.fileName()}});
            else
                it->second << file.fileName();
        }
    }
    return found;
}

// Every list the rules read, in their order: the defaults of each directory, then the caches,
// and for a directory without its cache the entries themselves (the cache is their summary,
// which not every system keeps).
QList<std::pair<QString, QStringList>> everyListing() {
    QList<std::pair<QString, QStringList>> all;
    const QString defaults = QStringLiteral("Default Applications");
    for (const QString& dir : configDirs()) all << listedGroup(dir + QStringLiteral("/mimeapps.list"), defaults);
    for (const QString& dir : applicationDirs()) {
        all << listedGroup(dir + QStringLiteral("/mimeapps.list"), defaults);
        const QString cache = dir + QStringLiteral("/mimeinfo.cache");
        if (QFileInfo(cache).isFile())
            all << listedGroup(cache, QStringLiteral("MIME Cache"));
        else
            all << entriesOf(dir);
    }
    return all;
}

// The desktop entry of an application id ("writer.desktop"), from the first applications
// directory that holds it and can start it.
Result<DesktopEntry> entryOfDesktopFile(const QString& id) {
    if (id.isEmpty() || id.contains(u'/') || id == QLatin1String("..")) return Status::failure(QString());
    for (const QString& dir : applicationDirs()) {
        const QString file = dir + u'/' + id;
        if (!QFileInfo(file).isFile()) continue;
        Result<DesktopEntry> entry = DesktopEntry::load(file);
        if (entry && !entry->program().isEmpty()) return entry;
    }
    return Status::failure(QString());
}

}  // namespace

Result<DesktopEntry> applicationForTypes(const QStringList& mimeNames) {
    const QString none = QStringLiteral("Für Dateien dieses Typs ist kein Programm eingetragen.");
    for (const auto& [type, ids] : everyListing()) {
        if (!mimeNames.contains(type)) continue;
        for (const QString& id : ids)
            if (Result<DesktopEntry> entry = entryOfDesktopFile(id.trimmed())) return entry;
    }
    return Result<DesktopEntry>::failure(none);
}

Result<DesktopEntry> applicationForScheme(const QString& scheme) {
    const QString type = QStringLiteral("x-scheme-handler/") + scheme.trimmed().toLower();
    if (Result<DesktopEntry> entry = applicationForTypes({type})) return entry;
    return Result<DesktopEntry>::failure(QStringLiteral("Für Adressen dieser Art ist kein Programm eingetragen."));
}

QStringList typesWithApplications() {
    QSet<QString> types;
    QSet<QString> usable, unusable;
    for (const auto& [type, ids] : everyListing()) {
        if (types.contains(type)) continue;
        for (const QString& raw : ids) {
            const QString id = raw.trimmed();
            if (unusable.contains(id)) continue;
            if (!usable.contains(id)) {
                if (!entryOfDesktopFile(id)) {
                    unusable.insert(id);
                    continue;
                }
                usable.insert(id);
            }
            types.insert(type);
            break;
        }
    }
    QStringList sorted(types.begin(), types.end());
    sorted.sort();
    return sorted;
}

}  // namespace platform::xdg
