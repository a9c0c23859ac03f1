// Test main: sets up a private environment, then the Qt application object, then GoogleTest,
// which gives every case its own scratch directory, registry and configuration directory.
#include "platform/testing/case_env.h"
#include "platform/testing/hang_report.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#if KV_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char** argv) {
    testing_env::setUpProcessEnvironment();
#if KV_TEST_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // First, so that the hang report looks for the programs by the case's own registry
    // directory, which every program the case starts inherits.
    listeners.Append(new testing_env::CaseEnvironment);
    listeners.Append(new testing_env::HangReport(testing_env::hangReportSeconds(testing_env::kTestTimeLimitSeconds),
                                                 "KORVALIN_REGISTRY_DIR"));
    return RUN_ALL_TESTS();
}
