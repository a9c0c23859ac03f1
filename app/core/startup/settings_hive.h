// The user's settings hive at start: one that cannot be read (a damaged or unreadable file)
// would make the program start without a word and then keep none of its settings. The check
// moves the file aside under a dated name, so that the program goes on with a fresh hive,
// and tells the user once, in a box without owner (the shell is not yet there). Should the
// file not move, the box says that settings cannot be kept in this session.
#pragma once

namespace marovelion {

void CHKSETTINGSHIVE();

}  // namespace marovelion
