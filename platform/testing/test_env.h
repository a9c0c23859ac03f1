// What every test process gets from the test main.
#pragma once

#include <QString>

namespace testing_env {

// A directory private to this test process, removed when it ends. KORVALIN_REGISTRY_DIR and
// XDG_CONFIG_HOME point below it unless the caller's environment set them.
QString scratchDir();

// The source tree and the build tree (for fixtures under data/ and the built programs).
QString sourceDir();
QString binaryDir();
// The directory holding the built programs and libraries.
QString programDir();

}  // namespace testing_env
