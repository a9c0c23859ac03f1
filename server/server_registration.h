// The registration of KVFSServ as the local automation server "KVFSServ.Application" in
// HKEY_CLASSES_ROOT: sixteen keys (ProgIDs with CLSID and CurVer, the CLSID key with
// LocalServer, LocalServer32, ProgID, Programmable, the automation component category and
// VersionIndependentProgID, the APPID key and the APPID entry of the program file), written
// and removed as lib/automation_server_registration.h says.
#pragma once

#include "lib/automation_server_registration.h"

#include <QString>

namespace marovelion {

inline constexpr char kKvfsProgIdVersioned[] = "KVFSServ.Application.2";
// CLSID_KVFSSERV in registry form.
inline constexpr char CLSID_KVFSSERV[] = "{8E4C2A51-7B3D-4F6E-A19C-5D2B7E0F4C83}";

// What KVFSServ registers, for the program at `programPath` (Windows form).
AutomationServerEntries kvfsEntries(const QString& programPath);

}  // namespace marovelion
