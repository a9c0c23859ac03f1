// The look-up tables that translate designation codes of other code systems into the
// catalogue's designation codes (field CODE_NR).
//
// Each class opens its own table file by bare name in the current directory (the data
// directory) when it is constructed, with the foreign code as controlling order (the tag is
// built when the index lacks it). A table that cannot be opened gives an object with Used()
// false, on which every seek fails.
//
//   dbNutzZuOrd  NUTZZUORD.DBF  ARCINFO C 12   ArcInfo land-use codes; CODE_NR, BEZEICH
//   dbStadtbau   STADTBAU.DBF   STADTBAU C 12  Stadtbau codes; CODE_NR, BEZEICH
//   dbVDKS       VDKS.DBF       VDKS C 12      VDKS codes; CODE_NR, DESCRIPT, SPECIFY, EBENE
//
// The sources of the shipped tables are data/tables/NUTZZUORD.tbl, STADTBAU.tbl and VDKS.tbl.
#pragma once

#include "platform/mvserver/my_server.h"

namespace marovelion {

class dbNutzZuOrd : public MyServer {
public:
    static constexpr char kFile[] = "NUTZZUORD.DBF";
    static constexpr char kKeyField[] = "ARCINFO";
    dbNutzZuOrd();
};

class dbStadtbau : public MyServer {
public:
    static constexpr char kFile[] = "STADTBAU.DBF";
    static constexpr char kKeyField[] = "STADTBAU";
    dbStadtbau();
};

class dbVDKS : public MyServer {
public:
    static constexpr char kFile[] = "VDKS.DBF";
    static constexpr char kKeyField[] = "VDKS";
    dbVDKS();
};

}  // namespace marovelion
