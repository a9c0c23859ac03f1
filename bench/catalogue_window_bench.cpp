// Opening the catalogue window on a catalogue of 10,000 designations (and on one of the
// shipped size), and the window's one-second poll with its eleven pages.
#include "app/catalogue/catalogue.h"
#include "app/catalogue/db_obj_verw.h"

#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/xbase/table.h"

#include "bench/checked_run.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstring>

using namespace marovelion;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

// A data directory holding the profile list with "Standard" and its table of `count` codes:
// groups of ten sub-headings of ten designations each, as the shipped catalogue is built.
QString makeCatalogue(const QString& base, int count) {
    // The directory is named after the count, so two cases with the same count share it (both 300s
    // use DBK300) and the later one replaces the tables. An empty return means that a table could
    // not be created or opened.
    const QString dir = base + QStringLiteral("/DBK%1").arg(count);
    QDir().mkpath(dir);
    const platform::xbase::Structure profileFields = {
        {"NR", 'N', 4, 0}, {"PNAME", 'C', 40, 0}, {"INFO", 'M', 10, 0}, {"DATEI", 'C', 12, 0}};
    if (!Table::create(dir + QStringLiteral("/OBJPROF.DBF"), profileFields, Table::CreateMode::Replace).ok()) return {};
    {
        // The inner block ends the life of this table object before the code table is made.
        auto profiles = Table::open(dir + QStringLiteral("/OBJPROF.DBF"), {false, false, {}});
        if (!profiles.ok()) return {};
        (void)(*profiles)->append();
        (void)(*profiles)->fieldPut(QStringLiteral("NR"), Value(0));
        (void)(*profiles)->fieldPut(QStringLiteral("PNAME"), Value(QStringLiteral("Standard")));
        (void)(*profiles)->fieldPut(QStringLiteral("DATEI"), Value(QStringLiteral("KVNT0000")));
        (void)(*profiles)->commit();
    }
    // The file's base name has to match the DATEI value stored in the profile row above.
    if (!Table::create(dir + QStringLiteral("/KVNT0000.DBF"), dbObjVerw::RecordStructure(), Table::CreateMode::Replace)
             .ok())
        return {};
    auto table = Table::open(dir + QStringLiteral("/KVNT0000.DBF"), {false, false, {}});
    if (!table.ok()) return {};
    int written = 0;
    // The group number has no upper limit of its own; the row count ends all three loops, even in
    // the middle of a sub-heading. A full group holds 100 rows, so 300 rows end in group 3 and
    // 10,000 in group 100.
    for (int group = 1; written < count; ++group) {
        for (int sub = 0; sub <= 9 && written < count; ++sub) {
            for (int item = 0; item <= 9 && written < count; ++item) {
                // The group takes two places up to 99, the item always two.
                const QString two = QString::number(item).rightJustified(2, QLatin1Char('0'));
                const QString groupText =
                    group <= 99 ? QString::number(group).rightJustified(2, QLatin1Char('0')) : QString::number(group);
                // The first row gets "01000", the eleventh "01100" and the 101st "02000". From
                // group 100 on a code has six characters, so row 10,000 gets "100909".
                const QString code = QStringLiteral("%1%2%3").arg(groupText, QString::number(sub), two);
                (void)(*table)->append();
                (void)(*table)->fieldPut(QStringLiteral("CODE_NR"), Value(code));
                (void)(*table)->fieldPut(QStringLiteral("TYPUS"), Value(QStringLiteral("Festsetzung ") + code));
                (void)(*table)->fieldPut(QStringLiteral("FLAECHE"), Value(1 + written % 3));
                (void)(*table)->fieldPut(QStringLiteral("MODE"), Value(QStringLiteral("HA_FL")));
                ++written;
            }
        }
    }
    (void)(*table)->commit();
    return dir;
}

