#include "app/catalogue/catalogue_record_commands.h"

#include "app/catalogue/wdta_obj_verw.h"
#include "app/core/cad/acad_link.h"
#include "app/core/cad/acad_lisp.h"
#include "app/core/common/general_functions.h"
#include "app/core/common/language_texts.h"
#include "app/core/help/help_viewer.h"
#include "app/core/startup/globals.h"
#include "app/core/windows/wdlg_animation.h"
#include "lib/wdlg_eingabe.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/table.h"
#include "platform/zip/table_archive.h"
#include "topobase/kv_tb.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace marovelion {

using namespace platform::gui;

namespace {

const QString kCaption = QStringLiteral("Objektverwaltung");
const QString kNewCaption = QStringLiteral("Neues Korvalin Marovelion 5 - Objekt");
const QString kCodePrompt = QStringLiteral("Bitte neue Schlüsselnummer eingeben");
const QString kExportCaption = QStringLiteral("Festsetzung exportieren");
const QString kImportCaption = QStringLiteral("Festsetzung importieren");

platform::zip::ArchiveKind designationArchiveKind() { return {QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")}; }

std::vector<FileFilter> archiveFilters() { return {{QStringLiteral("Festsetzungs-Export-Datei"), QStringLiteral("*.FED")}}; }

// The input dialog's answer: what was typed, "" when cancelled.
QString askInput(QWidget* owner, const QString& prompt) {
    wdlgEingabe dialog(owner, prompt, false);
    dialog.Show();
    return dialog.Eingabe();
}

// Leaves the process's current drive and directory as they were found.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() : dir_(platform::fs::currentDirectory()) {}
    ~CurrentDirectoryKeeper() { static_cast<void>(platform::fs::setCurrentDirectory(dir_)); }
    const QString& directory() const { return dir_; }

private:
    QString dir_;
};

QString withoutExtension(const QString& path) {
    const int dot = path.lastIndexOf(u'.');
    const int sep = path.lastIndexOf(u'\\');
    return dot > sep ? path.left(dot) : path;
}

QString fileNameOf(const QString& windowsPath) { return windowsPath.mid(windowsPath.lastIndexOf(u'\\') + 1); }

qint64 freeBytes(const QString& windowsPath) {
    const auto native = platform::fs::nativePath(windowsPath);
    if (!native.ok()) return -1;
    QFileInfo info(*native);
    QStorageInfo storage(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// A code that the command line reads as one plain word: letters, digits and "_ . - + /", nothing
// that a prompt could read otherwise ("!" reads a LISP variable, "'" starts a command).
bool plainCommandWord(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[\\w.+\\-/]*$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(code).hasMatch();
}

}  // namespace

// --- Drawing ---------------------------------------------------------------------------------

platform::Result<QString> designationDrawCommand(const MyServer& table) {
    const QString code = table.FieldGetTrim("CODE_NR").trimmed();
    if (dbObjVerw::IsYes(table.FieldGetTrim("OBJBEF"))) {
        const QString function = table.FieldGetTrim("BEFEHL").trimmed();
        if (!lispSymbol(function).ok())
            return platform::Result<QString>::failure(
                QStringLiteral("Der Zeichenbefehl \"%1\" der Festsetzung ist kein gültiger LISP-Name.").arg(function));
        return LispCall(function).string(code).text();
    }
    QString word;
    switch (table.FieldGetTrim("FLAECHE").trimmed().toInt()) {
    case 1: word = QStringLiteral("kv-fläche"); break;
    case 2: word = QStringLiteral("kv-markierung"); break;
    case 3: word = QStringLiteral("kv-punkt"); break;
    default: break;
    }
    if (plainCommandWord(code))
        return word.isEmpty() ? code + u' ' : word + u' ' + code + u' ';
    // The code travels as a LISP string: nothing in it can start an expression or end the input.
    LispCall call(QStringLiteral("command"));
    if (!word.isEmpty()) call.string(word);
    return call.string(code).text();
}

CatalogueRecordCommands::CatalogueRecordCommands(AcadLink* link, QString serverProgId)
    : link_(link), serverProgId_(std::move(serverProgId)) {}

void CatalogueRecordCommands::WRITETOTB(wdtaObjVerw& window) {
    const QString password = GETTBPASSWORT();
    if (password.trimmed().isEmpty())
        return;
    const std::unique_ptr<DialogWindow> dialog(kv_tb::wdlgTBDA(&window, window.Table().FullPath(), password));
    if (dialog)
        dialog->Show();
}

void CatalogueRecordCommands::PBHELP(wdtaObjVerw& window) {
    HtmlHelpViewer help(&window, QStringLiteral("marov5_mv.chm"), gcSYSPath, QString(), QStringLiteral("MainHTML"),
                        QStringLiteral("SmallWin"));
    (void)help.DISPLAYTOPIC(QStringLiteral("3D_Auto.htm"));
}

void CatalogueRecordCommands::PBDRAW(wdtaObjVerw& window) {
    const platform::Result<QString> command = designationDrawCommand(window.Table());
    if (!command.ok()) {
        WarningBox(&window, QStringLiteral("Festsetzung zeichnen"),
                   QStringLiteral("Beim Zeichnen der Festsetzung ist ein Fehler aufgetreten.\n(") + command.message() +
                       QStringLiteral(")\nBitte überprüfen Sie, ob AutoCAD Map\nnoch eine Eingabe erwartet und \n"
                                      "starten Sie dann den Befehl erneut!"));
        return;
    }
    AcadLink& link = link_ ? *link_ : acadLink();
    link.ACADSETPROPERTY(AcadProperty::VISIBLE, platform::com::Variant(true));
    link.ACADCMD(*command);
    link.ACADSHOW();
}

// --- Designation server ----------------------------------------------------------------------

void CatalogueRecordCommands::CHKKVFSSERV(const QString& request) {
    platform::Result<platform::com::AutomationClient> server = platform::com::bindRunning(serverProgId_);
    if (!server.ok()) {
        // Only a registered server is started; without one there is nothing to wait for.
        if (!platform::com::localServerCommand(serverProgId_).ok()) return;
        server = platform::com::createInstance(serverProgId_, 20000);
        if (!server.ok()) return;
    }
    if (request == QLatin1String("REFRESHLIST"))
        static_cast<void>(server->call(QStringLiteral("REFRESHOBJLIST")));
    else if (request == QLatin1String("RECORDCHANGE"))
        static_cast<void>(server->call(QStringLiteral("NOTIFY"), 10));
}

// --- Save ------------------------------------------------------------------------------------

bool CatalogueRecordCommands::saveBuffer(wdtaObjVerw& window, bool markUserChange) {
    dbObjVerw& table = window.Table();
    if (markUserChange) table.FieldPut("USERMOD", platform::xbase::Value(true));
    if (!table.SaveRecord()) {
        window.setModified(true);
        const QString why = table.ErrorText();
        WarningBox(&window, kCaption,
                   QStringLiteral("Ich kann die Festsetzung nicht speichern!\nIhre Änderungen bleiben im Fenster erhalten.") +
                       (why.isEmpty() ? QString() : QStringLiteral("\n(") + why + u')'));
        return false;
    }
    window.setModified(false);
    return true;
}

bool CatalogueRecordCommands::SAVERECORD(wdtaObjVerw& window) {
    if (!window.Modified()) return true;
    const int answer = ModalSeam::instance().messageBox(&window, kCaption, QStringLiteral("Soll ich die geänderten Daten speichern?"),
                                                        MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;  // the edits stay in the window
    if (answer == IDYES && !saveBuffer(window, true)) return false;
    if (answer == IDNO) window.setModified(false);
    dbObjVerw& table = window.Table();
    if (table.Used()) {
        table.Refresh();
        return true;
    }
    ModalSeam::instance().messageBox(nullptr, kCaption,
                                     QStringLiteral("Ich kann die Daten des Objektprofils nicht bearbeiten!\n"
                                                    "Bitte laden Sie die Objektverwaltung neu!"),
                                     MB_OK | MB_ICONINFORMATION);
    window.close();
    return false;
}

void CatalogueRecordCommands::PBSAVE(wdtaObjVerw& window) {
    CatalogueWindowState& state = window.State();
    state.setBusy(true);
    const int topo = state.NTOPO();
    window.UNLINKALLTABS();
    dbObjVerw& table = window.Table();
    const bool saved = saveBuffer(window, table.Changed());
    if (saved) {
        const QString code = table.FieldGetTrim("CODE_NR").trimmed();
        if (window.TreeRebuild()) {
            state.setNTOPO(99);
            window.INITDATA();
            window.SELECTOBJECT(code);
            window.setTreeRebuild(false);
            CHKKVFSSERV(QStringLiteral("REFRESHLIST"));
        } else {
            CHKKVFSSERV(QStringLiteral("RECORDCHANGE"));
        }
    }
    window.LINKCURRENTTAB();
    state.setBusy(false);
    state.setNTOPO(topo);
}

// --- New, copy ------------------------------------------------------------------------------

QString CatalogueRecordCommands::askNewCode(wdtaObjVerw& window, QString code) {
    dbObjVerw& table = window.Table();
    const auto repeat = [&window](const QString& text) {
        return ModalSeam::instance().messageBox(&window, kNewCaption, text + QStringLiteral("\nWollen Sie die Eingabe wiederholen?"),
                                                MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    };
    // A code from an archive is checked as a typed one: it is looked up only once it fits.
    if (!code.trimmed().isEmpty()) {
        const platform::Status fits = table.CodeFits(code);
        if (fits.ok() && !table.SeekCode(code)) return code;
        if (!fits.ok() && !repeat(fits.message())) return {};
    }
    for (;;) {
        code = askInput(&window, kCodePrompt);
        QString text;
        const platform::Status fits = table.CodeFits(code);
        if (code.trimmed().isEmpty())
            text = QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben!");
        else if (!fits.ok())
            text = fits.message();
        else if (!table.SeekCode(code))
            return code;
        else
            text = QStringLiteral("Ein Objekt mit der Schlüsselnummer ") + code.trimmed() + QStringLiteral(" ist bereits vorhanden!");
        if (!repeat(text)) return {};
    }
}

void CatalogueRecordCommands::PBNEU(wdtaObjVerw& window, const QString& givenCode) {
    std::vector<platform::xbase::Value>& buffer = window.CopyBuffer();
    if (!SAVERECORD(window)) {
        buffer.clear();
        return;
    }
    dbObjVerw& table = window.Table();
    const QString code = askNewCode(window, givenCode);
    if (!code.trimmed().isEmpty()) {
        if (!table.Append()) {
            WarningBox(&window, kNewCaption, QStringLiteral("Ich kann keine neue Festsetzung anlegen!\n(") + table.ErrorText() + u')');
        } else {
            window.setTreeRebuild(true);
            (void)table.FieldPut("CODE_NR", code);  // CodeFits() said it fits
            if (buffer.size() == std::size_t(table.FCount())) {
                // A copied or imported value the field cannot hold whole stays out of the new
                // record; the record is not saved with it cut.
                QStringList refused;
                for (int n = 1; n <= table.FCount(); ++n)
                    if (table.FieldName(n).compare(QLatin1String("CODE_NR"), Qt::CaseInsensitive) != 0 && !buffer[std::size_t(n - 1)].isNil() &&
                        !table.FieldPut(n, buffer[std::size_t(n - 1)]))
                        refused << table.ErrorText();
                if (!refused.isEmpty())
                    WarningBox(&window, kNewCaption, QStringLiteral("Diese Werte habe ich nicht übernommen:\n") + refused.join(u'\n'));
            } else {
                window.SETDEFAULTS();
            }
            PBSAVE(window);
            table.GoTo(table.RecNo());
            if (auto* typus = window.findChild<QLineEdit*>(QStringLiteral("TYPUS"))) typus->setFocus();
        }
    }
    buffer.clear();
    window.TABCONTROL()->setCurrentIndex(0);
    window.State().setCurrentTab(1);
    window.NOTIFYCURRENTPAGE();
}

void CatalogueRecordCommands::PBCOPY(wdtaObjVerw& window) {
    dbObjVerw& table = window.Table();
    std::vector<platform::xbase::Value>& buffer = window.CopyBuffer();
    buffer.clear();
    for (int n = 1; n <= table.FCount(); ++n) buffer.push_back(table.FieldGet(n));
    PBNEU(window, QString());
}

// --- Delete, change of code -----------------------------------------------------------------

void CatalogueRecordCommands::PBLOESCHEN(wdtaObjVerw& window) {
    if (!SAVERECORD(window)) return;
    dbObjVerw& table = window.Table();
    const QString text = QStringLiteral("Wollen Sie das Objekt \n") + table.FieldGetTrim("CODE_NR").trimmed() + u'\n' +
                         table.FieldGetTrim("TYPUS").trimmed() +
                         QStringLiteral("\nwirklich löschen?\nDas Löschen kann nicht rückgängig gemacht werden und hat \n"
                                        "unter Umständen Auswirkungen auf bestehende Zeichnungen!");
    if (ModalSeam::instance().messageBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"), text,
                                         MB_YESNO | MB_DEFBUTTON2 | MB_ICONSTOP) != IDYES)
        return;
    if (!table.FLock()) {
        WarningBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                   QStringLiteral("Ich kann das Objekt nicht löschen, die Tabelle wird gerade bearbeitet!\n(") + table.ErrorText() + u')');
        return;
    }
    const bool deleted = table.Delete() && table.Commit();
    const QString why = table.ErrorText();
    table.Unlock();
    if (!deleted) {
        table.Refresh();
        WarningBox(&window, QStringLiteral("Korvalin Marovelion 5 Objekt löschen"),
                   QStringLiteral("Ich kann das Objekt nicht löschen!\n(") + why + u')');
        return;
    }
    table.GoTop();
    window.INITDATA();
    CHKKVFSSERV(QStringLiteral("REFRESHLIST"));
}

void CatalogueRecordCommands::PBCHANGECODE(wdtaObjVerw& window) {
    dbObjVerw& table = window.Table();
    const std::uint32_t recno = table.RecNo();
    if (!SAVERECORD(window)) return;
    const QString caption = QStringLiteral("Schlüsselnummer ändern");
    const QString code = askInput(&window, kCodePrompt);
    if (code.trimmed().isEmpty()) {
        WarningBox(&window, caption, QStringLiteral("Sie müssen eine gültige Schlüsselnummer eingeben"));
        return;
    }
    if (const platform::Status fits = table.CodeFits(code); !fits.ok()) {
        WarningBox(&window, caption, fits.message());
        return;
    }
    if (table.SeekCode(code)) {
        WarningBox(&window, caption, QStringLiteral("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"));
        return;
    }
    table.GoTo(recno);
    if (!table.FieldPut("CODE_NR", code)) {
        WarningBox(&window, caption, table.ErrorText());
        return;
    }
    window.setTreeRebuild(true);
    PBSAVE(window);
    table.GoTo(recno);
    if (auto* typus = window.findChild<QLineEdit*>(QStringLiteral("TYPUS"))) typus->setFocus();
}

// --- Archives --------------------------------------------------------------------------------

void CatalogueRecordCommands::PBEXPORT(wdtaObjVerw& window) {
    dbObjVerw& table = window.Table();
    const QString code = table.FieldGetTrim("CODE_NR").trimmed();
    const QString caption = GETRESSTRING(kExportCaption, 5027);
    CurrentDirectoryKeeper keeper;
    QString target;
    for (;;) {
        const FileDialogResult chosen = ModalSeam::instance().saveFile(&window, caption, code + QStringLiteral(".FED"), archiveFilters());
        target = chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
        if (target.isEmpty()) return;
        if (!target.right(4).toUpper().endsWith(QLatin1String(".FED"))) target += QStringLiteral(".FED");
        if (platform::fs::exists(target)) {
            const int answer = ModalSeam::instance().messageBox(
                &window, kExportCaption,
                QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + target +
                    QStringLiteral(".\nSoll die vorhandene Datei ersetzt werden?"),
                MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
            if (answer == IDCANCEL) return;
            if (answer != IDYES) continue;
        }
        const qint64 free = freeBytes(platform::fs::directoryPart(target));
        if (free >= 0 && free < 1000) {
            if (ModalSeam::instance().messageBox(&window, kExportCaption,
                                                 QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur "
                                                                "Verfügung.\nWollen Sie einen anderen Datenträger wählen?"),
                                                 MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
                continue;
            return;
        }
        break;
    }
    WDLGANIMATION progress(&window, kExportCaption);
    progress.INFO(QStringLiteral("Festsetzung ") + code);
    progress.SHOW();
    // The one-record table is built where no live table can stand: a directory of our own.
    QTemporaryDir work;
    platform::Status status;
    const QString base = fileNameOf(withoutExtension(target));
    const QString tablePath = work.path() + u'/' + base + QStringLiteral(".DBF");
    const QString memoPath = work.path() + u'/' + base + QStringLiteral(".FPT");
    if (!work.isValid()) {
        status = platform::Status::failure(QStringLiteral("Ich kann kein temporäres Verzeichnis anlegen."));
    } else if (status = platform::xbase::Table::create(platform::fs::windowsPath(tablePath), table.DbStruct()); status.ok()) {
        MyServer copy(platform::fs::windowsPath(tablePath), false, false);
        bool copied = copy.Used() && copy.Append();
        for (int n = 1; copied && n <= table.FCount(); ++n) copied = copy.FieldPut(table.FieldName(n), table.FieldGet(n));
        copied = copied && copy.SaveRecord();
        if (!copied) status = platform::Status::failure(copy.ErrorText());
        copy.Close();
    }
    if (status.ok()) {
        const auto archive = platform::fs::nativePath(target);
        status = archive.ok() ? platform::zip::writeArchive(designationArchiveKind(), *archive, {tablePath, memoPath})
                              : archive.status();
    }
    progress.ENDDIALOG();
    if (!status.ok()) {
        WarningBox(&window, kExportCaption, QStringLiteral("Ich konnte die Festsetzung nicht exportieren!\n(") + status.message() + u')');
        return;
    }
    ModalSeam::instance().messageBox(&window, kExportCaption,
                                     QStringLiteral("Ich habe die Festsetzung in die Datei ") + target + QStringLiteral(" exportiert."),
                                     MB_OK | MB_ICONEXCLAMATION);
}

void CatalogueRecordCommands::PBIMPORT(wdtaObjVerw& window) {
    CurrentDirectoryKeeper keeper;
    const FileDialogResult chosen =
        ModalSeam::instance().openFile(&window, kImportCaption, QStringLiteral("*.FED"), archiveFilters());
    const QString file = chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
    if (file.isEmpty() || !platform::fs::isFile(file)) return;
    const auto native = platform::fs::nativePath(file);
    if (!native.ok()) return;
    // The archive is unpacked into the temporary directory before anything reaches the tables.
    const qint64 free = freeBytes(platform::fs::windowsPath(QDir::tempPath()));
    if (free >= 0 && free < QFileInfo(*native).size()) {
        ModalSeam::instance().messageBox(&window, QStringLiteral("Objektdaten importieren"),
                                         QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung."),
                                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    WDLGANIMATION progress(&window, kImportCaption);
    progress.INFO(QStringLiteral("Festsetzung ") + fileNameOf(file).remove(QStringLiteral(".FED")));
    progress.SHOW();
    QTemporaryDir work;
    const auto extracted = work.isValid() ? platform::zip::extractArchive(designationArchiveKind(), *native, work.path())
                                          : platform::Result<platform::zip::ExtractedArchive>::failure(
                                                QStringLiteral("Ich kann kein temporäres Verzeichnis anlegen."));
    if (!extracted.ok()) {
        progress.ENDDIALOG();
        WarningBox(&window, kImportCaption, QStringLiteral("Ich kann die Datei ") + file + QStringLiteral(" nicht importieren!\n(") +
                                                extracted.message() + u')');
        return;
    }
    MyServer archive(platform::fs::windowsPath(extracted->tablePath), true, true);
    if (!archive.Used()) {
        progress.ENDDIALOG();
        WarningBox(&window, kImportCaption, QStringLiteral("Ich kann die Datei ") + file + QStringLiteral(" nicht importieren!\n(") +
                                                archive.ErrorText() + u')');
        return;
    }
    dbObjVerw& table = window.Table();
    for (RecordWalk walk(archive, RecordWalk::FromTop); walk.more(); walk.next()) {
        const QString code = archive.FieldGetTrim("CODE_NR").trimmed();
        std::vector<platform::xbase::Value>& buffer = window.CopyBuffer();
        buffer.clear();
        for (int n = 1; n <= table.FCount(); ++n) {
            const int at = archive.FieldPos(table.FieldName(n));
            buffer.push_back(at > 0 ? archive.FieldGet(at) : platform::xbase::Value::nil());
        }
        PBNEU(window, code);
    }
    archive.Close();
    progress.ENDDIALOG();
}

void registerCatalogueRecordCommands() {
    setCatalogueWindowCommands([] { return std::make_unique<CatalogueRecordCommands>(); });
}

}  // namespace marovelion
