// Round trips of the designation server's code look-ups from a second process.
//
//   dbus-run-session -- build-bench/bin/kvfs_lookup_bench
//
// Lays out a work directory with the shipped profile list, the profile table KVNT0000 and
// KV_CODE, starts KVFSServ from the build tree there for automation and calls it through the
// client API: a bare property get (NAME), SEEK of a code, SEEK followed by one FIELDGET (the
// look-up of a Topobase export), and the conversion CODEMRVTO14. Items per second = round
// trips per second; compare them with com_roundtrip_bench's bare calls.
#include "platform/com/automation_client.h"
#include "platform/com/server_lookup.h"

#include "bench/checked_run.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using platform::Result;
using namespace platform::com;

namespace {

// Bound in main once the server answers and released there after the run. The cases share it, so
// they all talk to the same server process.
AutomationClient gServer;
// Codes the shipped catalogue holds: every seek finds its designation, as an export's does.
const QStringList kCodes = {QStringLiteral("01100"), QStringLiteral("03100"), QStringLiteral("04000"),
                            QStringLiteral("01300"), QStringLiteral("05000")};

// The baseline for the other cases: a property read needs no table, so what they take beyond it is
// the cost of the look-up itself.
void BM_BarePropertyGet(benchmark::State& state) {
    for (auto _ : state) {
        Result<Variant> r = gServer.get(QStringLiteral("NAME"));
        if (!r) state.SkipWithError(qPrintable(r.message()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePropertyGet)->UseRealTime();

void BM_Seek(benchmark::State& state) {
    qsizetype i = 0;
    for (auto _ : state) {
        // The post-increment walks the list in a circle: the first five passes ask for 01100 to
        // 05000, the sixth for 01100 again.
        Result<Variant> r = gServer.call(QStringLiteral("SEEK"), kCodes[i++ % kCodes.size()]);
        if (!r)
            state.SkipWithError(qPrintable(r.message()));
        else if (r.value().text() != QLatin1String("1"))
            state.SkipWithError("a shipped code was not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Seek)->UseRealTime();

// FIELDGET is given no code, only a field name, so it depends on the SEEK just before it. The two
// calls must stay in this order with nothing between them.
void BM_SeekAndFieldGet(benchmark::State& state) {
    qsizetype i = 0;
    for (auto _ : state) {
        Result<Variant> s = gServer.call(QStringLiteral("SEEK"), kCodes[i++ % kCodes.size()]);
        Result<Variant> f = gServer.call(QStringLiteral("FIELDGET"), QStringLiteral("MODE"));
        // The failure test comes first because value() may be read only from a result that
        // succeeded.
        if (!s || !f)
            state.SkipWithError("look-up failed");
        else if (s.value().text() != QLatin1String("1") || f.value().text().trimmed().isEmpty())
            state.SkipWithError("a shipped code was not found");
    }
    // Each pass makes two round trips, so 1000 passes count as 2000 items and the rate stays
    // comparable with the cases of one call.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SeekAndFieldGet)->UseRealTime();

// Checks only that the call succeeds; the converted code itself is not compared with anything.
void BM_CodeMrvTo14(benchmark::State& state) {
    qsizetype i = 0;
    for (auto _ : state) {
        Result<Variant> r = gServer.call(QStringLiteral("CODEMRVTO14"), kCodes[i++ % kCodes.size()]);
        if (!r) state.SkipWithError(qPrintable(r.message()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CodeMrvTo14)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must exist before applicationDirPath() is asked for and before the session bus is used.
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString tables = bin + QStringLiteral("/../data/tables/");
    // Tries all nine pairs of name and extension. The result of a copy is not checked here; the
    // SEEK after start-up is what shows whether the designation table is usable.
    for (const char* base : {"OBJPROF", "KVNT0000", "KV_CODE"})
        for (const char* ext : {".DBF", ".CDX", ".FPT"})
            QFile::copy(tables + QLatin1String(base) + QLatin1String(ext),
                        work.filePath(QLatin1String(base) + QLatin1String(ext)));
    QFile ini(work.filePath(QStringLiteral("korvalin.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write("[System]\r\nACADVersion=15\r\nProfil=Standard\r\nDBLogging=0\r\n");
    // Closing flushes the settings to disk before the server process is started.
    ini.close();
    const QString program = work.filePath(QStringLiteral("KVFSServ"));
    if (!QFile::copy(bin + QStringLiteral("/KVFSServ"), program)) {
        std::fprintf(stderr, "KVFSServ not found beside the benchmark\n");
        return 1;
    }
    const QString busName = busNameForProgId(QStringLiteral("KVFSServ.Application")).value();
    // Has to be asked before the start: the wait below only looks for the name, so it would take a
    // foreign server for this one, and the run would measure it and end it with QUIT.
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value()) {
        std::fprintf(stderr, "another KVFSServ runs on this bus\n");
        return 1;
    }
    // Declared after the work directory and so destroyed before it: on an early return the process
    // is killed before its files are removed.
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program runs as a copy in the work directory, so the loader is pointed back to the
    // build's directory for shared libraries.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), bin);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVALIN_REGISTRY_DIR"), work.filePath(QStringLiteral("registry")));
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(program, {QStringLiteral("/Automation")});
    QElapsedTimer t;
    t.start();
    // The name on the bus is the sign that the server is up. It is polled every 10 ms, for 30
    // seconds at the longest.
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value()) {
        if (t.elapsed() > 30000 || server.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "the server did not come up\n");
            return 1;
        }
        QThread::msleep(10);
    }
    Result<AutomationClient> c = bindRunning(QStringLiteral("KVFSServ.Application"));
    if (!c) return 1;
    gServer = c.value();
    // A registered name says nothing about the tables, so one known code is sought before anything
    // is measured.
    if (gServer.call(QStringLiteral("SEEK"), QStringLiteral("01100")).value().text() != QLatin1String("1")) {
        std::fprintf(stderr, "the server has no designation table\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    const int rc = bench::runCheckedBenchmarks();
    (void)gServer.call(QStringLiteral("QUIT"));
    // The global would otherwise live on past the QCoreApplication, so its reference is given up
    // here, after QUIT and before the wait for the process.
    gServer.release();
    server.waitForFinished(10000);
    return rc;
}
