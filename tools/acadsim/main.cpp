// acadsim: a stand-in for the CAD program. See README.md.
#include "platform/com/local_server.h"
#include "platform/fs/path_map.h"
#include "tools/acadsim/sim_com_bridge.h"
#include "tools/acadsim/sim_drawing_file.h"
#include "tools/acadsim/sim_entity_listing.h"
#include "tools/acadsim/sim_registry.h"
#include "tools/acadsim/sim_side_channels.h"
#include "tools/acadsim/sim_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>
#include <chrono>

using namespace acadsim;

namespace {

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString quoted(const QString& a) { return a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a; }

DrawingStorage diskStorage() {
    DrawingStorage s;
    s.exists = [](const QString& path) {
        auto native = platform::fs::nativePath(path);
        return native.ok() && QFileInfo(*native).isFile();
    };
    s.write = [](const QString& path) {
        auto native = platform::fs::nativePath(path);
        if (!native.ok()) return false;
        QFile f(*native);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const QByteArray bytes = drawingFileBytes(QFileInfo(*native).completeBaseName());
        return f.write(bytes) == bytes.size();
    };
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("acadsim"));
    const QStringList original = QApplication::arguments();
    QStringList args;
    bool forAutomation = false;
    for (const QString& a : original) {
        if (platform::com::isAutomationSwitch(a))
            forAutomation = true;
        else
            args << a;
    }

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulator des CAD-Programms für Marovelion"));
    p.addHelpOption();
    QCommandLineOption install(QStringLiteral("install"), QStringLiteral("Registrierung schreiben und beenden"));
    QCommandLineOption uninstall(QStringLiteral("uninstall"),
                                 QStringLiteral("Automatisierungsklasse entfernen und beenden"));
    QCommandLineOption progId(QStringLiteral("progid"), QStringLiteral("ProgID"), QStringLiteral("progid"),
                              QStringLiteral("AutoCAD.Application"));
    QCommandLineOption release(QStringLiteral("release"), QStringLiteral("14 oder 15"), QStringLiteral("n"),
                               QStringLiteral("15"));
    QCommandLineOption product(QStringLiteral("product"), QStringLiteral("Produktname"), QStringLiteral("name"));
    QCommandLineOption acadVer(QStringLiteral("acadver"), QStringLiteral("Antwort für ACADVER"),
                               QStringLiteral("text"));
    QCommandLineOption sdi(QStringLiteral("sdi"), QStringLiteral("Systemvariable SDI"), QStringLiteral("n"),
                           QStringLiteral("0"));
    QCommandLineOption arx(QStringLiteral("arx"), QStringLiteral("geladene ARX-Module, durch Komma getrennt"),
                           QStringLiteral("list"));
    QCommandLineOption log(QStringLiteral("answer-log"), QStringLiteral("Antwortprotokoll (Datei)"),
                           QStringLiteral("file"));
    QCommandLineOption busy(QStringLiteral("busy"), QStringLiteral("nach dem Start so viele Sekunden belegt"),
                            QStringLiteral("s"));
    QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("Befehle mit diesem Text ablehnen"),
                              QStringLiteral("text"));
    QCommandLineOption refuseTimes(QStringLiteral("refuse-times"), QStringLiteral("so oft ablehnen (-1 immer)"),
                                   QStringLiteral("n"), QStringLiteral("-1"));
    QCommandLineOption crashOn(QStringLiteral("crash-on"), QStringLiteral("beim Aufruf dieses Elements abstürzen"),
                               QStringLiteral("member"));
    QCommandLineOption failOn(QStringLiteral("fail-on"), QStringLiteral("Aufrufe dieses Elements scheitern lassen"),
                              QStringLiteral("member"));
    QCommandLineOption supportPath(QStringLiteral("support-path"),
                                   QStringLiteral("Suchpfad eines Profils, das noch keinen hat"),
                                   QStringLiteral("path"));
    QCommandLineOption entities(QStringLiteral("entities"), QStringLiteral("Elementliste der ersten Zeichnung"),
                                QStringLiteral("file"));
    QCommandLineOption keep(QStringLiteral("keep-running"), QStringLiteral("nicht enden, wenn der letzte Client geht"));
    QCommandLineOption saveDrawing(QStringLiteral("save-drawing"),
                                   QStringLiteral("eine neue Zeichnung unter diesem Namen speichern und beenden"),
                                   QStringLiteral("file"));
    for (const auto* o : {&install, &uninstall, &progId, &release, &product, &acadVer, &sdi, &arx, &log, &busy, &refuse,
                          &refuseTimes, &crashOn, &failOn, &supportPath, &entities, &keep, &saveDrawing})
        p.addOption(*o);
    p.process(args);

    QTextStream err(stderr);
    if (p.isSet(uninstall)) {
        auto s = acadsim::uninstall(p.value(progId));
        if (!s) err << s.message() << "\n";
        return s ? 0 : 1;
    }
    if (p.isSet(install)) {
        QStringList line{quoted(QFileInfo(QApplication::applicationFilePath()).absoluteFilePath()),
                         QStringLiteral("/Automation")};
        for (int i = 1; i < args.size(); ++i)
            if (args[i] != QLatin1String("--install")) line << quoted(args[i]);
        auto s = acadsim::install({p.value(progId), line.join(QLatin1Char(' '))});
        if (!s) err << s.message() << "\n";
        return s ? 0 : 1;
    }

    // Drawings saved as a new drawing is saved under its name, without a session: the demo's
    // sample project gets drawings of this program before anything runs on the bus.
    if (p.isSet(saveDrawing)) {
        const DrawingStorage storage = diskStorage();
        for (const QString& file : p.values(saveDrawing))
            if (!storage.write(file)) {
                err << QStringLiteral("Die Zeichnung %1 konnte nicht gespeichert werden.").arg(file) << "\n";
                return 1;
            }
        return 0;
    }

    SimConfig config;
    config.release = p.value(release).toInt() == 14 ? 14 : 15;
    config.productName = p.value(product);
    if (config.productName.isEmpty()) config.productName = currentProductName(config.release);
    if (config.productName.isEmpty()) config.productName = QStringLiteral("AutoCAD Map 2000");
    config.acadVer = p.value(acadVer);
    config.sdi = p.value(sdi).toInt();
    if (p.isSet(supportPath)) config.defaultSupportPath = p.value(supportPath);
    if (p.isSet(arx)) config.arxModules = p.value(arx).split(QLatin1Char(','), Qt::SkipEmptyParts);

    QString logPath = p.value(log);
    if (logPath.isEmpty()) logPath = qEnvironmentVariable("ACADSIM_ANSWER_LOG");
    AnswerLog answers(logPath);
    RegistryProfileStore profiles(config.release);
    SimApplication app(config, &profiles, &answers, diskStorage(), monotonicSeconds);
    if (p.isSet(busy)) app.faults().setBusy(p.value(busy).toDouble(), monotonicSeconds());
    if (p.isSet(refuse)) app.faults().refuseCommands(p.value(refuse), p.value(refuseTimes).toInt());
    if (p.isSet(crashOn)) app.faults().crashOn(p.value(crashOn));
    if (p.isSet(failOn)) app.faults().failOn(p.value(failOn));

    if (p.isSet(entities) && app.activeDocument()) {
        QString problem;
        if (!loadEntityListing(p.value(entities), app.activeDocument()->modelSpace(), &problem))
            err << problem << "\n";  // the drawing keeps what could be read
    }

    SimWindow window(&app);
    answers.setListener([&](const QString& line) { window.appendLogLine(line); });
    app.setCrashHandler([] { ::_exit(70); });

    platform::com::LocalServer server(original);
    app.setChangeListener([&] {
        window.scheduleRefresh();
        if (app.visible() && !window.isVisible()) window.show();
        if (!app.visible() && forAutomation && window.isVisible()) window.hide();
        // Once visible, the user has the program in hand: it no longer ends with its last
        // automation client, as the real program does not.
        if (app.visible() && !server.interactive()) server.setInteractive(true);
    });
    if (p.isSet(keep)) server.lock();
    app.setQuitHandler([&] {
        // The name goes before the answer does, so that a client that starts the program
        // again right after Quit does not bind this instance while it ends.
        server.shutdown();
        QTimer::singleShot(0, &qapp, &QApplication::quit);
    });
    ComBridge bridge(&app);
    if (auto s = server.registerClass(p.value(progId), bridge.applicationObject()); !s) {
        err << s.message() << "\n";
        return 2;
    }
    if (auto s = openSideChannels(&app, &window, monotonicSeconds); !s)
        err << s.message() << "\n";  // the automation class works without them
    answers.write({QStringLiteral("START"), QString::number(config.release), p.value(progId),
                   QString::number(QApplication::applicationPid())});
    if (!forAutomation) window.show();
    return qapp.exec();
}
