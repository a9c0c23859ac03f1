// The start-up steps that belong to subsystems, entered by each subsystem's registration before
// the first start. The start-up itself (app/core/application/startup.h) stands above the shell
// and runs them in its fixed order; the rooms below the shell reach only this registry.
#pragma once

#include <functional>

namespace marovelion {

// A step nobody entered does nothing (the project table check then answers TRUE).
struct SubsystemStartupSteps {
    std::function<void()> chkDbFestsetz;       // the designation table
    std::function<void()> chkUpdateObjektDbs;  // a pending update of the object databases
    std::function<bool()> chkProjektDb;        // the project table
    std::function<void()> chkFlBilIndex;       // the balance tables
};
SubsystemStartupSteps& registeredStartupSteps();

}  // namespace marovelion
