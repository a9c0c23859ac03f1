// MNUPROJEKTEXPLORER: the project explorer's context menu, from the resource "mnuProjektExplorer".
// Captions come from the language library by text number, the German caption as default; the
// items carry the command names the explorer runs (PROJEKTOEFFNEN, EXPORTALLPROJECTS, ...) or
// its owner's (DATEIPROJEKTNEU).
#pragma once

#include "platform/gui/menu.h"

namespace marovelion {

class MNUPROJEKTEXPLORER : public platform::gui::Menu {
public:
    MNUPROJEKTEXPLORER();
};

}  // namespace marovelion
