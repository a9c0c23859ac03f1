/*
 * Runs the save dialog in a loop until a name passes every check or the user gives up. Each round
 * builds a fresh target and takes it through suffix, refusal, settling of killed exports, replace
 * question and free space, in that order; a failed step either starts the next round or returns an
 * empty target. All dialogs and boxes go through ModalSeam, and after each one the owner is
 * checked before it is used again.
 */
#include "app/core/common/export_target.h"

#include "app/core/common/table_copy_journal.h"

#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <QPointer>

namespace marovelion {

using namespace platform::gui;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

// An existing directory is measured itself; any other path is measured through its parent, so a
// file need not exist yet.
qint64 freeBytes(const QString& windowsPath) {
    const auto native = platform::fs::nativePath(windowsPath);
    if (!native.ok()) return -1;
    const QFileInfo info(*native);
    const QStorageInfo volume(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    return volume.isValid() ? volume.bytesAvailable() : -1;
}

bool hasRoomFor(const QString& windowsPath, qint64 bytes) {
    const qint64 free = freeBytes(windowsPath);
    // Unknown space (-1) counts as room, so a volume that can't be measured doesn't block an
    // export.
    return free < 0 || free >= bytes;
}

ExportTarget chooseExportTarget(const ExportTargetChoice& choice) {
    ModalSeam& seam = ModalSeam::instance();
    // Each dialog's and box's loop may serve a call that closes the owner: the choice then ends
    // with nothing chosen, and no box is given the freed owner.
    const QPointer<QWidget> owner(choice.owner);
    // A choice made without an owner has a null pointer from the start; only an owner that was
    // given and has since been destroyed counts as gone.
    const auto ownerGone = [&] { return choice.owner && !owner; };
    for (;;) {
        const FileDialogResult chosen =
            seam.saveFile(choice.owner, choice.dialogCaption, choice.proposedName, choice.filters, choice.filterIndex);
        if (ownerGone()) return {};
        QString file = chosen.accepted && !chosen.files.isEmpty() ? chosen.files.first() : QString();
        if (file.isEmpty() || (choice.sourceExists && !choice.sourceExists())) return {};
        // The suffix comes first, so that the refusal, the replace question and the caller all see
        // the final name. replaceAgreed starts as false in each round: a Yes given for an earlier
        // name never carries over to another one.
        ExportTarget target{choice.withSuffix ? choice.withSuffix(file) : file, chosen.filterIndex, false};
        if (choice.refusal) {
            if (const platform::Status refused = choice.refusal(target.file, target.filterIndex); !refused.ok()) {
                seam.messageBox(choice.owner, choice.questionCaption, refused.message(), MB_OK | MB_ICONEXCLAMATION);
                if (ownerGone()) return {};
                continue;
            }
        }
        // What a killed export left in that folder is finished or undone first, so that the
        // question names only what is there whole (an export, or another's file), never the
        // memo a cut-off export had put in place before its table.
        if (const auto folder = platform::fs::nativePath(platform::fs::directoryPart(target.file)); folder.ok())
            clearKilledExports(*folder);
        // The caller's lookup may name a companion file instead of the chosen one; without a
        // lookup only the chosen file is tested.
        const QString existing = choice.existingFile ? choice.existingFile(target.file, target.filterIndex)
                                 : platform::fs::exists(target.file) ? target.file
                                                                     : QString();
        if (!existing.isEmpty()) {
            const int answer = seam.messageBox(choice.owner, choice.questionCaption,
                                               QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") +
                                                   existing + QStringLiteral(".") + kLineBreak +
                                                   QStringLiteral("Soll die vorhandene Datei ersetzt werden?"),
                                               MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION);
            if (ownerGone()) return {};
            if (answer == IDNO) continue;
            // Any answer but Yes or No ends the choice, so a closed box never counts as consent.
            if (answer != IDYES) return {};
            target.replaceAgreed = true;
        }
        if (!hasRoomFor(platform::fs::directoryPart(target.file), choice.neededBytes)) {
            const int answer = seam.messageBox(
                choice.owner, choice.spaceCaption,
                QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung.") +
                    kLineBreak + QStringLiteral("Wollen Sie einen anderen Datenträger wählen?"),
                MB_YESNO | MB_ICONEXCLAMATION);
            // Another round needs both the Yes and a living owner, since the dialog is opened on
            // that owner.
            if (answer == IDYES && !ownerGone()) continue;
            return {};
        }
        return target;
    }
}

}  // namespace marovelion
