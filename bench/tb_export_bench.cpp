// The Topobase export of a large drawing into a GeoPackage.
//
//   dbus-run-session -- env QT_QPA_PLATFORM=offscreen build-bench/bin/tb_export_bench [--entities=10000]
//
// The CAD simulator (acadsim, beside the program) holds a drawing of N entities: 40 % open
// polylines, 30 % closed ones (a third of them found by the designation server, which sends
// them on into two further classes), 20 % block references and 10 % texts, all with
// designation keys. One iteration makes a new GeoPackage store with its user and label classes
// and runs the export dialog's Start to the end, every call to the CAD program going over the
// session bus. Items per second = entities per second.
#include "app/core/cad/acad_link.h"
#include "app/core/startup/settings_keys.h"
#include "lib/registry_functions.h"
#include "platform/com/automation_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "topobase/tb_admin.h"
#include "topobase/tb_links.h"
#include "topobase/topobasex1.h"
#include "topobase/wdlg_tb_export.h"

#include "bench/checked_run.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace platform::com;

namespace {

// Set by main before the listing is written; the listing, the feature check and the item count all
// rely on the same value.
int gEntities = 10000;
QString gDir;
QString gProgId;

// Plays the designation server inside this process, so that the export's look-ups need no second
// program. SEEK stores whether the code was found and the following FIELDGET calls answer from
// that, so the order of calls matters.
class Designations : public AutomationObject {
public:
    Designations() {
        addMethod(
            "SEEK",
            [this](CallContext& c) -> platform::Result<Variant> {
                // Only the last character decides: 10017 is found, 10018 is not.
                found_ = c.arg(0).text().endsWith(QLatin1Char('7'));
                return Variant(found_ ? "1" : "0");
            },
            1, 1);
        addMethod(
            "FIELDGET",
            [this](CallContext& c) -> platform::Result<Variant> {
                // After a missed SEEK, or before the first one, every field is empty.
                if (!found_) return Variant("");
                const QString f = c.arg(0).text().toUpper();
                // The name was put in upper case above, so callers may write it in either case. A
                // field not listed here answers 30.
                if (f == "MODE") return Variant("HA FL");
                if (f == "L_S_NAM") return Variant("FL-SW");
                if (f == "L_F_NAM") return Variant("FL-F");
                return Variant("30");
            },
            1, 1);
    }

private:
    bool found_ = false;
};

// Writes one JSON object per line, gEntities lines in all. The content depends on the index alone,
// so two runs with the same count export the same drawing.
void writeListing(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < gEntities; ++i) {
        // The last digit of the index picks the kind: 0 to 3 open polyline, 4 to 6 closed, 7 and 8
        // block reference, 9 text. The shares are exact when the count is a multiple of ten.
        const int kind = i % 10;
        // A grid of 100 entities a row, 20 apart. Entity 250 lies at x = 3500000 + 50 * 20 =
        // 3501000 and y = 5600000 + 2 * 20 = 5600040. The polylines are 10 wide, so neighbours
        // never touch.
        const double x = 3500000 + (i % 100) * 20.0, y = 5600000 + (i / 100) * 20.0;
        QJsonObject e;
        const QString key = QString::number(10000 + i);
        e["xdata"] = QJsonObject{{"Korvalin_NT", QJsonArray{QJsonArray{1001, "Korvalin_NT"}, QJsonArray{1000, key}}}};
        if (kind < 7) {
            e["type"] = "AcDbPolyline";
            e["layer"] = kind < 4 ? "STRASSE-RAND" : "FLAECHE";
            e["closed"] = kind >= 4;
            // Flat x, y pairs of four corners. The first corner is not repeated; the closed flag
            // alone tells an area from a line.
            e["coordinates"] = QJsonArray{x, y, x + 10, y, x + 10, y + 10, x, y + 10};
        } else if (kind < 9) {
            e["type"] = "AcDbBlockReference";
            e["layer"] = "BAUM";
            e["name"] = "EICHE";
            e["insertion"] = QJsonArray{x, y, 0};
            e["rotation"] = 0.5;
        } else {
            e["type"] = "AcDbText";
            e["layer"] = "TEXT";
            e["text"] = QStringLiteral("Text %1").arg(i);
            e["insertion"] = QJsonArray{x, y, 0};
            // Replaces the xdata object set above rather than adding to it.
            e["xdata"] =
                QJsonObject{{"Korvalin_TB", QJsonArray{QJsonArray{1001, "Korvalin_TB"}, QJsonArray{1000, "BEM"}}}};
        }
        // The compact form holds no line breaks, which keeps each entity on a line of its own.
        f.write(QJsonDocument(e).toJson(QJsonDocument::Compact) + "\n");
    }
}

