// What the store checks of the statement texts it is handed.
#pragma once

#include <QString>

namespace kv_tb {

// Whether a text holds one statement: no ";" outside quoted texts and names and comments
// (a trailing one aside), and none of the quoting forms that change where a text ends
// (PostgreSQL's E'..', U&'..' and dollar quoting). Conservative: a text it passes holds one
// statement for SQLite and for PostgreSQL alike.
bool isSingleStatement(const QString& statement);

}  // namespace kv_tb
