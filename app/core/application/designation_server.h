// The designation server KVFSServ as Marovelion's quit reaches it.
#pragma once

namespace marovelion {

// Asks a running "KVFSServ.Application" to quit; starts none. True when one was asked.
bool QuitRunningDesignationServer();

}  // namespace marovelion
