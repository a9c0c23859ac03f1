// Test main: sets up a private environment (a session bus of the process's own, see
// private_bus.h), then the Qt application object, then GoogleTest, which gives every case its
// own scratch directory, registry and configuration directory.
#include "platform/testing/case_env.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/hang_report.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#if KV_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <cstring>

int main(int argc, char** argv) {
    // CTest's listing of the cases needs no bus.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing) testing_env::startPrivateSessionBus();
    testing_env::setUpProcessEnvironment();
#if KV_TEST_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // A process a case started runs its entry and none of the cases.
    if (const auto child = testing_env::childEntryOf(argc, argv)) return (*child)();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // First, so that the hang report looks for the programs by the case's own registry
    // directory, which every program the case starts inherits.
    listeners.Append(new testing_env::CaseEnvironment);
    listeners.Append(new testing_env::HangReport(testing_env::hangReportSeconds(testing_env::kTestTimeLimitSeconds),
                                                 "KORVALIN_REGISTRY_DIR"));
    return RUN_ALL_TESTS();
}
