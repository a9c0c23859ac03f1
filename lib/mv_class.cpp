// The library's sources are added beside this file as they are built.
namespace mv_class { int libraryVersion() { return 25; } }
