/*
 * Maps names to functions in one table that static initialisers fill before main, and passes a
 * name from parent to child in a single argument. runChild starts this same executable with the
 * argument childArguments builds; in the child, childEntryOf recognises it by kOption and looks
 * the name up.
 */
#include "platform/testing/child_entry.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace testing_env {

namespace {

constexpr char kOption[] = "--kv-test-child=";

// A local static is made on first use, so registrations from other source files work whatever
// order their static initialisers run in.
std::map<std::string, ChildEntry>& entries() {
    static std::map<std::string, ChildEntry> map;
    return map;
}

}  // namespace

bool registerChildEntry(const char* name, ChildEntry entry) {
    if (!entries().emplace(name, entry).second) {
        std::fprintf(stderr, "test main: two child entries are named %s\n", name);
        std::exit(1);
    }
    return true;
}

QStringList childArguments(const char* name) { return {QString::fromLatin1(kOption) + QString::fromLatin1(name)}; }

ChildRun runChild(const char* name, std::initializer_list<std::pair<QString, QString>> environment) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : environment) env.insert(key, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), childArguments(name));
    ChildRun run;
    run.finished = child.waitForFinished(120000);
    // The second wait lets the killed child end, so that the status and output read below are
    // final.
    if (!run.finished) child.kill(), child.waitForFinished();
    run.how = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = child.readAll();
    return run;
}

std::optional<ChildEntry> childEntryOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // sizeof counts the closing zero, hence the minus 1: the prefix has 16 characters and the
        // name starts at index 16.
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) != 0) continue;
        const char* name = argv[i] + sizeof kOption - 1;
        const auto found = entries().find(name);
        if (found == entries().end()) {
            std::fprintf(stderr, "test main: this program has no child entry %s\n", name);
            std::exit(1);
        }
        return found->second;
    }
    return std::nullopt;
}

}  // namespace testing_env
