// The projects subsystem as the program's entry enters it into the shell and the start-up.
#pragma once

namespace marovelion {

// The project register: the project explorer, the load and delete dialogs, the new-project
// command DATEIPROJEKTNEU, and the start-up's checks of the project and designation tables.
void RegisterProjects();
// The project window WDTAPM, as the shell opens a project.
void RegisterProjectWindow();

}  // namespace marovelion
