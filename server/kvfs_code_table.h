// DBCODEUPDATE: the server's own view of the code conversion table KV_CODE in its work
// directory (CODE_MRV, the catalogue's code, against CODE_14, the release-14 code).
//
// Construction takes the owner (the application object) for its work directory and request
// log. KV_CODE.DBF missing: no table (Used() FALSE), nothing logged. KV_CODE.CDX missing: the
// table is opened exclusively once and the tags CODE_MRV (UPPER(CODE_MRV)) and CODE_14
// (UPPER(CODE_14)) are built, each outcome logged; then the table is opened shared with the
// order CODE_14. The table is only read.
#pragma once

#include "platform/mvserver/my_server.h"

namespace marovelion {

class KVFSSERV;

class DBCODEUPDATE : public MyServer {
public:
    explicit DBCODEUPDATE(KVFSSERV& owner);

    // The key expression of the active order ("" when none).
    QString activeKeyExpression() const;

private:
    static QString prepare(KVFSSERV& owner);
};

}  // namespace marovelion
