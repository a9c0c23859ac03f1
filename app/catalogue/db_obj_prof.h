// dbObjProf: the list of object profiles, OBJPROF.DBF in the current directory (the data
// directory while the program runs).
//
// Fields: NR (N 4, the profile number), PNAME (C 40, the name; read back with its trailing
// blanks), INFO (memo, the description), DATEI (C 12, the base name of the profile's catalogue
// table). Tags: "NR" on STR(NR), the controlling order, and "PNAME" on UPPER(PNAME), rebuilt
// when the index lacks them. The shipped list holds the built-in profile "Standard" with the
// table KVNT0000.
#pragma once

#include "platform/mvserver/my_server.h"

namespace marovelion {

class dbObjProf : public MyServer {
public:
    dbObjProf();
    // A profile list elsewhere (tests, other data directories).
    explicit dbObjProf(const QString& file);

    static platform::xbase::Structure structure();
    static std::vector<platform::xbase::OrderDefinition> orders();
};

// Whether the stored PNAME `storedName` names the profile `name`: both trimmed and upper-cased
// as the engine does, the whole names compared. "Plan" is not "Planung", and no name is blank.
bool sameProfileName(const QString& storedName, const QString& name);

}  // namespace marovelion
