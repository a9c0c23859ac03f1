// Seeds of the fuzz targets from what the tests had the program write.
//
// Run a test with KORVALIN_FUZZ_SEEDS set to a target's seed folder, and the files it keeps
// replace the seeds of those names there:
//     KORVALIN_FUZZ_SEEDS=$PWD/platform/zip/fuzz/table_archive_corpus ctest --test-dir build -R '<tests>'
// Without it, keeping a seed does nothing.
#pragma once

#include <QString>

namespace testing_env {

// Copies the file `path` into $KORVALIN_FUZZ_SEEDS as `seedName` (replacing one of that name);
// true without doing anything when the variable is unset. False when the copy fails.
bool keepFuzzSeed(const QString& path, const QString& seedName);

}  // namespace testing_env
