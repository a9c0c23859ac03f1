// libFuzzer target: the store's check that a statement text holds one statement.
//
// What the check passes goes to SQLite or to PostgreSQL, so both readings are oracles:
// - SQLite's own parser (an in-memory database): after the first statement is prepared, its
//   tail holds nothing but blanks, comments and lone semicolons (empty statements, which run
//   nothing). A text SQLite cannot prepare is refused by the database anyway.
// - PostgreSQL's lexical rules, which differ from SQLite's: a "--" comment also ends at a
//   carriage return, block comments nest, E'..' strings take backslash escapes, and $tag$
//   quotes a text. A text PostgreSQL cannot scan is refused whole (the simple query protocol
//   parses every statement before it runs one), so only a complete second statement counts.
// The check must never pass a text that either reads as two statements, and must not crash or
// hang on any text.
#include "topobase/tb_sql_text.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "create table t (fid integer, a text, b text, c text); create table \"a;b\" (c text)", nullptr,
                     nullptr, nullptr);
        return d;
    }();
    return db;
}

bool sqliteBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Whether the tail SQLite left after its first statement holds a statement of its own:
// anything but blanks, "--" comments (to a line feed), "/* */" comments (an open one runs to
// the end) and semicolons.
bool sqliteTailHoldsMore(const char* tail, const char* end) {
    for (const char* p = tail; p < end;) {
        if (sqliteBlank(*p) || *p == ';') {
            ++p;
        } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n') ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            return true;
        }
    }
    return false;
}

// Whether SQLite reads more than one statement from the text.
bool sqliteSeesTwo(const QByteArray& utf8) {
    const char* tail = nullptr;
    sqlite3_stmt* first = nullptr;
    const int rc = sqlite3_prepare_v2(database(), utf8.constData(), int(utf8.size()), &first, &tail);
    sqlite3_finalize(first);
    if (rc != SQLITE_OK || !tail) return false;  // not a statement SQLite knows; the database refuses it anyway
    return sqliteTailHoldsMore(tail, utf8.constData() + utf8.size());
}

bool pgBlank(char c) { return sqliteBlank(c) || c == '\v'; }

// A byte that continues a PostgreSQL identifier (and so cannot start a quote prefix after it).
bool pgIdentByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u >= 0x80;
}

// The number of statements PostgreSQL runs from the text; 0 when its lexer refuses the text.
int pgStatements(const QByteArray& utf8) {
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    int statements = 0;
    bool tokenInStatement = false;
    const auto token = [&] {
        if (!tokenInStatement) ++statements;
        tokenInStatement = true;
    };
    // A quoted run from `p` (at the opening quote) to its closing quote; `backslash` for E'..'.
    const auto quoted = [&](char quote, bool backslash) {
        for (++p; p < end; ++p) {
            if (backslash && *p == '\\') {
                ++p;
            } else if (*p == quote) {
                if (p + 1 < end && p[1] == quote) {
                    ++p;
                } else {
                    ++p;
                    return true;
                }
            }
        }
        return false;
    };
    while (p < end) {
        const char c = *p;
        const bool afterIdent = p > utf8.constData() && pgIdentByte(p[-1]);
        if (pgBlank(c)) {
            ++p;
        } else if (c == ';') {
            tokenInStatement = false;
            ++p;
        } else if (c == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n' && *p != '\r') ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            int depth = 1;
            for (p += 2; p < end && depth > 0;) {
                if (p + 1 < end && p[0] == '/' && p[1] == '*') {
                    ++depth;
                    p += 2;
                } else if (p + 1 < end && p[0] == '*' && p[1] == '/') {
                    --depth;
                    p += 2;
                } else {
                    ++p;
                }
            }
            if (depth > 0) return 0;
        } else if ((c == 'E' || c == 'e') && !afterIdent && p + 1 < end && p[1] == '\'') {
            token();
            ++p;
            if (!quoted('\'', true)) return 0;
        } else if (c == '\'' || c == '"') {
            token();
            if (!quoted(c, false)) return 0;
        } else if (c == '$' && !afterIdent) {
            // $tag$ .. $tag$; "$1" and a lone "$" are a parameter or an operator character.
            const char* q = p + 1;
            while (q < end && pgIdentByte(*q) && *q != '$' && !(q == p + 1 && *q >= '0' && *q <= '9')) ++q;
            token();
            if (q < end && *q == '$') {
                const QByteArray delimiter(p, q - p + 1);
                const qsizetype close = utf8.indexOf(delimiter, q + 1 - utf8.constData());
                if (close < 0) return 0;
                p = utf8.constData() + close + delimiter.size();
            } else {
                p = q;
            }
        } else {
            token();
            ++p;
        }
    }
    return statements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    if (!marovelion::isSingleStatement(text)) return 0;
    // Both databases take a statement text as a C string: it ends at its first NUL.
    QByteArray utf8 = text.toUtf8();
    if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0) utf8.truncate(nul);
    if (sqliteSeesTwo(utf8)) std::abort();
    if (pgStatements(utf8) > 1) std::abort();
    return 0;
}
