namespace mv_kvextras { int libraryVersion() { return 25; } }
