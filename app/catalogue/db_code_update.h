// dbCodeUpdate: the code conversion table KV_CODE, mapping each catalogue code CODE_MRV to its
// code of the older code system CODE_14. Marovelion opens it in the data directory (the current
// directory), the designation server in its work directory.
//
// Construction: when KV_CODE.DBF is missing the object has no open table (Used() FALSE) and
// nothing is reported. The table is opened shared with its tags "CODE_MRV" (UPPER(CODE_MRV))
// and "CODE_14" (UPPER(CODE_14)), which are built in KV_CODE.CDX when the index lacks them;
// then the order is CODE_14. To look up a catalogue code, set the order CODE_MRV and seek the
// trimmed, upper-cased code; OldCode() does that with an exact match.
//
// A log, when given, is told what the opening did, in the lines of the designation server's
// request log ("<dir>KV_CODE.CDX vorhanden!" or "Erstelle <dir>KV_CODE.CDX" with one line a
// tag, "KV_CODE.CDX - CODE_MRV ok" or "... fehlgeschlagen", then "<dir>KV_CODE geöffnet,
// aktiver Index: " and the key of the order the table opened with).
#pragma once

#include "platform/mvserver/my_server.h"
#include "platform/xbase/table.h"

#include <functional>
#include <vector>

namespace marovelion {

class dbCodeUpdate : public MyServer {
public:
    using Log = std::function<void(const QString& line)>;

    // `directory`: where KV_CODE lies, ending in its separator; empty: the current directory.
    // `shownDirectory`: how the log lines name it (empty: as `directory`).
    explicit dbCodeUpdate(const QString& directory = QString(), const Log& log = {},
                          const QString& shownDirectory = QString());

    // The older code of a catalogue code (trimmed), or an empty text when the table has no
    // row for exactly that code. Leaves the order CODE_MRV set.
    QString OldCode(const QString& code);

    // The key expression of the active order ("" when none).
    QString ActiveKeyExpression() const;

    // The tags the table relies on, CODE_MRV first.
    static std::vector<platform::xbase::OrderDefinition> orders();

private:
    struct Opening;
    explicit dbCodeUpdate(const Opening& opening);
};

}  // namespace marovelion