// Changes state of the whole process, so it has to run before a case creates its shell.
void useDataDir(const QString& dir) {
    const QString windows = platform::fs::windowsPath(dir);
    SetWorkDir(windows);
    gcStartDrive.clear();
    gcStartDir = windows;
    (void)platform::fs::setCurrentDirectory(windows);
    // The constructor is given no path, so this has to stand after the directory settings above.
    dbObjVerw first;  // builds the index once, outside the timing
}

// The list comes in order of creation, so its last entry is the window opened most recently. Null
// when no subwindow is open.
QWidget* openedWindow(MYSHELLWINDOW& shell) {
    const auto subs = shell.MdiArea()->subWindowList();
    return subs.isEmpty() ? nullptr : subs.back()->widget();
}

// Works through a copy of the list, so closing cannot disturb the loop. No event loop runs in
// these cases, so deletions that closing leaves posted are delivered by hand; otherwise old
// windows could pile up over the iterations.
void closeAll(MYSHELLWINDOW& shell) {
    for (QMdiSubWindow* sub : shell.MdiArea()->subWindowList()) {
        sub->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Created at first use and shared by the cases; the directory is removed when the program ends.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

void BM_OpenCatalogueWindow(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QString dir = makeCatalogue(scratch().path(), count);
    if (dir.isEmpty()) {
        state.SkipWithError("no catalogue");
        return;
    }
    useDataDir(dir);
    MYSHELLWINDOW shell;
    int nodes = 0;
    for (auto _ : state) {
        shell.EXTRASOBJEKTVERWALTUNG();
        QWidget* window = openedWindow(shell);
        // Counting the nodes and closing the window stay outside the measured time.
        state.PauseTiming();
        nodes = 0;
        // A missing window or tree leaves the count at 0, which the check below reports as an
        // error.
        if (auto* tree = window ? window->findChild<QTreeWidget*>(QStringLiteral("TVFESTSETZ")) : nullptr)
            for (QTreeWidgetItemIterator it(tree); *it; ++it) ++nodes;
        // Closing comes before the check, so leaving the loop on an error leaves no window open.
        closeAll(shell);
        state.ResumeTiming();
        // The designations and the root.
        if (nodes != count + 1) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 nodes in the tree").arg(nodes)));
            break;
        }
    }
    state.counters["designations"] = count;
    state.counters["nodes"] = nodes;
}

// One tick of the poll: the save button and 9999 to the eleven pages.
void BM_PollTick(benchmark::State& state) {
    const QString dir = makeCatalogue(scratch().path(), 300);
    useDataDir(dir);
    MYSHELLWINDOW shell;
    shell.EXTRASOBJEKTVERWALTUNG();
    QWidget* window = openedWindow(shell);
    if (!window) {
        state.SkipWithError("the catalogue window did not open");
        return;
    }
    for (auto _ : state) {
        // A direct connection runs the tick inside this call, so its work falls within the
        // measured time and no real timer is waited for. The method is found by name at run time,
        // and false comes back when it cannot be invoked.
        if (!QMetaObject::invokeMethod(window, "TimerTick", Qt::DirectConnection)) {
            state.SkipWithError("the window has no TimerTick");
            break;
        }
    }
    closeAll(shell);
}
BENCHMARK(BM_PollTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the QApplication, which picks its platform plugin when constructed. It
    // replaces a value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterCatalogue();
    // Two seconds each opening, unless the caller chose the time (CI's smoke run).
    bool minTimeGiven = false;
    // Runs before Initialize(), which takes the flags it recognises out of argv.
    for (int i = 1; i < argc; ++i)
        minTimeGiven = minTimeGiven || std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0;
    // Registered here and not by the macro, because the minimum time depends on the command line.
    auto* open = benchmark::RegisterBenchmark("BM_OpenCatalogueWindow", BM_OpenCatalogueWindow)
                     ->Arg(300)
                     ->Arg(10000)
                     ->Unit(benchmark::kMillisecond);
    // A time set on the case itself overrides the command-line flag, so it is set just when that
    // flag is absent.
    if (!minTimeGiven) open->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    return bench::runCheckedBenchmarks();
}
