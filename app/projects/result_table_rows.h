// The rows of a balance result table (FL_, LI_, ME_) as the CAD side has them written: one row
// per drawing object, found by its whole object identifier, and the running numbers in code
// order. The project window's table requests write through these, and so does the demo's
// sample project.
//
// A row is found by exactly its identifier ("2F" never overwrites the row of "2F0A"); an
// identifier that does not fit OBJ_ID is refused before anything is written, since a cut one
// would miss its own row next time and get a second one. The values WERT1 to WERT3 not given
// come from the designation table's row of the code (-1 for a code it lacks, 0 without a
// table). A refused or failed row leaves nothing behind: neither a pending new record nor edits
// the next write would save. The table is left in its order CODE_NR.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <optional>

class MyServer;

namespace marovelion {

struct ResultRow {
    QString code;
    QString description;
    double value = 0;  // FLAECHE, in the field's decimals
    QString objectId;
    std::optional<QString> kind;  // TYPUS, empty when not given
    std::optional<double> count;  // ANZAHL, 0 when not given
    std::optional<double> values[3];
};

// Writes the row of `row.objectId`; `designations` (null: none) is the master designation
// table in its order CODE_NR.
platform::Status writeResultRow(MyServer& table, MyServer* designations, const ResultRow& row);

// Numbers the rows 1, 2, ... in the order CODE_NR (LFD_NUM); `numbered` receives how many were
// numbered, also when a row could not be saved (the failure then says why).
platform::Status numberResultRows(MyServer& table, qint64* numbered);

}  // namespace marovelion
