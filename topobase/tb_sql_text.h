// What the store checks of the statement texts it is handed, and the statements the link sends
// with their values apart.
#pragma once

#include <QString>
#include <QVariantList>

namespace marovelion {

// Whether a text holds one statement: no ";" outside quoted texts and names and comments
// (a trailing one aside), and none of the quoting forms that change where a text ends
// (PostgreSQL's E'..', U&'..' and dollar quoting). A "--" comment ends at a line feed for
// SQLite and at a carriage return or a line feed for PostgreSQL; one in which the two readings
// differ (text after a carriage return before the line feed) is refused. Conservative: a text
// it passes holds one statement for SQLite and for PostgreSQL alike.
bool isSingleStatement(const QString& statement);

// A statement whose values travel apart from its text: the text holds a "?" where a value goes
// (names in it are the caller's, checked and quoted), the values are bound by the store, so no
// value can change what the statement does.
struct Statement {
    QString sql;
    QVariantList values;
};

// The statement as a log shows it: each "?" outside quotes replaced by its value as a literal
// (a text in single quotes with each quote doubled, a number with a point, NULL), in one pass
// from left to right, so that nothing of an inserted value is read again.
QString shownStatement(const Statement& statement);

}  // namespace marovelion
