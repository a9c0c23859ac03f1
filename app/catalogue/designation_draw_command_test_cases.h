// The cases every sender of a designation's drawing command is tested against (the catalogue
// window, the designation server's popup and its symbol library): one table, so that the three
// cannot drift apart again. Every code is unique; the point designations (kind 3) are of group
// "04", the symbol library's, and each case's symbol file is "SYM<n>" (n its place, from 1).
#pragma once

#include "app/catalogue/db_obj_verw.h"
#include "platform/base/result.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/value.h"
#include "tools/dbfbuild/table_builder.h"

#include <QString>

namespace marovelion::testing {

struct DrawCommandCase {
    const char* code;
    int kind;  // FLAECHE
    const char* objbef;
    const char* befehl;
    const char* sent;  // nullptr: refused, nothing sent
};

inline constexpr DrawCommandCase kDrawCommandCases[] = {
    {"05110", 1, "0", "", "kv-fläche 05110 "},
    {"01120", 2, "0", "", "kv-markierung 01120 "},
    {"04010", 3, "", "", "kv-punkt 04010 "},
    {"01100", 0, "0", "", "01100 "},
    {"04020", 3, "1", "  C:ZEICHNE ", "(C:ZEICHNE \"04020\") "},  // the own function wins over the kind
    {"04030", 3, "1", "kv_baum", "(kv_baum \"04030\") "},
    // Data that the command line would read as more than a word travel as LISP strings.
    {"01 B", 1, "0", "", "(command \"kv-fläche\" \"01 B\") "},
    {"04\"(princ)", 3, "0", "", "(command \"kv-punkt\" \"04\\\"(princ)\") "},
    {"1;2", 0, "0", "", "(command \"1;2\") "},
    {"!x", 2, "0", "", "(command \"kv-markierung\" \"!x\") "},
    {"04'_erase", 3, "0", "", "(command \"kv-punkt\" \"04'_erase\") "},
    {"ÄÖ-1.2/3", 1, "0", "", "kv-fläche ÄÖ-1.2/3 "},
    {"7\"", 1, "1", "zeichne", "(zeichne \"7\\\"\") "},
    // No quoting keeps a control character harmless; a drawing function that is no LISP
    // symbol is refused.
    {"06\t1", 1, "0", "", nullptr},
    {"05120", 1, "1", "x) (command \"_erase\" \"_all\" \"\"", nullptr},
    {"05130", 1, "1", "", nullptr},
    {"04140", 3, "1", "123", nullptr},
};

// Writes the cases as the rows of a catalogue table KVNT0000 in `directory` (a path of this
// machine), which the table classes open with their tag CODE_NR.
inline platform::Status writeDrawCommandCases(const QString& directory) {
    const platform::Status built =
        dbfbuild::buildFromText(QStringLiteral("TABLE KVNT0000\n"
                                               "FIELD CODE_NR C 10\n"
                                               "FIELD TYPUS C 40\n"
                                               "FIELD FLAECHE N 1\n"
                                               "FIELD SYMB C 20\n"
                                               "FIELD OBJBEF C 1\n"
                                               "FIELD BEFEHL C 32\n"
                                               "TAG CODE_NR UPPER(CODE_NR)\n"
                                               "COLUMNS CODE_NR|TYPUS|FLAECHE|SYMB|OBJBEF|BEFEHL\n"
                                               "ROWS\n"),
                                directory);
    if (!built.ok()) return built;
    dbObjVerw table(platform::fs::windowsPath(directory + QStringLiteral("/KVNT0000.DBF")), false);
    if (!table.Used()) return platform::Status::failure(table.ErrorText());
    int n = 0;
    for (const DrawCommandCase& c : kDrawCommandCases) {
        ++n;
        const bool written = table.Append() && table.FieldPut("CODE_NR", QString::fromUtf8(c.code)) &&
                             table.FieldPut("TYPUS", QStringLiteral("Fall %1").arg(n)) &&
                             table.FieldPut("FLAECHE", platform::xbase::Value::number(c.kind, 0)) &&
                             table.FieldPut("SYMB", QStringLiteral("SYM%1").arg(n)) &&
                             table.FieldPut("OBJBEF", QString::fromUtf8(c.objbef)) &&
                             table.FieldPut("BEFEHL", QString::fromUtf8(c.befehl)) && table.SaveRecord();
        if (!written)
            return platform::Status::failure(QString::fromUtf8(c.code) + QStringLiteral(": ") + table.ErrorText());
    }
    table.Close();
    return platform::Status::success();
}

}  // namespace marovelion::testing
