// What the creation of a feature class came to.
//
// The Topobase control answers it as a number, which scripts of the CAD side read as well:
// 1 created, 0 there already, 2 refused (a bad name, an unknown topic or table type), 3 the
// database failed. Only the control's automation object and its wrapper Topobasex1 speak the
// number; the store and the export look at the outcome.
#pragma once

#include <QtGlobal>

namespace marovelion {

enum class [[nodiscard]] ClassCreation{ExistsAlready, Created, Refused, DatabaseFailed};

inline bool creationFailed(ClassCreation c) {
    return c == ClassCreation::Refused || c == ClassCreation::DatabaseFailed;
}

inline qint64 controlCode(ClassCreation c) {
    switch (c) {
    case ClassCreation::ExistsAlready: return 0;
    case ClassCreation::Created: return 1;
    case ClassCreation::Refused: return 2;
    case ClassCreation::DatabaseFailed: return 3;
    }
    return 3;
}

// A control that could not be embedded answers 0, as for a class that is there already; a
// number the control does not give counts as the database's failure.
inline ClassCreation classCreationOfCode(qint64 code) {
    switch (code) {
    case 0: return ClassCreation::ExistsAlready;
    case 1: return ClassCreation::Created;
    case 2: return ClassCreation::Refused;
    default: return ClassCreation::DatabaseFailed;
    }
}

}  // namespace marovelion
