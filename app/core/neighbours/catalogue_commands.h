// The shell commands of the object catalogue (catalogue window, object profiles,
// designation table, catalogue password), until the catalogue subsystems supply them.
#pragma once

// Enters EXTRASOBJEKTVERWALTUNG, OBJEKTPROFILE, EXTRASFESTSETZUNGEN and OBJVERWSECURITY
// into the shell's commands.
void RegisterCatalogueCommands();
