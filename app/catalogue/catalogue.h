// The object catalogue as the program's entry enters it into the shell and the start-up.
#pragma once

namespace marovelion {

// The shell commands EXTRASOBJEKTVERWALTUNG, OBJEKTPROFILE, EXTRASFESTSETZUNGEN and
// OBJVERWSECURITY, and the start-up's update of the object databases.
void RegisterCatalogue();

}  // namespace marovelion
