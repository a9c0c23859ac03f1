// Whether a name may become a project's name in the register: the check the new-project wizard
// makes before it takes a name and the information page before it saves a renaming.
//
// Refused, each with its German text: an empty name; a name longer than the field P_NAME; a name
// another project of the register holds already (compared as the order PROJEKTE compares, by
// the engine's Upper, trailing blanks ignored, leading ones kept); a name the CAD side would read
// as another project's (the shell's project key: umlauts transliterated, blanks as "_", upper
// case, so "Neubaugebiet_Nord" beside "Neubaugebiet Nord"); a name that cannot be a directory
// name (checkProjectName). The project `ownNumber` (its P_NR) may keep its own name
// in another case; 0 for a new project. The register is read through a handle of its own, so
// no caller's record pointer moves.
#pragma once

#include "platform/base/result.h"

#include <QString>

class MyServer;

namespace marovelion {

platform::Status checkProjectNameForRegister(const QString& name, qint64 ownNumber = 0);

// Only the register part of that check, through the caller's handle (whose record pointer moves):
// for the one who adds the project, under the register's lock, so that a project of the name
// another workstation made meanwhile is found. The same text as above.
platform::Status checkProjectNameFreeIn(MyServer& table, const QString& name, qint64 ownNumber = 0);

// Only the CAD side's part of it, through the caller's handle (whose record pointer moves): for
// an adder that asks about a name held as the order PROJEKTE compares itself (the import), under
// the register's lock. The same text as above.
platform::Status checkProjectKeyFreeIn(MyServer& table, const QString& name, qint64 ownNumber = 0);

}  // namespace marovelion
