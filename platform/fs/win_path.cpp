#include "platform/fs/win_path.h"

namespace platform::fs {
namespace {

bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

bool hasDrive(const QString& path) {
    if (path.size() < 2 || path[1] != u':') return false;
    const char16_t u = path[0].unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Index just past the directory part.
qsizetype nameStart(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i])) return i + 1;
    }
    return hasDrive(path) ? 2 : 0;
}

}  // namespace

QChar driveLetter(const QString& path) { return hasDrive(path) ? path[0].toUpper() : QChar(); }

QString directoryPart(const QString& path) { return path.left(nameStart(path)); }

QString fileNamePart(const QString& path) { return path.mid(nameStart(path)); }

QString extensionPart(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString baseNamePart(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool hasTrailingBackslash(const QString& path) { return !path.isEmpty() && isSeparator(path.back()); }

QString withTrailingBackslash(const QString& path) {
    if (path.isEmpty() || hasTrailingBackslash(path)) return path;
    return path + u'\\';
}

QString withoutTrailingBackslash(const QString& path) {
    QString result = path;
    const qsizetype keep = hasDrive(path) ? 3 : 1;
    while (result.size() > keep && hasTrailingBackslash(result)) result.chop(1);
    return result;
}

}  // namespace platform::fs
