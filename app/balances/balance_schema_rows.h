// The rows of a balance schema as the definition editor writes them: the editor writes through
// these, and so does the demo's sample project, which lays out a whole schema.
//
// A schema is a row of FLBIL (BIL_NR, NAME) under a number of the counter key "BIL_NR"; its
// elements are rows of FLBILDEF: the root (ART 0, EBENE 1, PARENTNAME "ROOT"), groups (ART 0)
// and areas (ART 1, the designation's code in CODE_NR), every element but the root with EBENE 2
// and the parent's name in upper case in PARENTNAME. Every row is saved and committed at once.
// A value that does not fit its field is refused with the German reason and no row is left
// behind. An area's NAME is its code, blank, the designation's name, never stored cut: one longer
// than the field is stored as the code alone, and the editor, the view, the prints and the
// workbook name the area whole from the catalogue or its result row, found by CODE_NR.
// The root's or a group's name of blanks only is refused.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <vector>

class dbAutoInc;
class MyServer;

namespace marovelion {

// The next number of the counter key "BIL_NR" of `counter` (the application's counter object).
// Refused without a counter and for a number the three characters of the element keys cannot
// hold: 0 would be no schema (it could never be deleted), from 1000 on every key reads "***".
platform::Result<int> newSchemaNumber(dbAutoInc* counter);

// Appends the row of schema `number` named `name` (as typed) to FLBIL (`schemas`). A schema is
// found by its name, compared as the order FlBilN files it (trailing blanks aside, in upper
// case): a name another schema holds is refused (kind Refused, a German text for a box), checked
// again under the table's lock with the append, so that two workstations make one row.
platform::Status appendSchemaRow(MyServer& schemas, int number, const QString& name);
// Whether a schema of FLBIL (`schemas`) holds `name`, compared so; moves the pointer.
bool schemaNameHeld(MyServer& schemas, const QString& name);
// The text of the refusal of a name a schema holds.
QString schemaNameTakenText(const QString& name);

// Removes the deleted rows of FLBILDEF of the current directory for good. The table is opened
// exclusively for it, which is granted only while no other work area (of this process or
// another workstation) holds it: the caller closes its own first. Not granted, the deleted rows
// stay, blanked and hidden, and the answer is false; a pack that fails says why.
platform::Result<bool> packSchemaElements();

struct SchemaElement {
    int art = 0;         // 0 the root or a group, 1 an area
    QString name;        // a group's name as typed; an area's code, blank, the designation's name
    int level = 2;       // EBENE: 1 the root, 2 every other element
    QString code;        // an area's code; empty for the root and the groups
    QString parentCode;  // the value the parent's item has in the editor's tree: "0", "GRUP" or empty
    QString parentName;  // "ROOT" for the root, else the parent's name in upper case
};

// Appends `element` to FLBILDEF (`elements`) as an element of schema `schema`.
platform::Status appendSchemaElement(MyServer& elements, int schema, const SchemaElement& element);

// A whole schema: a root, groups below it, the areas of each group as code and designation name.
struct SchemaArea {
    QString code;
    QString designation;
};
struct SchemaGroup {
    QString name;
    std::vector<SchemaArea> areas;
};
struct BalanceSchema {
    QString name;
    QString root;
    std::vector<SchemaGroup> groups;
};

// Writes `schema` into FLBIL and FLBILDEF of the current directory (made when missing) under a
// new number of `counter`, as the editor writes it in one sitting: the root, each group under
// it, each group's areas under it. The elements come first and the schema's row last, so a
// failure leaves no schema, at most elements of a number no schema has. A schema of that name
// (compared in upper case) is kept as it stands: nothing is written and its number is answered.
// The root's and the groups' names must differ in upper case, as elements are joined by name.
platform::Result<int> writeBalanceSchema(const BalanceSchema& schema, dbAutoInc* counter);

}  // namespace marovelion
