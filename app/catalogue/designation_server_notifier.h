// The catalogue's messages to the designation server KVFSServ, which shows the catalogue's
// designations: "REFRESHLIST" (its REFRESHOBJLIST, after a change of the tree) and
// "RECORDCHANGE" (its NOTIFY 10, after a saved record). The running instance is told, else a
// new one only when one is registered; no server means no message and no waiting.
#pragma once

#include <QString>

namespace marovelion {

void notifyDesignationServer(const QString& serverProgId, const QString& request);

}  // namespace marovelion
