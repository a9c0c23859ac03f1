// Gives every test case its own scratch directory, registry and configuration directory.
//
// The test main sets the process up once: KORVALIN_REGISTRY_DIR and XDG_CONFIG_HOME below
// processScratchDir(), unless a case of another test process started this one (its
// KORVALIN_TEST_REGISTRY_DIR names the same registry: the case's registry stays), or
// KORVALIN_KEEP_XDG asks to keep XDG_CONFIG_HOME. A KORVALIN_REGISTRY_DIR or
// KORVALIN_MACHINE_REGISTRY_DIR from anywhere else is never used, so that no test writes into
// a registry it did not make. CaseEnvironment then gives each case a new
// directory "case-<n>" below it, which scratchDir() answers, with "registry" and "config" in it
// that the variables the process set point to while the case runs; programs the case starts
// inherit them. The drive map, which may have been read from the last case's configuration
// directory, is read again. When the case ends, the process's own directories are current
// again (a suite's set-up and tear-down run there).
#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace testing_env {

// Sets the process's private registry and configuration directory; call once, first.
void setUpProcessEnvironment();

class CaseEnvironment : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;

private:
    int cases_ = 0;
};

// What scratchDir() answers from now on; empty: processScratchDir().
void setCaseScratchDir(const QString& dir);

}  // namespace testing_env
