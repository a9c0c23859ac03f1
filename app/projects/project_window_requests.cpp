// The window and Topobase requests of the project window: the balance and object-list windows
// over a drawing's result tables, the Topobase export and template drawing, and the project's
// directories.
//
// The balance and object-list windows are top-level windows of their own (no owner), so they
// stay on screen beside the project window; the window keeps references only, to end or
// replace them.
#include "app/projects/project_window.h"
#include "app/projects/projects.h"

#include "app/balances/balances.h"
#include "app/core/cad/acad_link.h"
#include "app/core/common/general_functions.h"
#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/std/my_dir.h"

#include <QPointer>

namespace marovelion {

namespace {

TopobaseLink& topobaseLink() {
    static TopobaseLink link;
    return link;
}

void missingTopobaseLink() {
    platform::gui::WarningBox(nullptr, QStringLiteral("Topobase"),
                              QStringLiteral("Die Topobase-Anbindung (KV_TB) ist nicht installiert."));
}

// A file name that can stand inside the LISP string of the insert command as it is.
bool fitsIntoLispString(const QString& name) {
    for (QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\')) return false;
    return !name.isEmpty();
}

}  // namespace

void setTopobaseLink(TopobaseLink link) { topobaseLink() = std::move(link); }

// Whether one of the drawing's result tables exists in the attribute-data directory.
static bool hasResultTable(const QString& directory, const QString& drawingName) {
    for (const char* kind : {"FL_", "LI_", "ME_"})
        if (platform::fs::exists(directory + QString::fromLatin1(kind) + drawingName + QStringLiteral(".DBF")))
            return true;
    return false;
}

void WDTAPM::SHOWOBJLIST(const QString& drawingName) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowObjList ") + drawingName);
    if (drawingName.isEmpty()) {
        platform::gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Objektliste"),
                                                        QStringLiteral("Kein Dateiname für Objektliste angegeben!"),
                                                        platform::gui::MB_OK);
        return;
    }
    const QString directory = resultDirectory();
    if (!isPlainDrawingName(drawingName) || !hasResultTable(directory, drawingName)) return;
    if (objectList_) objectList_->close();
    QWidget* list = WEXPLOBJTOP(nullptr, directory, drawingName);
    if (!list) return;
    list->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    list->show();
    objectList_ = list;
}

void WDTAPM::SHOWFLBIL(const QString& drawingName) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: ShowFlBil ") + drawingName);
    if (drawingName.isEmpty()) {
        platform::gui::ModalSeam::instance().messageBox(nullptr, QStringLiteral("Bilanz"),
                                                        QStringLiteral("Kein Dateiname für Bilanz angegeben!"),
                                                        platform::gui::MB_OK);
        return;
    }
    const QString directory = resultDirectory();
    if (!isPlainDrawingName(drawingName) || !hasResultTable(directory, drawingName)) return;
    if (balanceWindow_) {
        balanceWindow_->close();
        balanceWindow_->deleteLater();
        balanceWindow_ = nullptr;
    }
    // The balance window finds the LI_ and ME_ tables from the FL_ path, which need not exist.
    QWidget* balance =
        WDTAFLBIL(nullptr, directory + QStringLiteral("FL_") + drawingName + QStringLiteral(".DBF"), true);
    if (!balance) return;
    balance->show();
    balanceWindow_ = balance;
    balanceDrawing_ = drawingName;
}

void WDTAPM::HIDEFLBIL() {
    if (balanceWindow_) balanceWindow_->hide();
}

void WDTAPM::REFRESHFLBIL() {
    if (!balanceWindow_) return;
    balanceWindow_->show();
    balanceWindow_->raise();
}

void WDTAPM::WRITE2TB() {
    // One export dialog a window: a second request while it is open brings it to the front.
    if (exportDialog_ && exportDialog_->isVisible()) {
        exportDialog_->raise();
        exportDialog_->activateWindow();
        return;
    }
    // The password dialog has no owner: its loop may serve a call that closes this window.
    const QPointer<WDTAPM> self(this);
    const QString password = GETTBPASSWORT();
    if (!self || password.trimmed().isEmpty()) return;
    if (!topobaseLink().exportDialog) {
        missingTopobaseLink();
        return;
    }
    QWidget* dialog = topobaseLink().exportDialog(this, password, gcDBKPath);
    if (!dialog) return;
    exportDialog_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void WDTAPM::TBDWT() {
    if (!topobaseLink().createTemplateDrawing) {
        missingTopobaseLink();
        return;
    }
    topobaseLink().createTemplateDrawing(gcGFKPath);
}

bool WDTAPM::CREATETBPROTOTYP() {
    const QString directory = platform::fs::withTrailingBackslash(gcGFKPath);
    const int answer = platform::gui::ModalSeam::instance().messageBox(
        nullptr, QStringLiteral("TB-Korvalin Prototyp-Zeichnung erstellen"),
        QStringLiteral("Diese Funktion öffnet\r\nsämtliche Zeichnungen aus dem Verzeichnis ") + directory +
            QStringLiteral("\r\nund fügt diese als Block in die aktuelle Zeichnungsdatenbank ein!"),
        platform::gui::MB_OKCANCEL | platform::gui::MB_ICONINFORMATION);
    if (answer == platform::gui::IDCANCEL) return false;
    // Each command goes out once; the first that cannot be sent ends the run unsaved.
    const platform::com::AutomationClient& acad = acadLink().OACAD;
    auto document = acad.isNull() ? platform::Result<platform::com::Variant>(
                                        platform::Status::failure(QStringLiteral("AutoCAD ist nicht verbunden.")))
                                  : acad.get(QStringLiteral("ActiveDocument"));
    platform::com::AutomationClient active;
    if (document.ok())
        if (auto client = platform::com::AutomationClient::fromVariant(document.value()); client.ok())
            active = client.value();
    if (active.isNull()) {
        LOGGING(QStringLiteral("Prototyp-Zeichnung: keine aktive Zeichnung"));
        return false;
    }
    for (const MyDirEntry& entry : MyDir(directory + QStringLiteral("*.DWG"))) {
        if (!fitsIntoLispString(entry.name)) {
            LOGGING(QStringLiteral("Prototyp-Zeichnung: Dateiname nicht eingefügt: ") + entry.name);
            continue;
        }
        const QString command = QStringLiteral("(Command \"_insert\" \"") + entry.name +
                                QStringLiteral("\" \"0,0,0\" 1 1 0 \"\" \"\" \"\" \"\" \"\" \"\") ");
        if (!active.call(QStringLiteral("SendCommand"), command).ok()) return false;
    }
    static_cast<void>(active.call(QStringLiteral("Save")));
    return false;
}

}  // namespace marovelion
