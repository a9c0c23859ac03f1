// mrv_demo_project: lays out the demo's sample project (app/projects/sample_project.h) in the
// data directory it is started in, while the register there holds no project; the CAD
// simulator saves its drawings. scripts/demo.sh runs it before the program's first start.
//
//     mrv_demo_project --base DIR [--cad PROGRAM]
//
// Answers 0 when the project was laid out or the register held a project already (nothing is
// done then), 1 with the reason when it could not be laid out, 2 for a wrong call. It shows no
// window and no box: it runs on Qt's offscreen platform. New projects of the demo lie beside the
// sample: the folder becomes the preferences' projects folder while that is empty.
#include "app/core/startup/settings_keys.h"
#include "app/projects/sample_project.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

using namespace marovelion;

namespace {

// The simulator saves each drawing as it saves a new drawing under its name.
platform::Status saveWithSimulator(const QString& simulator, const QStringList& files) {
    QStringList args;
    for (const QString& file : files) {
        const platform::Result<QString> native = platform::fs::nativePath(file);
        if (!native) return native.status();
        args << QStringLiteral("--save-drawing") << *native;
    }
    QProcess cad;
    cad.setProcessChannelMode(QProcess::MergedChannels);
    cad.start(simulator, args);
    if (!cad.waitForStarted())
        return platform::Status::failure(
            QStringLiteral("Der CAD-Simulator %1 ließ sich nicht starten.").arg(simulator));
    cad.waitForFinished(-1);
    if (cad.exitStatus() == QProcess::NormalExit && cad.exitCode() == 0) return {};
    const QString said = QString::fromLocal8Bit(cad.readAll()).trimmed();
    return platform::Status::failure(
        said.isEmpty() ? QStringLiteral("Der CAD-Simulator %1 hat die Zeichnungen nicht gespeichert.").arg(simulator)
                       : said);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Legt das Beispielprojekt der Demo an, solange das "
                       "Projektdatenbank kein Projekt enthält."));
    parser.addHelpOption();
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Verzeichnis, in dem das Projekt liegt"),
                                  QStringLiteral("dir"));
    const QCommandLineOption cad(
        QStringLiteral("cad"), QStringLiteral("CAD-Simulator, der die Zeichnungen speichert (acadsim)"),
        QStringLiteral("program"),
        QFileInfo(QCoreApplication::applicationDirPath(), QStringLiteral("acadsim")).filePath());
    parser.addOption(base);
    parser.addOption(cad);
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(base)) {
        err << parser.helpText();
        return 2;
    }
    // As the program runs: a row only marked deleted is no project.
    platform::xbase::Table::setHideDeleted(true);
    const QString simulator = parser.value(cad);
    const QString directory =
        platform::fs::withTrailingBackslash(platform::fs::windowsPath(QDir(parser.value(base)).absolutePath()));
    const platform::Result<SampleProject> sample =
        layOutSampleProject(directory, [&](const QStringList& files) { return saveWithSimulator(simulator, files); });
    if (!sample) {
        err << QStringLiteral("Das Beispielprojekt wurde nicht angelegt: %1").arg(sample.message()) << "\n";
        return 1;
    }
    // The wizard proposes new projects in the sample's folder, and the preferences show it.
    const QString extrasFolder = QStringLiteral("PROJEKT_PFAD");
    if (RegistryReadString(QStringLiteral("CU"), kExtrasKey, extrasFolder).isEmpty() &&
        !RegistryWrite(QStringLiteral("CU"), kExtrasKey, extrasFolder, directory)) {
        err << QStringLiteral("Der Projektordner %1 wurde nicht in die Voreinstellungen geschrieben.").arg(directory)
            << "\n";
        return 1;
    }
    if (!sample->laidOut)
        out << QStringLiteral("Die Projektdatenbank enthält schon Projekte; kein Beispielprojekt angelegt.") << "\n";
    else {
        QStringList files;
        for (const QString& drawing : sample->drawings) {
            const platform::Result<QString> native = platform::fs::nativePath(drawing);
            files << (native ? *native : drawing);
        }
        out << QStringLiteral("Beispielprojekt \"%1\" angelegt: %2").arg(sample->name, files.join(QStringLiteral(", ")))
            << "\n";
    }
    return 0;
}
