// Round trips of automation calls between two processes over the session bus.
//
//   dbus-run-session -- build/bin/com_roundtrip_bench
//
// The benchmark starts itself a second time as the server ("--serve <ProgID>") and calls it
// through the client API: a trivial method, a property get, an echo of a small array, and
// FIELDPUT/FIELDGET on the table object an automation client gets from OPENDB (a table with a
// text, a date and a logical field, opened shared as the application serves it).
// Items per second = round trips per second.
//
// Beside them, the bare Qt D-Bus call (a string, an integer and a variant list in, a variant
// out, answered at once by a virtual object) through the bus daemon and over a direct
// peer-to-peer connection, so that every run prints how close our calls come to the bare one;
// and the two in turn, batch by batch, for a ratio that the load of a shared machine does not
// tilt.
#include "app/core/application/automation_tables.h"
#include "platform/com/local_server.h"
#include "platform/com/server_lookup.h"

#include "bench/checked_run.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using platform::Result;
using namespace platform::com;

namespace {

QString gProgId;

// Round trips a second per case, for the ratios printed at the end.
std::map<std::string, double> gRates;

void noteRate(const char* name, benchmark::State& state, const QElapsedTimer& clock) {
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (seconds > 0 && state.iterations() > 0) gRates[name] = double(state.iterations()) / seconds;
}

// The bare call: answered inside Qt's delivery, no automation layer.
class BareObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Bare")) return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(message.arguments().value(1)))));
        return true;
    }
};

int serve(const QString& progId) {
    LocalServer server;
    AutomationObject root;
    BareObject bare;
    QDBusConnection::sessionBus().registerVirtualObject(QStringLiteral("/bare"), &bare);
    QDBusServer bareServer(QStringLiteral("unix:tmpdir=/tmp"));
    QObject::connect(&bareServer, &QDBusServer::newConnection, [&bare](const QDBusConnection& peer) {
        QDBusConnection(peer).registerVirtualObject(QStringLiteral("/bare"), &bare);
    });
    root.addProperty("BareAddress",
                     [&bareServer](CallContext&) -> Result<Variant> { return Variant(bareServer.address()); });
    root.addMethod(
        "CREATEDB",
        [](CallContext& c) -> Result<Variant> {
            return Variant(marovelion::CREATEDB(c.arg(0).text(), c.arg(1).text()));
        },
        2, 2);
    root.addMethod(
        "OPENDB",
        [&root](CallContext& c) -> Result<Variant> {
            return Variant(static_cast<AutomationObject*>(new marovelion::MYCOMDBSERVER(c.arg(0).text(), &root)));
        },
        1, 1);
    qint64 counter = 0;
    root.addMethod(
        "Ping", [](CallContext&) -> Result<Variant> { return Variant(); }, 0, 0);
    root.addProperty("Counter", [&counter](CallContext&) -> Result<Variant> { return Variant(++counter); });
    root.addMethod(
        "Echo", [](CallContext& c) -> Result<Variant> { return c.arg(0); }, 1, 1);
    root.addMethod(
        "Quit",
        [](CallContext&) -> Result<Variant> {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return Variant(true);
        },
        0, 0);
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

QDBusMessage bareCall(const QString& service) {
    QDBusMessage msg = QDBusMessage::createMethodCall(service, QStringLiteral("/bare"),
                                                      QStringLiteral("de.korvalin.Bench"), QStringLiteral("Bare"));
    msg << QStringLiteral("Ping") << 1 << QVariant::fromValue(QVariantList{QVariant(QStringLiteral("x"))});
    return msg;
}

void runBare(benchmark::State& state, const QDBusConnection& connection, const QString& service, const char* name) {
    const QDBusMessage msg = bareCall(service);
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const QDBusMessage r = connection.call(msg, QDBus::Block);
        if (r.type() != QDBusMessage::ReplyMessage) {
            state.SkipWithError(qPrintable(r.errorMessage()));
            break;
        }
    }
    noteRate(name, state, clock);
    state.SetItemsProcessed(state.iterations());
}

void BM_BareCallBus(benchmark::State& state) {
    runBare(state, QDBusConnection::sessionBus(), server().service(), "bare bus");
}
BENCHMARK(BM_BareCallBus)->UseRealTime();

const QDBusConnection& barePeer() {
    static const QDBusConnection peer = [] {
        const QString address = server().get("BareAddress").value().text();
        return QDBusConnection::connectToPeer(address, QStringLiteral("bench-bare-peer"));
    }();
    return peer;
}

void BM_BareCallPeer(benchmark::State& state) {
    const QDBusConnection& peer = barePeer();
    if (!peer.isConnected()) {
        state.SkipWithError("no direct connection to the bare server");
        return;
    }
    runBare(state, peer, QString(), "bare peer");
}
BENCHMARK(BM_BareCallPeer)->UseRealTime();

