#include "topobase/kv_tb.h"

namespace kv_tb { int libraryVersion() { return 25; } }
