/*
 * Copies a test's file into a folder named by an environment variable.
 */
#include "platform/testing/fuzz_seed.h"

#include <QDir>
#include <QFile>

namespace testing_env {

bool keepFuzzSeed(const QString& path, const QString& seedName) {
    const QString dir = qEnvironmentVariable("KORVALIN_FUZZ_SEEDS");
    if (dir.isEmpty()) return true;
    const QString seed = dir + u'/' + seedName;
    // QFile::copy does not overwrite an existing file.
    QFile::remove(seed);
    return QDir().mkpath(dir) && QFile::copy(path, seed);
}

}  // namespace testing_env
