// dbCodeUpdate: the code conversion table KV_CODE of the current directory (the data
// directory), mapping each catalogue code CODE_MRV to its code of the older code system
// CODE_14.
//
// Construction: when KV_CODE.DBF is missing the object has no open table (Used() FALSE) and
// nothing is reported. When KV_CODE.CDX is missing, the table is opened exclusively once and
// the tags "CODE_MRV" (UPPER(CODE_MRV)) and "CODE_14" (UPPER(CODE_14)) are built in KV_CODE.CDX;
// then it is opened shared with the order CODE_14. To look up a catalogue code, set the order
// CODE_MRV and seek the trimmed, upper-cased code; OldCode() does that with an exact match.
#pragma once

#include "platform/mvserver/my_server.h"

namespace marovelion {

class dbCodeUpdate : public MyServer {
public:
    dbCodeUpdate();

    // The older code of a catalogue code (trimmed), or an empty text when the table has no
    // row for exactly that code. Leaves the order CODE_MRV set.
    QString OldCode(const QString& code);

private:
    static QString prepareIndex();
};

}  // namespace marovelion
