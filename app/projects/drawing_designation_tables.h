// The table classes of the catalogue world that the project register relies on.
//
// dbZeichn: the drawing register ZEICHN.DBF in the current (data) directory, created when
// missing. Fields P_NR (N 8, the project number), Z_NAME (C 100, the drawing file with its
// extension), D_BEARB (D; the empty date marks a drawing's general note), T_BEARB (C 8, the
// time of the file's last change), ZINFO (memo, the note). Controlling order "ZEICHN" on
// STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB), so scopes can be set on a project and a drawing.
//
// dbFestsetz: the master designation table KVNT.DBF in the current directory; the controlling
// order "CODE_NR" seeks the upper-case designation code. A missing table is created with the
// leading fields of the shipped catalogue and the balance values (CODE_NR, TYPUS, ALT_CODE,
// USERMOD, FLAECHE, WERT1..WERT3); an installation ships the full catalogue, so that layout
// only stands in for a lost file.
#pragma once

#include "platform/mvserver/my_server.h"

namespace marovelion {

class dbZeichn : public MyServer {
public:
    dbZeichn();
    static platform::xbase::Structure structure();
    static platform::xbase::OrderDefinition order();
};

class dbFestsetz : public MyServer {
public:
    dbFestsetz();
    static platform::xbase::Structure structure();
    static platform::xbase::OrderDefinition order();
};

}  // namespace marovelion
