// Enters the commands and window classes that other subsystems supply to the shell, as far
// as they are built here. Called once, before the first shell is built; later calls do
// nothing.
#pragma once

void RegisterNeighbourServices();