// Times WriteToTB alone: making the store, the user, the label classes and the dialog happens
// while the clock is stopped.
void BM_ExportToGeoPackage(benchmark::State& state) {
    Designations designations;
    marovelion::setDesignationServerSource([&] { return AutomationClient::fromVariant(Variant(&designations)); });
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The number goes up with each pass, so an export never meets the features of an earlier
        // one.
        const QString file = gDir + QStringLiteral("/export%1.gpkg").arg(++run);
        const QString service = platform::fs::windowsPath(file);
        {
            (void)marovelion::TopobaseStore::createGeoPackage(service);
            // The inner block ends this administration store's life before the dialog is made.
            marovelion::TopobaseStore admin;
            (void)admin.openForAdministration(service);
            (void)admin.addUser("anna", "bench");
            (void)marovelion::createTextLabelClasses(admin);
        }
        // The dialog is not handed the user or the service; they are left in the registry, so both
        // must be written before the export starts.
        RegistryCUWrite(marovelion::kExtrasKey, "TB-NAME", "anna");
        RegistryCUWrite(marovelion::kExtrasKey, "TB-Dienst", service);
        // Answers OK in place of a user, as nobody is there to close a message box. It must
        // outlive the call of WriteToTB.
        platform::gui::ModalScript script;
        script.pushButton(platform::gui::IDOK);
        marovelion::wdlgTBExport dialog(nullptr, "bench", {}, false);
        state.ResumeTiming();
        dialog.WriteToTB();
        state.PauseTiming();
        const int features = dialog.lineCount() + dialog.blockCount();
        state.counters["features"] = features;
        // The clock has to run again before the next pass, which begins by stopping it.
        state.ResumeTiming();
        // Every polyline and block reference is a feature at least (nine entities of ten).
        if (features < gEntities / 10 * 9) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 features of %2 entities")
                                               .arg(QString::number(features), QString::number(gEntities))));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * gEntities);
    // The source holds a reference to the local designations object, so it is taken away before
    // that object goes. The break above leads here, too.
    marovelion::setDesignationServerSource({});
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own option is taken out, since the benchmark library does not know it;
    // everything else, the program name included, is passed on.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--entities=", 11) == 0)
            gEntities = std::atoi(argv[i] + 11);
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir dir;
    gDir = dir.path();
    // The registry directory and the DDE scope are set before the application object and before
    // any code that could read them.
    qputenv("KORVALIN_REGISTRY_DIR", (gDir + "/registry").toUtf8());
    QDir().mkpath(gDir + "/registry");
    // The process id keeps runs on one bus apart: process 1234 gets the scope b1234 and the ProgID
    // AutoCAD.Application.B1234.
    const QString scope = QStringLiteral("b%1").arg(QCoreApplication::applicationPid());
    qputenv("KORVALIN_DDE_SCOPE", scope.toLatin1());
    QApplication app(argc, argv);
    (void)platform::fs::setCurrentDirectory(platform::fs::windowsPath(gDir));
    gProgId = QStringLiteral("AutoCAD.Application.") + scope.toUpper();
    const QString listing = gDir + "/plan.jsonl";
    writeListing(listing);
    const QString acadsim = QCoreApplication::applicationDirPath() + "/acadsim";
    // Waits for the installation to end. A program that cannot be started or crashes gives a
    // negative code, so it ends up here as well.
    if (QProcess::execute(acadsim, {"--install", "--progid", gProgId, "--answer-log", gDir + "/answers.log",
                                    "--entities", listing}) != 0) {
        std::fprintf(stderr, "acadsim cannot be installed\n");
        return 1;
    }
    // Answers only the CAD version, with the same upper-case scope that ends gProgId, so the two
    // must change together. Any other key gets a null string.
    marovelion::acadLink().settings().ini = [scope](const QString& section, const QString& key) {
        return section.compare("System", Qt::CaseInsensitive) == 0 &&
                       key.compare("ACADVERSION", Qt::CaseInsensitive) == 0
                   ? scope.toUpper()
                   : QString();
    };
    auto acad = createInstance(gProgId, 60000);
    if (!acad) {
        std::fprintf(stderr, "%s\n", qPrintable(acad.message()));
        return 1;
    }
    marovelion::acadLink().OACAD = *acad;
    if (auto s = marovelion::registerTopobaseControl(); !s) return 1;
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RegisterBenchmark("BM_ExportToGeoPackage", BM_ExportToGeoPackage)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    const int rc = bench::runCheckedBenchmarks();
    (void)acad->call("Quit");
    // The link is global and would outlive the QApplication, so its reference is dropped here,
    // after Quit.
    marovelion::acadLink().OACAD.release();
    return rc;
}
