/*
 * Waits, process checks, bus queries and client runs for tests that drive other programs. Waiting
 * is polling: waitFor asks its condition and calls settle in between, whose nested event loop
 * keeps the test process's own events served. Process state is read by pid, through a null signal
 * and /proc, so it needs no QProcess. ProcessHarness uses the same checks to end the processes it
 * adopted.
 */
#include "platform/testing/process_harness.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <unistd.h>
#include <csignal>

namespace testing_env {

// The condition is asked once more after the last pause, so one met just as the bound passes still
// counts.
bool waitFor(const std::function<bool()>& pred, int boundMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > boundMs) return false;
        settle(10);
    }
    return true;
}

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Signal 0 only asks whether the pid exists. Zero and negative pids are kept out because kill
// takes them for process groups.
bool processAlive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

bool processRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!processAlive(pid) || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    // The program name stands in parentheses and may hold a ')' itself, so the last one counts: in
    // "7 (a) b) Z 1" the state is the Z two places after it.
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) != "Z";
}

bool busNameOwned(const QString& name) {
    QDBusReply<bool> r = QDBusConnection::sessionBus().interface()->isServiceRegistered(name);
    return r.isValid() && r.value();
}

bool busNameFreed(const QString& name) {
    return waitFor([&name] { return !busNameOwned(name); });
}

qint64 busNameOwnerPid(const QString& name) {
    QDBusReply<uint> r = QDBusConnection::sessionBus().interface()->servicePid(name);
    return r.isValid() ? qint64(r.value()) : 0;
}

bool processEnded(QProcess& process, int boundMs) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(boundMs);
}

QString readTextFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString gdbus(const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(QStringLiteral("gdbus"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

QString gdbusInvoke(const QString& busName, const QString& path, const QString& member, int kind, const QString& args,
                    int* exitCode) {
    return gdbus({QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), busName,
                  QStringLiteral("--object-path"), path, QStringLiteral("--method"),
                  QStringLiteral("de.korvalin.Automation.Invoke"), member, QString::number(kind), args},
                 exitCode);
}

QStringList runPython(const QString& script, const QStringList& args, const QStringList& stdinLines) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
    if (!stdinLines.isEmpty()) p.write((stdinLines.join(u'\n') + u'\n').toUtf8());
    // Without the end of input a script reading stdin to its end would never finish.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

ProcessHarness::~ProcessHarness() {
    for (qint64 pid : pids_)
        if (processAlive(pid)) ::kill(pid_t(pid), SIGKILL);
    // Until they are gone: the next case must not meet their bus names. No events are served
    // here, the case is over.
    QElapsedTimer t;
    // One clock for all: everything was signalled before the first wait, so ten seconds cover the
    // whole list.
    t.start();
    // A killed child stays a zombie until it is reaped, so asking processAlive here could wait out
    // the full time.
    for (qint64 pid : pids_)
        while (processRunning(pid) && t.elapsed() < 10000) ::usleep(10000);
}

void ProcessHarness::adopt(qint64 pid) {
    if (pid > 0 && !pids_.contains(pid)) pids_ << pid;
}

}  // namespace testing_env
