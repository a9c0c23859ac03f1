#include "platform/testing/case_env.h"

#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace testing_env {

namespace {

// Which of the two variables this process chose itself (and so may move from case to case).
bool ownsRegistryDir = false;
bool ownsConfigDir = false;

// Carries the registry directory a test process chose beside KORVALIN_REGISTRY_DIR, so that a
// test program one of its cases starts stays in the case's registry. A KORVALIN_REGISTRY_DIR
// without it came from elsewhere (a shell that ran the demo) and is a registry no test made.
constexpr char kRegistryMark[] = "KORVALIN_TEST_REGISTRY_DIR";

void makeDirectory(const QString& dir) {
    if (QDir().mkpath(dir)) return;
    std::fprintf(stderr, "test main: cannot make the directory %s\n", qPrintable(dir));
    std::exit(1);
}

// Points the variables this process chose at directories below `dir`.
void pointAt(const QString& dir) {
    if (ownsRegistryDir) {
        makeDirectory(dir + QStringLiteral("/registry"));
        qputenv("KORVALIN_REGISTRY_DIR", QFile::encodeName(dir + QStringLiteral("/registry")));
        qputenv(kRegistryMark, QFile::encodeName(dir + QStringLiteral("/registry")));
    }
    if (ownsConfigDir) {
        makeDirectory(dir + QStringLiteral("/config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
        // The map may hold drives of the settings file of the directory used before. (The
        // registry needs nothing: it reads a hive again when its file's path changed.)
        platform::fs::reloadDriveMap();
    }
}

}  // namespace

void setUpProcessEnvironment() {
    const QByteArray inherited = qgetenv("KORVALIN_REGISTRY_DIR");
    ownsRegistryDir = inherited.isEmpty() || qgetenv(kRegistryMark) != inherited;
    // The machine's hive of a registry from elsewhere is no test's either; a case that needs
    // one names its own.
    if (ownsRegistryDir) qunsetenv("KORVALIN_MACHINE_REGISTRY_DIR");
    ownsConfigDir = !qEnvironmentVariableIsSet("KORVALIN_KEEP_XDG");
    pointAt(processScratchDir());
}

void CaseEnvironment::OnTestStart(const ::testing::TestInfo&) {
    const QString dir = processScratchDir() + QStringLiteral("/case-%1").arg(++cases_);
    makeDirectory(dir);
    setCaseScratchDir(dir);
    pointAt(dir);
}

void CaseEnvironment::OnTestEnd(const ::testing::TestInfo&) {
    setCaseScratchDir({});
    pointAt(processScratchDir());
}

}  // namespace testing_env
