// A new project's record in the register, as the new-project wizard's "&Fertig" writes it: a
// number of the counter key "P_NR", the name, the six directories, the computer that made it,
// the description and the times of its making; the directories are made before the record is
// committed (one that cannot be made is no reason to stop, the record keeps its path).
//
// Nothing half-written: a value the record does not take (a path longer than its field) drops
// the row begun before any directory is made, and a failed commit takes the row away again
// where it can. The caller has checked the name (checkProjectNameForRegister) and the paths
// (checkDirectoryPath); the table is left unlocked and open.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <utility>
#include <vector>

class MyServer;

namespace marovelion {

class PM_DB;

// The register's file lock, waited for half a minute: every one who adds a project (the wizard,
// the import) or renames one (the information page) takes it from the name's check to the commit. A failure
// (HeldElsewhere, with the text for the user) when another held it so long.
platform::Status lockProjectRegister(MyServer& table);

struct NewProject {
    QString name;
    // {field, full path} for Z_PFAD, T_PFAD, S_PFAD, R_PFAD, K_PFAD and M_PFAD, in the order the
    // record takes them.
    std::vector<std::pair<QString, QString>> directories;
    QString description;
};

// Answers the project's number, or the German reason why it was not written. The register's
// file lock is held from the name's check to the commit: a name another workstation took since
// the caller's check is refused with the register check's text, and `nameTaken` then set.
platform::Result<qint64> addProject(PM_DB& table, const NewProject& project, bool* nameTaken = nullptr);

}  // namespace marovelion
