// The class library's release (25, as the add-on's library names carry it); no caller asks for it yet.
namespace mv_class {
int libraryVersion() { return 25; }
}  // namespace mv_class
