// A session bus of the test process's own.
//
// The servers a case starts or ends (KVFSServ, Marovelion, the CAD simulator, an application
// object registered in the test process) own well-known names on the session bus. CTest runs
// the cases in processes of their own and in parallel, so on one shared bus a case would bind,
// replace or end another case's server. startPrivateSessionBus() starts a dbus-daemon for
// this process, points DBUS_SESSION_BUS_ADDRESS at it before anything connects, and leaves it
// to every program the process starts; the daemon ends with the process (also when the
// process is killed). A test program started by another one (a child case) keeps the bus of
// the process that started it.
#pragma once

namespace testing_env {

// Call once, first in main, before the Qt application object. False when no daemon could be
// started: the process then stays on the bus it inherited (a note goes to stderr).
bool startPrivateSessionBus();

}  // namespace testing_env
