// What the files of the Topobase store share: the rule for the names it puts into SQL and the
// text of a database's error. Not for use outside the store.
#pragma once

#include <QSqlError>
#include <QString>

namespace marovelion::tb_store_support {

// PostgreSQL cuts longer names; refusing them keeps both databases alike.
inline constexpr int kMaxNameBytes = 63;

// A-Z lowered, the rest as it is: what PostgreSQL folds an unquoted name to.
inline QString asciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return out;
}

inline bool usableName(const QString& name) {
    return !name.trimmed().isEmpty() && !name.contains(QChar(0)) && name.toUtf8().size() <= kMaxNameBytes;
}

inline QString sqlErrorText(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    return t;
}

}  // namespace marovelion::tb_store_support
