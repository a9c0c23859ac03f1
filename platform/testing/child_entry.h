// Entry points of the processes a test program's cases start: the program run again, told by
// its arguments which entry to run instead of the cases.
//
// An entry is no test case: it is neither listed (CTest would run it as a case that checks
// nothing and reports a pass or a skip in every run) nor counted. The test main runs it after
// it has set the process up (bus, registry and configuration directory, the application
// object), outside any case, so scratchDir() is the process's own directory, and the process
// ends with the number the entry returns; a child tells its parent what failed on its
// standard error, where the parent reads it.
//
//   KV_TEST_CHILD_ENTRY(HoldTable) { ...; return 0; }
//   process.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("HoldTable"));
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

namespace testing_env {

using ChildEntry = int (*)();

// Enters `entry` under `name` (once: a second entry of one name ends the program at its
// start). Use KV_TEST_CHILD_ENTRY.
bool registerChildEntry(const char* name, ChildEntry entry);

// The arguments that run this program as the child `name`.
QStringList childArguments(const char* name);

// How a child ended and what it wrote (standard output and error together, in their order).
struct ChildRun {
    bool finished = false;                            // ended within the bound (two minutes)
    QProcess::ExitStatus how = QProcess::NormalExit;  // CrashExit: killed, at a kill point say
    int exitCode = -1;
    QByteArray output;
};

// Runs this program as the child `name`, with `environment` added to the parent's, and waits for
// it to end.
ChildRun runChild(const char* name, std::initializer_list<std::pair<QString, QString>> environment);

// The child the arguments name, if they name one; called by the test main before GoogleTest
// reads them. A name no entry has ends the program with a message.
std::optional<ChildEntry> childEntryOf(int argc, char** argv);

}  // namespace testing_env

#define KV_TEST_CHILD_ENTRY(name)                                           \
    static int kvTestChildEntry_##name();                                   \
    [[maybe_unused]] static const bool kvTestChildEntered_##name =          \
        ::testing_env::registerChildEntry(#name, &kvTestChildEntry_##name); \
    static int kvTestChildEntry_##name()
