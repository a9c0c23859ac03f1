// What a test that drives KVFSServ from outside can do to its windows (built into the test
// variant only, see main.cpp).
//
// AddKvfsTestProbe enters two members into the application object:
//   KVTESTUSERLIB (action): acts on the open symbol library: "dblclick <cell>", "click <cell>",
//     "distance <text>", "ok", "cancel", "open" (nothing done); TRUE when a library was open and
//     the action known.
//   KVTESTPOPUP (action): acts on the popup: "dblclick <code>", "state" (answers
//     "<visible 0/1> <x> <y> <width> <height>").
#pragma once

namespace marovelion {

class KVFSSERV;

void AddKvfsTestProbe(KVFSSERV& application);

}  // namespace marovelion
