#include "tools/acadsim/sim_answer_log.h"

#include <QFile>

namespace acadsim {

AnswerLog::AnswerLog(QString path) : path_(std::move(path)) {}

QString AnswerLog::escape(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (QChar c : field) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString AnswerLog::unescape(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        QChar c = field[i];
        if (c == QLatin1Char('\\') && i + 1 < field.size()) {
            QChar n = field[++i];
            if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

void AnswerLog::write(const QStringList& fields) {
    QStringList escaped;
    for (const QString& f : fields) escaped << escape(f);
    const QString line = escaped.join(QLatin1Char('\t'));
    lines_ << line;
    if (!path_.isEmpty()) {
        // Opened per line and flushed on close: a test reads the file while the simulator
        // runs, and a crash injected on purpose must not lose the lines before it.
        QFile f(path_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write((line + QLatin1Char('\n')).toUtf8());
    }
    if (listener_) listener_(line);
}

QList<QStringList> AnswerLog::read(const QString& path) {
    QList<QStringList> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QStringList fields;
        for (const QString& field : line.split(QLatin1Char('\t'))) fields << unescape(field);
        out << fields;
    }
    return out;
}

}  // namespace acadsim
