/*
 * Gives the rest of the program its way into the Topobase link: registering the control, making
 * the two dialogs, and driving the CAD program over automation. CreateTBDWT and TB_test both start
 * from attachAcad, return quietly when it gives nothing, and go on to the application's
 * ActiveDocument. CreateTBDWT sends that drawing command text built by templateInsertCommand,
 * while TB_test just reads entities and prints them.
 */
#include "topobase/kv_tb.h"

#include "app/core/application/server_registration.h"
#include "lib/registry_functions.h"
#include "platform/com/control_factory.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/my_dir.h"
#include "topobase/tb_export_values.h"
#include "topobase/tb_links.h"
#include "topobase/topobasex1.h"
#include "topobase/wdlg_tb_da.h"
#include "topobase/wdlg_tb_export.h"

#include <QDebug>

namespace marovelion {

using platform::com::AutomationClient;
using platform::com::Variant;

int libraryVersion() { return 25; }

void RegisterTopobase() {
    // Hands over a register and an unregister function for the library. The register half is the
    // function `tbadmin register` calls, so both routes write the same values.
    addComponentRegistration(QString::fromLatin1(kTopobaseLibrary),
                             {registerTopobaseControl, [] {
                                  return platform::com::unregisterControlLibrary(QString::fromLatin1(kTopobaseLibrary));
                              }});
}

QWidget* makeWdlgTBExport(QWidget* owner, const QString& password, const QString& dataDirectory) {
    // The dialog is its own (it frees itself when closed) and follows the project window: a
    // run under way when that window goes stops after its step instead of losing its state.
    auto* dialog = new wdlgTBExport(nullptr, password, dataDirectory, false);
    // The dialog is built without a parent, so no parent widget would delete it; callers must not
    // use the pointer once it has closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->followOwner(owner);
    return dialog;
}

platform::gui::DialogWindow* makeWdlgTBDA(QWidget* owner, const QString& catalogueTable, const QString& password) {
    return new wdlgTBDA(owner, catalogueTable, password);
}

// AutoLISP reads a backslash in a string as an escape, so each one is doubled: C:\TB\A.DWG is sent
// as C:\\TB\\A.DWG. Quotes pass through unchanged, so the caller has to sort out such paths first.
// The space at the end acts as Enter and submits the expression.
QString templateInsertCommand(const QString& path) {
    QString doubled = path;
    doubled.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("(command \"_insert\" \"") + doubled + QStringLiteral("\" '(0,0,0) 1 1 0) ");
}

void CreateTBDWT(const QString& directory) {
    const QString folder = platform::fs::withTrailingBackslash(directory);
    const QString text =
        QStringLiteral("Diese Funktion fügt in die aktuelle AutoCAD-Zeichnung\r\n") +
        QStringLiteral("sämtliche Blöcke aus dem Verzeichnis ") + folder + QStringLiteral(" ein!\r\n") +
        QStringLiteral("Um eine Vorlagendatei für Korvalin-Topobase zu erstellen, \r\n") +
        QStringLiteral("öffnen Sie bitte in AutoCAD eine neue Zeichnung unter Verwendung\r\n") +
        QStringLiteral("der MAROVELION.DWT und starten Sie dann diese Funktion.\r\n") +
        QStringLiteral("Nach Abschluss der Funktion fügen Sie bitte sämtliche Linientypen \r\n") +
        QStringLiteral(
            "aus der Datei 'korvalin.lin' sowie alle von Ihnen erstellten Linientypen in Ihre Zeichnung ein!\r\n") +
        QStringLiteral("Speichern Sie die neue Datei mit dem Namen KVTOPOBASE.DWG ");
    namespace gui = platform::gui;
    if (gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("KVTOPOBASE.DWG erzeugen"), text,
                                              gui::MB_OKCANCEL | gui::MB_ICONINFORMATION) != gui::IDOK)
        return;
    // Listed before the CAD program is contacted, so a directory without drawings ends here.
    const QList<MyDirEntry> files = MyDir(folder + QStringLiteral("*.DWG"));
    if (files.isEmpty()) return;
    auto acad = attachAcad();
    if (!acad) return;
    const AutomationClient doc =
        AutomationClient::fromVariant(acad->get(QStringLiteral("ActiveDocument")).valueOr({})).valueOr({});
    // A failed or empty ActiveDocument falls back to a null client through valueOr and ends the
    // run here.
    if (doc.isNull()) return;
    // Erasing removes the inserted reference, but its block definition stays in the drawing, which
    // is what the template is for. "_all" takes everything else in the drawing too, hence the
    // request for a new one. Of the two closing spaces, the first submits the expression and the
    // second ends the object selection.
    for (const MyDirEntry& file : files) {
        const QString path = folder + file.name;
        // A quote or a control character would end the LISP text early and change the command.
        bool safe = true;
        // The folder is part of the tested path, so a quote in the directory name skips all its
        // files.
        for (const QChar c : path)
            if (c == QLatin1Char('"') || c.unicode() < 0x20) safe = false;
        if (!safe) continue;
        // A template the CAD program does not take stays out of the drawing; the next one is tried all the same.
        (void)doc.call(QStringLiteral("SendCommand"), templateInsertCommand(path));
        (void)doc.call(QStringLiteral("SendCommand"), QStringLiteral("(command \"_erase\" \"_all\")  "));
    }
}

void TB_test() {
    auto acad = attachAcad();
    if (!acad) return;
    const AutomationClient doc =
        AutomationClient::fromVariant(acad->get(QStringLiteral("ActiveDocument")).valueOr({})).valueOr({});
    const AutomationClient ms =
        AutomationClient::fromVariant(doc.get(QStringLiteral("ModelSpace")).valueOr({})).valueOr({});
    // An unreadable count becomes 0, which is printed and leaves the loop without a pass.
    const qint64 n = ms.get(QStringLiteral("Count")).valueOr(Variant(qint64(0))).integer();
    qDebug().noquote() << QString::number(n);
    for (qint64 i = 0; i < n; ++i) {
        const AutomationClient e =
            AutomationClient::fromVariant(ms.call(QStringLiteral("Item"), i).valueOr({})).valueOr({});
        // The reply is taken as a pair of arrays, with the values at index 1.
        const auto pair = e.call(QStringLiteral("GetXData"), QStringLiteral("Korvalin_NT")).valueOr({}).array();
        const auto values = pair.value(1).array();
        for (int v = 0; v < values.size(); ++v)
            qDebug().noquote() << QString::number(v) + QStringLiteral(" -- ") + valueText(values[v]);
    }
}

}  // namespace marovelion
