namespace kv_tb { int libraryVersion() { return 25; } }
