namespace marovelion {
int coreVersion() { return 25; }
}  // namespace marovelion
