// The file an export writes, as every export of the program chooses it: the save dialog, shown
// again until the name is one to write to.
//
//   1. The save dialog; a cancelled one (or an empty name) ends the choice, nothing chosen.
//      The caller's source gone meanwhile (`sourceExists`) ends it too.
//   2. The name gets the caller's suffix (`withSuffix`).
//   3. A name the caller refuses (`refusal`, such as a live table of the data directory) is
//      said in a box and the dialog comes again.
//   4. What killed table-copy exports left in the folder is finished or undone
//      (clearKilledExports, table_copy_journal.h). Then a file of that name (or the one
//      `existingFile` names) asks "Dieser Ordner enthält bereits
//      eine Datei namens ..." with Yes, No and Cancel, No the default: Yes goes on, No shows
//      the dialog again, Cancel ends.
//   5. The free-space rule: the volume of the directory the file goes into must have at least
//      `neededBytes` free (unknown counts as room); else "Auf dem gewählten Datenträger steht
//      nicht genügend Speicherplatz zur Verfügung." asks for another one: Yes shows the dialog
//      again, No ends.
// An owner closed inside any of its dialogs or boxes (a call their loop served) ends the
// choice, nothing chosen. The lines of a box are joined by CR LF.
#pragma once

#include "platform/base/result.h"
#include "platform/gui/modal_seam.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace marovelion {

struct ExportTargetChoice {
    QWidget* owner = nullptr;
    QString dialogCaption;
    QString questionCaption;  // of the replace question and of a refusal
    QString spaceCaption;     // of the free-space question
    QString proposedName;
    std::vector<platform::gui::FileFilter> filters;
    int filterIndex = 1;
    qint64 neededBytes = 0;
    std::function<QString(const QString& chosen)> withSuffix;
    std::function<bool()> sourceExists;
    std::function<platform::Status(const QString& file, int filterIndex)> refusal;
    // The existing file the replace question names; "" for none. Default: the file itself.
    std::function<QString(const QString& file, int filterIndex)> existingFile;
};

struct ExportTarget {
    QString file;  // Windows form; empty: nothing chosen
    int filterIndex = 1;
    bool replaceAgreed = false;  // the user agreed to replace an existing file
};

ExportTarget chooseExportTarget(const ExportTargetChoice& choice);

// The free bytes of the volume holding `windowsPath` (a directory, or a file's directory);
// -1 when unknown.
qint64 freeBytes(const QString& windowsPath);

// The free-space rule of every export and import: room unless the volume is known to have
// fewer than `bytes` free.
bool hasRoomFor(const QString& windowsPath, qint64 bytes);

}  // namespace marovelion
