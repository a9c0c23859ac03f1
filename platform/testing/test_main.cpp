// Test main: sets up a private environment, then the Qt application object, then GoogleTest.
#include "platform/testing/hang_report.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#if KV_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char** argv) {
    const QString scratch = testing_env::scratchDir();
    if (!qEnvironmentVariableIsSet("KORVALIN_REGISTRY_DIR")) {
        QDir().mkpath(scratch + "/registry");
        qputenv("KORVALIN_REGISTRY_DIR", QFile::encodeName(scratch + "/registry"));
    }
    if (!qEnvironmentVariableIsSet("KORVALIN_KEEP_XDG")) {
        QDir().mkpath(scratch + "/config");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch + "/config"));
    }
#if KV_TEST_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // Every program a test starts inherits the private registry directory.
    const QByteArray marker = "KORVALIN_REGISTRY_DIR=" + qgetenv("KORVALIN_REGISTRY_DIR");
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new testing_env::HangReport(testing_env::hangReportSeconds(testing_env::kTestTimeLimitSeconds), marker));
    return RUN_ALL_TESTS();
}
