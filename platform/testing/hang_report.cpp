/*
 * Gives each test case a watch thread that sleeps on a condition variable until the case ends or
 * its time is up. OnTestStart starts the thread; stopWatch clears running_ under mutex_, wakes the
 * thread and joins it. When the time runs out, the thread finds the marked processes through
 * /proc, describes each one with gdb or from the kernel's task files, and writes the whole text to
 * stderr.
 */
#include "platform/testing/hang_report.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>
#include <chrono>
#include <cstdio>

namespace testing_env {

namespace {

QByteArray readProcFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Processes whose environment holds `marker`, this one first.
QList<qint64> markedProcesses(const QByteArray& marker) {
    // Added without a look at its environ file, which shows the environment the process was
    // started with, not later changes by setenv.
    QList<qint64> pids{::getpid()};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == ::getpid()) continue;
        // Entries are separated by zero bytes and compared whole, so a longer value that merely
        // begins like the marker does not match. An environ that cannot be read matches nothing.
        const QList<QByteArray> env = readProcFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0');
        if (env.contains(marker)) pids << pid;
    }
    return pids;
}

QByteArray run(const QByteArray& command) {
    QByteArray out;
    if (FILE* p = ::popen(command.constData(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = ::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, qsizetype(n));
        ::pclose(p);
    }
    return out;
}

QByteArray describe(qint64 pid, const QString& gdb) {
    QByteArray text = "=== process " + QByteArray::number(pid) + ": " +
                      readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' ').trimmed() + "\n";
    if (!gdb.isEmpty()) {
        const QByteArray out =
            run(QFile::encodeName(gdb) + " -p " + QByteArray::number(pid) +
                " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 40' 2>&1 < /dev/null");
        for (const QByteArray& line : out.split('\n'))
            if (!line.startsWith("[New LWP")) text += line + '\n';
        return text;
    }
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        text += "  thread " + tid.toLatin1() + ": " +
                readProcFile(tasks + '/' + tid + QStringLiteral("/comm")).trimmed() + " waits in " +
                readProcFile(tasks + '/' + tid + QStringLiteral("/wchan")) + "\n";
    return text;
}

}  // namespace

int hangReportSeconds(int limitSeconds) {
    if (limitSeconds <= 0) return 0;
    // A limit of 120 gives 95 and one of 40 gives 30; taking 25 off a short limit would leave
    // little or nothing.
    return limitSeconds > 60 ? limitSeconds - 25 : limitSeconds * 3 / 4;
}

HangReport::HangReport(int seconds, QByteArray markerName) : seconds_(seconds), markerName_(std::move(markerName)) {}

HangReport::~HangReport() { stopWatch(); }

void HangReport::OnTestStart(const ::testing::TestInfo& info) {
    stopWatch();
    if (seconds_ <= 0) return;
    const QByteArray name = QByteArray(info.test_suite_name()) + '.' + info.name();
    // Read now: the variable follows the case, and the watch must not read the environment
    // while the main thread may change it.
    const QByteArray marker = markerName_ + '=' + qgetenv(markerName_.constData());
    std::lock_guard lock(mutex_);
    // Must be true before the thread gets mutex_, or the predicate would find the false left by
    // stopWatch and end the watch at once.
    running_ = true;
    watch_ = std::thread([this, name, marker] {
        std::unique_lock lock(mutex_);
        // True means the case ended in time; the predicate also covers a case that ended before
        // the wait began.
        if (ended_.wait_for(lock, std::chrono::seconds(seconds_), [this] { return !running_; })) return;
        // Released so that stopWatch can take mutex_ during a report; its join then waits until
        // the report is written.
        lock.unlock();
        report(name, marker);
    });
}

void HangReport::OnTestEnd(const ::testing::TestInfo&) { stopWatch(); }

void HangReport::stopWatch() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    ended_.notify_all();
    // Not joinable before the first case or after an earlier join, so repeated calls pass through.
    if (watch_.joinable()) watch_.join();
}

void HangReport::report(const QByteArray& testName, const QByteArray& marker) {
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    QByteArray text = "\n*** " + testName + " still runs after " + QByteArray::number(seconds_) +
                      " s; the stacks of it and of the programs it started:\n";
    for (qint64 pid : markedProcesses(marker)) text += describe(pid, gdb);
    text += "*** end of the report\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

}  // namespace testing_env
