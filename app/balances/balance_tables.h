// The tables of the balances.
//
// Result tables. A drawing's balance results lie in up to three tables in the project's
// attribute-data directory: directory text + "FL_" (areas), "LI_" (lengths) or "ME_"
// (quantities) + the drawing name + ".DBF", each with a compound index of the same name
// holding the tags CODE_NR (UPPER(CODE_NR), the order every reader walks) and OBJ_ID
// (UPPER(OBJ_ID), the writer's lookup). resultTableStructure() is their layout.
//
// Schema tables. FLBIL (one row per balance schema: BIL_NR, NAME; tag "FlBilN" on the upper-
// cased name) and FLBILDEF (one row per element of a schema). Every key of FLBILDEF begins
// with the schema number as three characters, right-aligned, so that a seek of that prefix
// finds the schema's first element in any order: "EBENE" (+ level), "NAME" (+ upper-cased
// name), "CODE" (+ code padded to 10 + parent name), "PARENTNAME" (+ parent name). Both lie
// in the current directory (the data directory while the program runs) and are created with
// their index when missing.
#pragma once

#include "app/balances/result_tables.h"
#include "platform/base/result.h"
#include "platform/mvserver/my_server.h"

#include <QString>

namespace marovelion {

// --- Result tables ------------------------------------------------------------------------

enum class BalanceKind { Areas, Lengths, Quantities };

// "FL_", "LI_", "ME_".
QString resultTablePrefix(BalanceKind kind);

// The eleven fields; FLAECHE ("Flaeche") is numeric 10 + decimals wide.
platform::xbase::Structure resultTableStructure(int decimals);

// The decimals of FLAECHE from the text the creator is given: a whole number from 0 on, blanks
// around it allowed, an empty text giving 0. Any other text ("zwei", "-3", "2,5", "2x") is
// refused with its reason: a table made with other places than the sender asked for would
// round every value it is sent.
platform::Result<int> resultTableDecimals(const QString& decimalsText);

// The type text as the creator uses it (upper-cased, blanks removed); refused unless it is
// FL, LI or ME.
platform::Result<QString> resultTableType(const QString& type);

// The drawing name as the creator uses it (leading and trailing blanks removed); refused when
// empty or when it would leave the directory or is no file name (separators, drive colon,
// wildcards, control characters, "." and "..").
platform::Result<QString> resultTableName(const QString& name);

// The path of the LI_ or ME_ table beside an FL_ table: the "FL_" at the start of the file
// name part is replaced; the directory stays as it is.
QString siblingResultTable(const QString& flTablePath, BalanceKind kind);

// Opens a result table shared for reading (the balance window's tables): a tag CODE_NR or
// OBJ_ID that its index lacks comes with the open (an index that a creation cut off before its
// end took away with the old table's rows left), one it has is kept as it is. Not open (Used()
// false, ErrorText() says why) when the table cannot be opened.
std::unique_ptr<MyServer> openResultTableToRead(const QString& file);

// openResultTable and createResultTable, published, are in result_tables.h.

// --- Schema tables ------------------------------------------------------------------------

class dbFlBil : public MyServer {
public:
    dbFlBil();
    explicit dbFlBil(const QString& file);
    static platform::xbase::Structure structure();
    static std::vector<platform::xbase::OrderDefinition> orders();
};

class dbFlBilDef : public MyServer {
public:
    dbFlBilDef();
    explicit dbFlBilDef(const QString& file);
    // Opened exclusively when `shared` is false (for a step that rewrites the table's files).
    dbFlBilDef(const QString& file, bool shared);
    static platform::xbase::Structure structure();
    static std::vector<platform::xbase::OrderDefinition> orders();
};

// Opens the two schema tables through their classes and closes them again, so that both
// tables and their indexes exist before any window uses them (the start-up's check).
void checkSchemaTables();

// The schema number as the keys of FLBILDEF begin with it: three characters, right-aligned.
QString schemaKey(int schemaNumber);

}  // namespace marovelion
