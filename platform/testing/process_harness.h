// What the tests that drive a program from outside share: waiting while events are served,
// the state of a child process, the owner of a bus name, gdbus and python3-dbus clients.
//
// A ProcessHarness kills every process it was told about when it is destroyed, and waits (ten
// seconds at most) until they are gone, so that a failing test leaves no server behind and the
// next case finds their bus names free.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace testing_env {

// Serves events until `pred` holds or a generous bound passes (not a speed check); answers
// whether it held.
bool waitFor(const std::function<bool()>& pred, int boundMs = 30000);
// Lets events be served for a while (for "still running" checks).
void settle(int ms);

// The process exists (a zombie counts); the process exists and is no zombie.
bool processAlive(qint64 pid);
bool processRunning(qint64 pid);

// Whether `process` has ended, waiting up to `boundMs`. Also true when it ended while events
// were served before: QProcess::waitForFinished answers false for a process already reaped.
bool processEnded(QProcess& process, int boundMs = 60000);

// Whether a name is owned on the session bus, and the owner's process id (0: none).
bool busNameOwned(const QString& name);
qint64 busNameOwnerPid(const QString& name);
// Whether the name has no owner, waiting (within waitFor's bound) while it has one: the bus
// frees the name of a program that ended only when it has seen its connection close, which
// may come after the program's end has been reported here.
bool busNameFreed(const QString& name);

// A file's whole text (UTF-8), empty when it does not open.
QString readTextFile(const QString& path);

// gdbus with these arguments: its output and errors, trimmed.
QString gdbus(const QStringList& args, int* exitCode = nullptr);
// One Invoke of the automation interface on `path` of `busName` through gdbus.
QString gdbusInvoke(const QString& busName, const QString& path, const QString& member, int kind, const QString& args,
                    int* exitCode = nullptr);

// Runs a python3 script with arguments and stdin; answers its output lines (the empty line
// after the last one dropped). Fails the current test when the script does not end with 0.
QStringList runPython(const QString& script, const QStringList& args, const QStringList& stdinLines = {});

class ProcessHarness {
public:
    ProcessHarness() = default;
    ProcessHarness(const ProcessHarness&) = delete;
    ProcessHarness& operator=(const ProcessHarness&) = delete;
    ~ProcessHarness();  // kills every process still alive and waits for its end

    void adopt(qint64 pid);
    const QList<qint64>& processes() const { return pids_; }

private:
    QList<qint64> pids_;
};

}  // namespace testing_env
