#include "topobase/tb_sql_text.h"

#include <QMetaType>

namespace marovelion {

bool isSingleStatement(const QString& statement) {
    // Only what both databases take for blanks may follow the last ";".
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\f');
    };
    QString s = statement;
    auto trimEnd = [&] {
        while (!s.isEmpty() && blank(s.back())) s.chop(1);
    };
    trimEnd();
    while (s.endsWith(QLatin1Char(';'))) {
        s.chop(1);
        trimEnd();
    }
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Escape-string forms (E'..', U&'..') change what ends a literal: not accepted.
            if (c == QLatin1Char('\'') && i > 0) {
                const QChar before = s[i - 1];
                if (before == QLatin1Char('E') || before == QLatin1Char('e') || before == QLatin1Char('&'))
                    return false;
            }
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n) return false;  // unterminated
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // PostgreSQL ends the comment at the first carriage return or line feed, SQLite at
            // the first line feed only: what lies between the two must be blank for both.
            qsizetype end = i + 2;
            while (end < n && s[end] != QLatin1Char('\n') && s[end] != QLatin1Char('\r')) ++end;
            while (end < n && s[end] != QLatin1Char('\n')) {
                if (!blank(s[end])) return false;
                ++end;
            }
            if (end >= n) return true;
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            // PostgreSQL nests block comments, SQLite does not: refused when one opens inside,
            // also where its "/" is the one before the closing "*/" ("/* a/*/"), which
            // PostgreSQL reads as an opening.
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0 || s.mid(i + 2, end - i - 1).contains(QStringLiteral("/*"))) return false;
            i = end + 1;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('$') || c == QChar(0)) {
            // A second statement, or PostgreSQL's dollar quoting.
            return false;
        }
    }
    return true;
}

namespace {

QString literalOf(const QVariant& value) {
    if (value.isNull()) return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        QString t = QString::number(value.toDouble(), 'f', 10);
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
        return t == QLatin1String("-0") ? QStringLiteral("0") : t;
    }
    default: {
        QString t = value.toString();
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    }
}

}  // namespace

QString shownStatement(const Statement& statement) {
    const QString& sql = statement.sql;
    QString out;
    out.reserve(sql.size() + 16 * statement.values.size());
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?') && next < statement.values.size()) {
            out += literalOf(statement.values[next++]);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace marovelion
