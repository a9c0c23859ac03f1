#include "app/catalogue/designation_archive.h"

#include "app/catalogue/wdta_obj_verw.h"
#include "app/core/common/export_target.h"
#include "app/core/common/language_texts.h"
#include "app/core/windows/wdlg_animation.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/table.h"
#include "platform/zip/table_archive.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

namespace marovelion {

using namespace platform::gui;

namespace {

const QString kExportCaption = QStringLiteral("Festsetzung exportieren");
const QString kImportCaption = QStringLiteral("Festsetzung importieren");

platform::zip::ArchiveKind designationArchiveKind() {
    return {QStringLiteral("Festsetzungsarchiv"), QStringLiteral("fed")};
}

std::vector<FileFilter> archiveFilters() {
    return {{QStringLiteral("Festsetzungs-Export-Datei"), QStringLiteral("*.FED")}};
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

}  // namespace

void exportDesignation(wdtaObjVerw& window) {
    // The archive holds the record as stored: its edits are saved or dropped first, as the user answers.
    const QPointer<wdtaObjVerw> self(&window);
    if (!window.SAVERECORD() || !self) return;
    dbObjVerw& table = window.Table();
    // The tree's root, an empty profile or a deleted record: there is nothing to write but a
    // blank record, which an import would then take for a designation.
    if (!table.Used() || table.Deleted() || table.CurrentCode().isEmpty()) {
        WarningBox(&window, kExportCaption,
                   QStringLiteral("Es ist keine Festsetzung ausgewählt, die ich exportieren kann."));
        return;
    }
    const QString code = table.CurrentCode();
    const QString caption = GETRESSTRING(kExportCaption, 5027);
    CurrentDirectoryKeeper keeper;
    ExportTargetChoice choice;
    choice.owner = &window;
    choice.dialogCaption = caption;
    choice.questionCaption = choice.spaceCaption = kExportCaption;
    choice.proposedName = code + QStringLiteral(".FED");
    choice.filters = archiveFilters();
    choice.neededBytes = 1000;
    choice.withSuffix = [](const QString& chosen) {
        return chosen.right(4).toUpper() == QLatin1String(".FED") ? chosen : chosen + QStringLiteral(".FED");
    };
    const QString target = chooseExportTarget(choice).file;
    // The dialog's and the boxes' loops may serve a call that closed the window.
    if (!self || target.isEmpty()) return;
    // The progress is the window's: closed from inside a box or a step, the window takes it along.
    const OwnedDialog<WDLGANIMATION> progress(&window, kExportCaption);
    progress->INFO(QStringLiteral("Festsetzung ") + code);
    progress->SHOW();
    if (!progress) return;
    // The one-record table is built where no live table can stand: a directory of our own.
    QTemporaryDir work;
    platform::Status status;
    const QString base = fileNameOf(withoutExtension(target));
    const QString tablePath = work.path() + u'/' + base + QStringLiteral(".DBF");
    const QString memoPath = work.path() + u'/' + base + QStringLiteral(".FPT");
    if (!work.isValid()) {
        status = platform::Status::failure(QStringLiteral("Ich kann kein temporäres Verzeichnis anlegen."));
    } else if (status = platform::xbase::Table::create(platform::fs::windowsPath(tablePath), table.DbStruct());
               status.ok()) {
        MyServer copy(platform::fs::windowsPath(tablePath), false, false);
        bool copied = copy.Used() && copy.Append();
        for (int n = 1; copied && n <= table.FCount(); ++n)
            copied = copy.FieldPut(table.FieldName(n), table.FieldGet(n));
        copied = copied && copy.SaveRecord();
        if (!copied) status = platform::Status::failure(copy.ErrorText());
        copy.Close();
    }
    if (status.ok()) {
        const auto archive = platform::fs::nativePath(target);
        status = archive.ok() ? platform::zip::writeArchive(designationArchiveKind(), *archive, {tablePath, memoPath})
                              : archive.status();
    }
    progress->ENDDIALOG();
    if (!status.ok()) {
        WarningBox(&window, kExportCaption,
                   QStringLiteral("Ich konnte die Festsetzung nicht exportieren!\n(") + status.message() + u')');
        return;
    }
    ModalSeam::instance().messageBox(
        &window, kExportCaption,
        QStringLiteral("Ich habe die Festsetzung in die Datei ") + target + QStringLiteral(" exportiert."),
        MB_OK | MB_ICONEXCLAMATION);
}

void importDesignations(wdtaObjVerw& window, const std::function<void(const QString& code)>& newRecord) {
    CurrentDirectoryKeeper keeper;
    // Every question's loop may serve a call that closes the window: the import ends with it.
    const QPointer<wdtaObjVerw> self(&window);
    const FileDialogResult chosen =
        ModalSeam::instance().openFile(&window, kImportCaption, QStringLiteral("*.FED"), archiveFilters());
    if (!self) return;
    const QString file = chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
    if (file.isEmpty() || !platform::fs::isFile(file)) return;
    const auto native = platform::fs::nativePath(file);
    if (!native.ok()) return;
    // The archive is unpacked into the temporary directory before anything reaches the tables.
    if (!hasRoomFor(platform::fs::windowsPath(QDir::tempPath()), QFileInfo(*native).size())) {
        ModalSeam::instance().messageBox(
            &window, QStringLiteral("Objektdaten importieren"),
            QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung."),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const OwnedDialog<WDLGANIMATION> progress(&window, kImportCaption);
    progress->INFO(QStringLiteral("Festsetzung ") + fileNameOf(file).remove(QStringLiteral(".FED")));
    progress->SHOW();
    if (!progress) return;
    QTemporaryDir work;
    const auto extracted = work.isValid()
                               ? platform::zip::extractArchive(designationArchiveKind(), *native, work.path())
                               : platform::Result<platform::zip::ExtractedArchive>::failure(
                                     QStringLiteral("Ich kann kein temporäres Verzeichnis anlegen."));
    if (!extracted.ok()) {
        progress->ENDDIALOG();
        WarningBox(&window, kImportCaption,
                   QStringLiteral("Ich kann die Datei ") + file + QStringLiteral(" nicht importieren!\n(") +
                       extracted.message() + u')');
        return;
    }
    MyServer archive(platform::fs::windowsPath(extracted->tablePath), true, true);
    if (!archive.Used()) {
        progress->ENDDIALOG();
        WarningBox(&window, kImportCaption,
                   QStringLiteral("Ich kann die Datei ") + file + QStringLiteral(" nicht importieren!\n(") +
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
        newRecord(code);
        // A new record's prompts and boxes serve other calls: the window may have gone with them.
        if (!progress) return;
    }
    archive.Close();
    progress->ENDDIALOG();
}

}  // namespace marovelion
