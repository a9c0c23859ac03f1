// Round trips of automation calls between two processes over the session bus.
//
//   dbus-run-session -- build/bin/com_roundtrip_bench
//
// The benchmark starts itself a second time as the server ("--serve <ProgID>") and calls it
// through the client API: a trivial method, a property get, an echo of a small array, and
// FIELDPUT/FIELDGET on the table object an automation client gets from OPENDB (a table with a
// text, a date and a logical field, opened shared as the application serves it).
// Items per second = round trips per second.
#include "app/core/application/automation_tables.h"
#include "platform/com/local_server.h"
#include "platform/com/server_lookup.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>

using platform::Result;
using namespace platform::com;

namespace {

QString gProgId;

int serve(const QString& progId) {
    LocalServer server;
    AutomationObject root;
    root.addMethod("CREATEDB", [](CallContext& c) -> Result<Variant> {
        return Variant(marovelion::CREATEDB(c.arg(0).text(), c.arg(1).text()));
    }, 2, 2);
    root.addMethod("OPENDB", [&root](CallContext& c) -> Result<Variant> {
        return Variant(static_cast<AutomationObject*>(new marovelion::MYCOMDBSERVER(c.arg(0).text(), &root)));
    }, 1, 1);
    qint64 counter = 0;
    root.addMethod("Ping", [](CallContext&) -> Result<Variant> { return Variant(); }, 0, 0);
    root.addProperty("Counter", [&counter](CallContext&) -> Result<Variant> { return Variant(++counter); });
    root.addMethod("Echo", [](CallContext& c) -> Result<Variant> { return c.arg(0); }, 1, 1);
    root.addMethod("Quit", [](CallContext&) -> Result<Variant> {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return Variant(true);
    }, 0, 0);
    if (platform::Status s = server.registerClass(progId, &root); !s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.message()));
        return 1;
    }
    return QCoreApplication::exec();
}

AutomationClient& server() {
    static AutomationClient client = [] {
        Result<AutomationClient> c = bindRunning(gProgId);
        if (!c) std::fprintf(stderr, "%s\n", qPrintable(c.message()));
        return c.ok() ? c.value() : AutomationClient();
    }();
    return client;
}

void BM_TrivialCall(benchmark::State& state) {
    AutomationClient& app = server();
    for (auto _ : state) {
        Result<Variant> r = app.call("Ping");
        if (!r) state.SkipWithError(qPrintable(r.message()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrivialCall)->UseRealTime();

void BM_PropertyGet(benchmark::State& state) {
    AutomationClient& app = server();
    for (auto _ : state) {
        Result<Variant> r = app.get("counter");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PropertyGet)->UseRealTime();

void BM_EchoArray(benchmark::State& state) {
    AutomationClient& app = server();
    VariantList list;
    for (int i = 0; i < 10; ++i) list << Variant(QStringLiteral("Feld %1").arg(i)) << Variant(QDate(2026, 12, i + 1));
    const Variant arg(list);
    for (auto _ : state) {
        Result<Variant> r = app.call("Echo", arg);
        if (!r) state.SkipWithError(qPrintable(r.message()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoArray)->UseRealTime();

// One FIELDPUT and one FIELDGET per field and iteration, as a client fills a record: a text,
// a date in its text form and a logical as "1"/"0".
void BM_FieldPutGet(benchmark::State& state) {
    AutomationClient& app = server();
    const QString file = QDir::temp().filePath(QStringLiteral("kvbench%1.dbf").arg(QCoreApplication::applicationPid()));
    Result<Variant> made = app.call("CREATEDB", file, QStringLiteral("NAME-C-20-0;DATUM-D-8-0;AKTIV-L-1-0"));
    if (!made || made.value().integer() != 1) {
        state.SkipWithError("CREATEDB failed");
        return;
    }
    Result<Variant> opened = app.call("OPENDB", file);
    Result<AutomationClient> handle = opened ? AutomationClient::fromVariant(opened.value())
                                             : Result<AutomationClient>(opened.status());
    if (!handle) {
        state.SkipWithError(qPrintable(handle.message()));
        return;
    }
    AutomationClient table = handle.value();
    (void)table.call("APPEND");
    (void)table.call("RLOCK");
    for (auto _ : state) {
        (void)table.call("FIELDPUT", QStringLiteral("NAME"), QStringLiteral("Bebauungsplan 12"));
        (void)table.call("FIELDPUT", QStringLiteral("DATUM"), QStringLiteral("15.12.2026"));
        (void)table.call("FIELDPUT", QStringLiteral("AKTIV"), QStringLiteral("1"));
        Result<Variant> a = table.call("FIELDGET", QStringLiteral("NAME"));
        Result<Variant> b = table.call("FIELDGET", QStringLiteral("DATUM"));
        Result<Variant> c = table.call("FIELDGET", QStringLiteral("AKTIV"));
        if (!a || !b || !c || b.value().text() != QLatin1String("15.12.2026")) {
            state.SkipWithError("FIELDGET answered something else");
            break;
        }
    }
    (void)table.call("CLOSE");
    table.release();
    for (const char* ext : {".dbf", ".fpt", ".cdx"}) QFile::remove(file.chopped(4) + QLatin1String(ext));
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_FieldPutGet)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--serve") == 0) return serve(QString::fromLocal8Bit(argv[2]));

    gProgId = QStringLiteral("KvBench%1.Roundtrip").arg(QCoreApplication::applicationPid());
    const QString name = busNameForProgId(gProgId).value();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), gProgId});
    QElapsedTimer t;
    t.start();
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) {
        if (t.elapsed() > 30000 || child.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "the server process did not come up\n");
            return 1;
        }
        QThread::msleep(10);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (void)server().call("Quit");
    server().release();
    child.waitForFinished(10000);
    return 0;
}
