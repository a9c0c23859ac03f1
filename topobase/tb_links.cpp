/*
 * Gets an automation object for the CAD program and for the designation server, looking for one
 * already running before it starts another.
 */
#include "topobase/tb_links.h"

#include "app/core/cad/acad_link.h"
#include "platform/com/server_lookup.h"

namespace marovelion {

using platform::Result;
using platform::com::AutomationClient;

namespace {

ServerSource& designationSource() {
    static ServerSource source;
    return source;
}

Result<AutomationClient> runningOrNew(const QString& progId) {
    // A failed bind is not reported; if createInstance() fails too, its failure is what the caller
    // gets.
    auto running = platform::com::bindRunning(progId);
    if (running) return running;
    return platform::com::createInstance(progId);
}

}  // namespace

Result<AutomationClient> attachAcad() {
    marovelion::AcadLink& link = marovelion::acadLink();
    if (link.acadReachable()) return link.OACAD;
    return runningOrNew(link.progId());
}

Result<AutomationClient> attachDesignationServer() {
    // An empty std::function tests false, which is how the default route comes back.
    if (designationSource()) return designationSource()();
    return runningOrNew(QStringLiteral("KVFSServ.Application"));
}

void setDesignationServerSource(ServerSource source) { designationSource() = std::move(source); }

}  // namespace marovelion
