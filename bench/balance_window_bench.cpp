// Opening the balance window over the result tables of a drawing of many objects.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/balance_window_bench [--objects=10000] [--dir=PATH]
//
// The tables are written first as the project window's write request writes them: the FL_,
// LI_ and ME_ tables made by CREATEOBJEKTDB, opened through FLSERVER, each object sought by its
// identifier in OBJ_ID and appended with its code, description, value and values 1 to 3 (a
// tenth of the objects are lengths, a tenth quantities, the rest areas; 60 codes), and a balance
// schema in the data directory holds every area code in six groups of two levels, so that the
// schema page sums every object up its tree. Cases:
//   BM_OpenBalanceWindow  WDTAFLBIL over the FL_ path, shown, events served (the schema page's
//                         tree with the sums of its groups and every page's list built from its
//                         table), then destroyed.
//   BM_CopyBalance        "&Kopieren..." of the area page: every object and the sums per code.
#include "app/balances/balances.h"

#include "platform/fs/current_dir.h"

#include "platform/fs/path_map.h"
#include "platform/mvserver/my_server.h"
#include "platform/xbase/value.h"

#include "bench/checked_run.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int gObjects = 10000;
QString gDir;  // native
QString gWinDir;

void writeTables() {
    using platform::xbase::Value;
    const int lengths = gObjects / 10;
    const int quantities = gObjects / 10;
    const struct {
        const char* type;
        int count;
    } tables[] = {{"FL", gObjects - lengths - quantities}, {"LI", lengths}, {"ME", quantities}};
    int id = 0;
    for (const auto& t : tables) {
        if (!marovelion::CREATEOBJEKTDB(QStringLiteral("Plan"), QStringLiteral("2"), QString::fromLatin1(t.type),
                                        gWinDir))
            std::abort();
        std::unique_ptr<MyServer> table =
            marovelion::FLSERVER(gWinDir + QString::fromLatin1(t.type) + QStringLiteral("_Plan"));
        if (!table) std::abort();
        for (int i = 0; i < t.count; ++i) {
            const QString objectId = QStringLiteral("%1").arg(++id, 8, 16, QLatin1Char('0')).toUpper();
            table->SetOrder(QStringLiteral("OBJ_ID"));
            if (!table->SeekExact(Value(objectId))) table->Append();
            const int code = (id * 7919) % 60;
            table->FieldPut("CODE_NR", Value(QStringLiteral("%1000").arg(code, 2, 10, QLatin1Char('0'))));
            table->FieldPut("BEZEICHN", Value(QStringLiteral("Nutzung %1").arg(code)));
            table->FieldPut("FLAECHE", Value::number(10.0 + (id % 997) * 1.25, 2));
            table->FieldPut("OBJ_ID", Value(objectId));
            table->FieldPut("WERT1", Value(code % 5));
            table->FieldPut("WERT2", Value(1));
            table->FieldPut("WERT3", Value(0));
            if (!table->SaveRecord()) std::abort();
            table->SetOrder(QStringLiteral("CODE_NR"));
        }
        table->Commit();
        if (table->Count() != static_cast<std::uint32_t>(t.count)) {
            std::fprintf(stderr, "balance_window_bench: %s_Plan holds %u objects, not %d\n", t.type, table->Count(),
                         t.count);
            std::exit(1);
        }
    }
}

// The schema tables as the start-up makes them, then one schema: a root, six groups under it
// with a subgroup each, and the 60 codes under the subgroups.
void writeSchema() {
    using platform::xbase::Value;
    marovelion::RegisterBalances();
    marovelion::CHKFLBILINDEX();
    {
        MyServer schemas(QStringLiteral("FLBIL"));
        schemas.Append();
        schemas.FieldPut("BIL_NR", Value(1));
        schemas.FieldPut("NAME", Value(QStringLiteral("Bilanz")));
        if (!schemas.SaveRecord()) std::abort();
    }
    MyServer elements(QStringLiteral("FLBILDEF"));
    auto element = [&](int art, int level, const QString& name, const QString& code, const QString& parent) {
        elements.Append();
        elements.FieldPut("BIL_NR", Value(1));
        elements.FieldPut("ART", Value(art));
        elements.FieldPut("EBENE", Value(level));
        elements.FieldPut("NAME", Value(name));
        elements.FieldPut("CODE_NR", Value(code));
        elements.FieldPut("PARENTNAME", Value(parent));
        if (!elements.SaveRecord()) std::abort();
    };
    element(0, 1, QStringLiteral("Summe"), {}, QStringLiteral("ROOT"));
    for (int g = 0; g < 6; ++g) {
        element(0, 2, QStringLiteral("Gruppe %1").arg(g), {}, QStringLiteral("SUMME"));
        element(0, 2, QStringLiteral("Teil %1").arg(g), {}, QStringLiteral("GRUPPE %1").arg(g));
        for (int c = 0; c < 10; ++c) {
            const QString code = QStringLiteral("%1000").arg(g * 10 + c, 2, 10, QLatin1Char('0'));
            element(1, 2, code + QStringLiteral(" Nutzung"), code, QStringLiteral("TEIL %1").arg(g));
        }
    }
    elements.Commit();
}

void BM_OpenBalanceWindow(benchmark::State& state) {
    for (auto _ : state) {
        QWidget* w = marovelion::WDTAFLBIL(nullptr, gWinDir + QStringLiteral("FL_Plan.DBF"), true);
        if (!w) std::abort();
        w->show();
        QApplication::processEvents();
        auto* pages = w->findChild<QTabWidget*>();
        const int pageCount = pages ? pages->count() : 0;
        delete w;
        if (pageCount == 0) {
            state.SkipWithError("the balance window has no pages");
            break;
        }
    }
    state.counters["objects"] = gObjects;
}
BENCHMARK(BM_OpenBalanceWindow)->Unit(benchmark::kMillisecond);

void BM_CopyBalance(benchmark::State& state) {
    QWidget* w = marovelion::WDTAFLBIL(nullptr, gWinDir + QStringLiteral("FL_Plan.DBF"), true);
    if (!w) std::abort();
    auto* copy = w->findChild<QPushButton*>(QStringLiteral("PBKOPIEREN"));
    if (!copy) {
        delete w;
        state.SkipWithError("the area page has no copy button");
        return;
    }
    for (auto _ : state) copy->click();  // the confirmation box answers itself offscreen
    delete w;
}
BENCHMARK(BM_CopyBalance)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    QString dir;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--objects=", 10) == 0)
            gObjects = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--dir=", 6) == 0)
            dir = QString::fromLocal8Bit(argv[i] + 6);
        else
            rest.push_back(argv[i]);
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    int qargc = 1;
    QApplication app(qargc, argv);
    QTemporaryDir temporary;
    gDir = dir.isEmpty() ? temporary.path() : dir;
    QDir().mkpath(gDir);
    gWinDir = platform::fs::windowsPath(gDir) + QLatin1Char('\\');
    // The data directory, where the schema tables lie.
    if (!platform::fs::setCurrentDirectory(gWinDir).ok()) std::abort();
    writeSchema();
    writeTables();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    return bench::runCheckedBenchmarks();
}
