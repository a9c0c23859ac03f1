// libFuzzer target: the store's check that a statement text holds one statement.
//
// The check must never pass a text in which SQLite finds a second statement (the oracle is
// SQLite's own parser on an in-memory database), and must not crash or hang on any text.
#include "topobase/tb_sql_text.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "create table t (fid integer, a text, b text, c text); create table \"a;b\" (c text)", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

// Whether SQLite reads more than one statement from the text.
bool sqliteSeesTwo(const QByteArray& utf8) {
    const char* tail = nullptr;
    sqlite3_stmt* first = nullptr;
    if (sqlite3_prepare_v2(database(), utf8.constData(), int(utf8.size()), &first, &tail) != SQLITE_OK) {
        sqlite3_finalize(first);
        return false;  // not a statement SQLite knows; the database refuses it anyway
    }
    sqlite3_finalize(first);
    if (!tail) return false;
    const int rest = int(utf8.constData() + utf8.size() - tail);
    sqlite3_stmt* second = nullptr;
    const int rc = sqlite3_prepare_v2(database(), tail, rest, &second, nullptr);
    const bool two = second != nullptr || rc != SQLITE_OK;
    sqlite3_finalize(second);
    return two;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const QByteArray utf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(utf8);
    const bool single = kv_tb::isSingleStatement(text);
    if (single && sqliteSeesTwo(text.toUtf8())) std::abort();
    return 0;
}