void BM_TrivialCall(benchmark::State& state) {
    AutomationClient& app = server();
    if (!app.isDirect()) state.SetLabel("through the bus daemon");
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        Result<Variant> r = app.call("Ping");
        if (!r) state.SkipWithError(qPrintable(r.message()));
    }
    noteRate("trivial", state, clock);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrivialCall)->UseRealTime();

// The bare peer-to-peer call and our trivial call in turn, 50 of each per iteration, each
// timed on its own: on a shared machine the load then falls on both alike, and their ratio
// is not the luck of which case ran while another build was busy.
void BM_TrivialAgainstBarePeer(benchmark::State& state) {
    const QDBusConnection& peer = barePeer();
    AutomationClient& app = server();
    if (!peer.isConnected()) {
        state.SkipWithError("no direct connection to the bare server");
        return;
    }
    if (!app.isDirect()) state.SetLabel("through the bus daemon");
    constexpr int kBatch = 50;
    const QDBusMessage msg = bareCall(QString());
    qint64 bareNs = 0, trivialNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        for (int i = 0; i < kBatch; ++i) {
            const QDBusMessage r = peer.call(msg, QDBus::Block);
            if (r.type() != QDBusMessage::ReplyMessage) {
                state.SkipWithError(qPrintable(r.errorMessage()));
                return;
            }
        }
        bareNs += clock.nsecsElapsed();
        clock.start();
        for (int i = 0; i < kBatch; ++i) {
            Result<Variant> r = app.call("Ping");
            if (!r) {
                state.SkipWithError(qPrintable(r.message()));
                return;
            }
        }
        trivialNs += clock.nsecsElapsed();
    }
    const double calls = double(state.iterations()) * kBatch;
    if (bareNs > 0 && trivialNs > 0) {
        gRates["alternating bare peer"] = calls / (bareNs / 1e9);
        gRates["alternating trivial"] = calls / (trivialNs / 1e9);
        state.counters["bare_per_s"] = gRates["alternating bare peer"];
        state.counters["trivial_per_s"] = gRates["alternating trivial"];
        state.counters["share_pct"] = 100.0 * double(bareNs) / double(trivialNs);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kBatch);
}
BENCHMARK(BM_TrivialAgainstBarePeer)->UseRealTime();

void BM_PropertyGet(benchmark::State& state) {
    AutomationClient& app = server();
    for (auto _ : state) {
        Result<Variant> r = app.get("counter");
        if (!r) {
            state.SkipWithError(qPrintable(r.message()));
            break;
        }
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
        if (!r) {
            state.SkipWithError(qPrintable(r.message()));
            break;
        }
        if (r.value().array().size() != list.size()) {
            state.SkipWithError("the echo holds another count of elements");
            break;
        }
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
    Result<AutomationClient> handle =
        opened ? AutomationClient::fromVariant(opened.value()) : Result<AutomationClient>(*opened.failure());
    if (!handle) {
        state.SkipWithError(qPrintable(handle.message()));
        return;
    }
    AutomationClient table = handle.value();
    (void)table.call("APPEND");
    (void)table.call("RLOCK");
    QElapsedTimer clock;
    clock.start();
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
    if (clock.nsecsElapsed() > 0 && state.iterations() > 0)
        gRates["records"] = double(state.iterations()) / (clock.nsecsElapsed() / 1e9);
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
    const int rc = bench::runCheckedBenchmarks();
    auto rate = [](const char* name) { return gRates.count(name) ? gRates[name] : 0.0; };
    std::printf(
        "\nround trips a second: bare call through the bus daemon %.0f, bare call peer-to-peer %.0f, "
        "trivial automation call %.0f (%s)\n",
        rate("bare bus"), rate("bare peer"), rate("trivial"),
        server().isDirect() ? "direct connection" : "through the bus daemon");
    if (rate("bare peer") > 0)
        std::printf("trivial automation call / bare peer-to-peer call: %.0f %%; bare peer-to-peer / bare bus: %.2f\n",
                    100.0 * rate("trivial") / rate("bare peer"),
                    rate("bare bus") > 0 ? rate("bare peer") / rate("bare bus") : 0.0);
    if (rate("alternating bare peer") > 0 && rate("alternating trivial") > 0)
        std::printf("in turn, 50 calls each: bare peer-to-peer %.0f, trivial automation call %.0f a second: %.0f %%\n",
                    rate("alternating bare peer"), rate("alternating trivial"),
                    100.0 * rate("alternating trivial") / rate("alternating bare peer"));
    if (rate("records") > 0)
        std::printf("records put and read back a second (FIELDPUT/FIELDGET): %.0f\n", rate("records"));
    (void)server().call("Quit");
    server().release();
    child.waitForFinished(10000);
    return rc;
}
