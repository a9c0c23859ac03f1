#include "topobase/tb_sql_text.h"

namespace kv_tb {

bool isSingleStatement(const QString& statement) {
    // Only what both databases take for blanks may follow the last ";".
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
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
                if (before == QLatin1Char('E') || before == QLatin1Char('e') || before == QLatin1Char('&')) return false;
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
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            if (end < 0) return true;
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0 || s.mid(i + 2, end - i - 2).contains(QStringLiteral("/*"))) return false;
            i = end + 1;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('$') || c == QChar(0)) {
            // A second statement, or PostgreSQL's dollar quoting.
            return false;
        }
    }
    return true;
}

}  // namespace kv_tb
