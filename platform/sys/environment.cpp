#include "platform/sys/environment.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace platform::sys {
namespace {

// The name as it is spelt in the environment: the exact one, else the first in any case.
std::optional<QString> actualName(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) return name;
    QStringList names = QProcessEnvironment::systemEnvironment().keys();
    names.sort();
    for (const QString& candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) return candidate;
    }
    return std::nullopt;
}

}  // namespace

QString environmentVariable(const QString& name) {
    const std::optional<QString> actual = actualName(name);
    return actual ? qEnvironmentVariable(actual->toLocal8Bit().constData()) : QString();
}

bool hasEnvironmentVariable(const QString& name) { return actualName(name).has_value(); }

void setEnvironmentVariable(const QString& name, const QString& value) {
    if (name.isEmpty() || name.contains(u'=')) return;
    const QString actual = actualName(name).value_or(name);
    if (value.isEmpty())
        qunsetenv(actual.toLocal8Bit().constData());
    else
        qputenv(actual.toLocal8Bit().constData(), value.toLocal8Bit());
}

QString expandEnvironmentStrings(const QString& text) {
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        if (open < 0) {
            result += text.mid(i);
            break;
        }
        const qsizetype close = text.indexOf(u'%', open + 1);
        if (close < 0) {
            result += text.mid(i);
            break;
        }
        result += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        if (hasEnvironmentVariable(name)) {
            result += environmentVariable(name);
            i = close + 1;
        } else {
            // Leave "%" standing; the closing one may open the next reference.
            result += u'%';
            i = open + 1;
        }
    }
    return result;
}

}  // namespace platform::sys
