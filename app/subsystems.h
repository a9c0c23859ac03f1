// The composition root of Marovelion: enters every subsystem's commands, window classes,
// project window, start-up steps and component registrations into the registries of the core. The program's entry
// calls it once, before the application object starts; tests of the whole program call it
// too. Calling it again enters the same again.
#pragma once

namespace marovelion {

void registerSubsystems();

}  // namespace marovelion
