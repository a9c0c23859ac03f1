// The export's ways to the CAD program and to the designation server.
//
// AutoCAD: the program's attached instance when it can still answer, else the running
// instance of the ProgID the settings name, else a new one. The designation server
// "KVFSServ.Application": the running instance, else a new one. Tests put a source of their
// own in place (a double over platform/com); an empty source restores the default.
#pragma once

#include "platform/base/result.h"
#include "platform/com/automation_client.h"

#include <functional>

namespace marovelion {

using ServerSource = std::function<platform::Result<platform::com::AutomationClient>()>;

platform::Result<platform::com::AutomationClient> attachAcad();
platform::Result<platform::com::AutomationClient> attachDesignationServer();
void setDesignationServerSource(ServerSource source);

}  // namespace marovelion
