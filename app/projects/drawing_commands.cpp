#include "app/projects/drawing_commands.h"

#include "app/core/common/program_log.h"
#include "app/core/common/raster_program.h"
#include "app/core/startup/globals.h"
#include "app/projects/project_files.h"
#include "lib/registry_functions.h"
#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"

#include <QPointer>

namespace marovelion {

using platform::Result;

namespace drawing_texts {
Result<QString> openTcd(const QString& path) {
    return LispCall(QStringLiteral("command")).string(QStringLiteral("ropenex&") + path).text();
}
Result<QString> dxfIn(const QString& path) {
    return LispCall(QStringLiteral("command")).string(QStringLiteral("_dxfin")).string(path).text();
}
Result<QString> mapAttach(const QString& path) { return LispCall(QStringLiteral("KV_MapAttach")).string(path).text(); }
}  // namespace drawing_texts

namespace {

const QString kEditCaption = QStringLiteral("Zeichnung bearbeiten!");

void startErrorBox(QWidget* owner, const QString& description) {
    platform::gui::WarningBox(
        owner, kEditCaption,
        QStringLiteral("Beim Start der Zeichnung ist ein Fehler aufgetreten.\r\n(") + description +
            QStringLiteral(")\r\nBitte überprüfen Sie, ob AutoCAD Map\r\nnoch eine Eingabe erwartet und "
                           "\r\nversuchen Sie den Start der Zeichnung erneut!"));
}

void replaceExtension(QString& file, const QString& from) { file.replace(from, QStringLiteral(".DWG")); }

}  // namespace

void LOADRASTER(AcadLink& link) {
    const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
    if (RegistryReadInt(QStringLiteral("CU"), extras + QLatin1Char('\\'), QStringLiteral("Zusatz-Rasterladen")) != 1)
        return;
    // The program the preferences page shows chosen, by the one reading of the stored text.
    const QString moduleValue = rasterModuleValueName(
        rasterProgramOf(RegistryReadString(QStringLiteral("CU"), extras, QStringLiteral("Zusatz-Rasterprogramm"))));
    const QString module =
        moduleValue.isEmpty() ? QString() : RegistryReadString(QStringLiteral("CU"), extras, moduleValue);
    // Nothing configured, nothing to load. The module's path goes to the CAD program as an
    // automation argument, which takes it as it is.
    if (module.trimmed().isEmpty()) return;
    link.ACADMETHOD(AcadOperation::LOADARX, {AcadLink::Variant(module)});
}

QString openDrawing(AcadLink& link, QWidget* page, const QString& drawingsDirectory, QString& startFile,
                    const QString& selectedName) {
    // The CAD program's answers are waited for with the events served, and a call served then
    // may close the page: its boxes are then of no window.
    const QPointer<QWidget> owner(page);
    QString file;
    if (!startFile.isEmpty()) {
        const Result<QString> inDir = fileInDirectory(drawingsDirectory, startFile);
        if (inDir && platform::fs::isFile(*inDir)) {
            file = spelledPath(drawingsDirectory, startFile.trimmed());
            startFile.clear();
        }
    }
    if (file.isEmpty() && !selectedName.isEmpty() && fileInDirectory(drawingsDirectory, selectedName))
        file = spelledPath(drawingsDirectory, selectedName.trimmed());
    if (!link.CHKOLEOPEN()) link.ACADSTART();
    QString captionFile = file;
    if (file.isEmpty()) {
        platform::gui::WarningBox(owner, kEditCaption, QStringLiteral("Bitte wählen Sie erste eine Zeichnung aus."));
    } else {
        LOGGING(QStringLiteral("Öffnen von ") + file);
        [&] {
            LOADRASTER(link);
            link.ACADSETPROPERTY(AcadProperty::VISIBLE, AcadLink::Variant(true));
            const QString upper = file.toUpper();
            if (upper.contains(QStringLiteral(".TCD"))) {
                // An error while this text is built and sent is of no consequence to the rest.
                if (const Result<QString> text = drawing_texts::openTcd(file))
                    link.ACADCMD(*text);
                else
                    LOGGING(text.message());
                replaceExtension(captionFile, QStringLiteral(".TCD"));
            } else if (upper.contains(QStringLiteral(".DXF"))) {
                link.ACADNEW();
                const Result<QString> text = drawing_texts::dxfIn(file);
                if (!text) {
                    startErrorBox(owner, text.message());
                    return;
                }
                link.ACADCMD(*text);
                replaceExtension(captionFile, QStringLiteral(".DXF"));
                link.ACADCMD(drawing_texts::zoomExtents());
                link.ACADCMD(drawing_texts::global());
            } else {
                // The CAD program's errors go to its error handler, which retries and then gives up without a message.
                (void)link.ACADOPEN(file, QString());
            }
            link.ACADSHOW();
            link.ACADCMD(drawing_texts::kv());
        }();
    }
    const QString caption = QLatin1Char('[') + captionFile + QLatin1Char(']');
    link.SETACADCAPTION(caption);
    return caption;
}

QString newDrawing(AcadLink& link, QWidget* owner, const QString& directory, NewDrawingOwnerValues& ownerValues) {
    // The dialog's loop may serve a call that closes the owner's window, which takes the dialog
    // along (and may hold the directory): the drawing is then not made, as after "Abbrechen".
    // So may each wait for the CAD program's answers: a box after them is then of no window.
    const QString drawingsDirectory = directory;
    const QPointer<QWidget> ownerAlive(owner);
    const QPointer<WDLGACADSTART> dialog = new WDLGACADSTART(owner, &ownerValues);
    dialog->ZEICHNUNGSNAME(QStringLiteral("ZEICHNG"));
    dialog->Show();
    if (!dialog || (owner && !ownerAlive)) {
        delete dialog.data();
        return {};
    }
    QString name = dialog->ZEICHNUNGSNAME().trimmed();
    const bool confirmed = dialog->Result() == 1;
    const QString prototype = dialog->PROTOTYP();
    // The owner's child, which a close of the owner during a wait below would take along.
    delete dialog.data();
    if (name.right(4).toUpper() != QLatin1String(".DWG")) name += QStringLiteral(".DWG");
    if (!confirmed) return {};
    // The name names a drawing of this directory, nothing beside or above it.
    const Result<QString> path = fileInDirectory(drawingsDirectory, name);
    if (!path) {
        startErrorBox(owner, path.message());
        return {};
    }
    if (!link.CHKOLEOPEN()) link.ACADSTART();
    const bool created = link.ACADOPEN(*path, ownerValues.LPROTOTYP ? prototype : QString());
    // A new drawing the CAD program did not save under its name is no drawing of the project.
    if (!created && !platform::fs::isFile(*path)) {
        startErrorBox(ownerAlive,
                      QStringLiteral("Die Zeichnung ") + *path + QStringLiteral(" wurde nicht gespeichert"));
        return {};
    }
    LOADRASTER(link);
    const quint64 window = link.findWindowByTitle(QStringLiteral("AutoCAD Map - [") + *path + QLatin1Char(']'));
    gpAcadWindow = reinterpret_cast<void*>(window);
    if (window != 0) {
        if (link.settings().showWindow)
            link.settings().showWindow(window);
        else
            link.ACADSHOW();
    }
    link.ACADCMD(drawing_texts::kv());
    if (created) link.ACADCMD(drawing_texts::global());
    return *path;
}

void attachDrawing(AcadLink& link, const QString& drawingsDirectory, const QString& selectedName) {
    if (!selectedName.isEmpty() && fileInDirectory(drawingsDirectory, selectedName)) {
        const QString path = spelledPath(drawingsDirectory, selectedName.trimmed());
        link.ACADSETPROPERTY(AcadProperty::VISIBLE, AcadLink::Variant(true));
        if (const Result<QString> text = drawing_texts::mapAttach(path)) {
            link.ACADCMD(*text);
            link.ACADCMD(drawing_texts::mapWorkspaceOn());
            link.ACADSHOW();
        } else {
            LOGGING(text.message());
        }
    }
}

}  // namespace marovelion
