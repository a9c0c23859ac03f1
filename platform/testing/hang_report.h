// A report of what a test and the programs it started were doing when it hangs.
//
// A test that waits for another process waits without a bound in places (an automation call
// has no time-out), and CTest then only says "Timeout". HangReport watches each test case:
// when one is still running `seconds` after it started, it prints the stacks of every thread
// of this process and of each process started from it (found by the case's private
// registry directory in their environment, which detached servers inherit too) to stderr,
// once, and lets the test go on. gdb gives the stacks; without it the kernel's wait channels
// are printed instead.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_env {

class HangReport : public ::testing::EmptyTestEventListener {
public:
    // `markerName`: an environment variable whose value when a case starts this process and
    // everything the case starts carry.
    HangReport(int seconds, QByteArray markerName);
    ~HangReport() override;

    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;

private:
    void stopWatch();
    void report(const QByteArray& testName, const QByteArray& marker);

    const int seconds_;
    const QByteArray markerName_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool running_ = false;
    std::thread watch_;
};

// CTest's limit for each case of this test program; the build defines it.
extern const int kTestTimeLimitSeconds;

// The seconds before a report: some time before `limitSeconds`, 0 for no report.
int hangReportSeconds(int limitSeconds);

}  // namespace testing_env
