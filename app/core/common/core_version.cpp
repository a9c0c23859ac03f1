namespace marovelion { int coreVersion() { return 25; } }
