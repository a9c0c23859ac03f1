/*
 * Holds the process's one set of steps, built at first use.
 */
#include "app/core/startup/startup_steps.h"

namespace marovelion {

SubsystemStartupSteps& registeredStartupSteps() {
    static SubsystemStartupSteps steps;
    return steps;
}

}  // namespace marovelion
