// The text source of a shipped table, and its parser.
//
// A source is UTF-8 text, one directive a line; '#' starts a comment line, blank lines are
// ignored:
//
//   TABLE KVNT                      file name of the table (DBF, FPT and CDX beside it)
//   DICTIONARY 1                    optional: the table's number in the data dictionary
//   FIELD CODE_NR C 10              name, type letter, length and decimals (decimals optional)
//   TAG CODE_NR UPPER(CODE_NR)      tag name and key expression (the rest of the line), in the
//                                   table's own compound index
//   DEFAULT L_N_FAR "  7"           a field's default: rows that do not list the field take
//                                   it, and the data dictionary records it
//   COLUMNS CODE_NR|TYPUS|FLAECHE   the fields the rows give, in order
//   ROWS                            every further line is one row: cells separated by '|'
//   LIKE KVNT                       fields, tags, defaults and rows are those of the source of
//                                   that table in the same build (a shipped copy)
//   ROWS DICTIONARY                 the rows are generated from the other sources' dictionary
//                                   entries (for DATABASE, STRUCTURE and INDEX)
//
// Cells and DEFAULT values are trimmed unless enclosed in double quotes; inside them "\|",
// "\\", "\n" and "\t" stand for a bar, a backslash, a line break and a tab. Cell texts are
// checked against the field: a number must fit the width with the field's decimals, a date
// is YYYYMMDD or dd.mm.yyyy, a logical T, F, Y, N, .T. or .F., a text must fit in
// Windows-1252 and in the width. A source that breaks any of these rules is refused with
// "<file>:<line>: <what is wrong>".
#pragma once

#include "platform/base/result.h"
#include "platform/xbase/dbf_structure.h"
#include "platform/xbase/value.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace dbfbuild {

struct TagSource {
    QString name;
    QString key;
    int line = 0;
};

struct RowSource {
    int line = 0;
    std::vector<platform::xbase::Value> values;  // one per column, converted to the field's type
};

struct TableSource {
    QString file;  // the source's path, for messages
    QString name;  // TABLE
    std::optional<int> dictionaryNumber;
    platform::xbase::Structure fields;
    std::vector<TagSource> tags;
    std::map<QString, QString> defaults;  // upper-case field name -> default text
    std::vector<QString> columns;         // upper-case field names
    bool rowsFromDictionary = false;
    QString like;  // LIKE: the table whose source this one copies
    std::vector<RowSource> rows;
};

// Parses `text` as the source read from `file` (used only in messages).
platform::Result<TableSource> parseTableSource(const QString& text, const QString& file);

// Reads and parses a source file.
platform::Result<TableSource> readTableSource(const QString& path);

// Converts a cell text to a value of the field's type; a failure text without position.
platform::Result<platform::xbase::Value> cellValue(const platform::xbase::FieldDef& field, const QString& text);

}  // namespace dbfbuild
