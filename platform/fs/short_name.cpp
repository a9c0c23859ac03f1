#include "platform/fs/short_name.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace platform::fs {
namespace {

const QString kRefused = QStringLiteral(" .\"/\\[]:;=,+*?<>|");

bool usable(QChar c) { return c.unicode() > 32 && c.unicode() < 127 && !kRefused.contains(c); }

// The characters of a name part that survive in a short name, upper-cased; others become '_'
// (blanks and dots are dropped).
QString squeeze(const QString& part) {
    QString out;
    for (QChar c : part) {
        if (c == u' ' || c == u'.') continue;
        out += usable(c) ? c.toUpper() : QChar(u'_');
    }
    return out;
}

QString candidate(const QString& longName, int number) {
    const qsizetype dot = longName.lastIndexOf(u'.');
    const QString base = squeeze(dot > 0 ? longName.left(dot) : longName);
    const QString ext = dot > 0 ? squeeze(longName.mid(dot + 1)).left(3) : QString();
    const QString tail = QStringLiteral("~%1").arg(number);
    QString result = base.left(8 - tail.size()) + tail;
    if (!ext.isEmpty()) result += u'.' + ext;
    return result;
}

}  // namespace

bool isShortName(const QString& name) {
    if (name.isEmpty()) return false;
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) return true;
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    if (base.isEmpty() || base.size() > 8 || ext.size() > 3 || ext.contains(u'.')) return false;
    if (dot >= 0 && ext.isEmpty()) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.' || usable(c); });
}

QMap<QString, QString> shortNames(const QString& nativeDirectory) {
    QStringList names =
        QDir(nativeDirectory)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QFile::encodeName(a) < QFile::encodeName(b); });
    QSet<QString> taken;
    for (const QString& name : names) {
        if (isShortName(name)) taken.insert(name.toUpper());
    }
    QMap<QString, QString> result;
    for (const QString& name : names) {
        if (isShortName(name)) continue;
        for (int number = 1; number < 1000000; ++number) {
            const QString shortForm = candidate(name, number);
            if (!taken.contains(shortForm)) {
                taken.insert(shortForm);
                result.insert(name, shortForm);
                break;
            }
        }
    }
    return result;
}

QString shortName(const QString& nativeDirectory, const QString& longName) {
    if (isShortName(longName)) return longName;
    return shortNames(nativeDirectory).value(longName, longName);
}

}  // namespace platform::fs
