/*
 * Collects what went wrong at the start and shows it as logged warning boxes. showStartupNotices
 * takes the table engine's read-only and repair lists, then the notes queued through
 * noteAtStartup. The queue and the flag for the write problem are function statics, so they last
 * from call to call.
 */
#include "app/core/startup/startup_notices.h"

#include "app/core/common/program_log.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_notes.h"

#include <QFile>
#include <QStringList>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace marovelion {

namespace {

const QString kCaption = QStringLiteral("Korvalin Marovelion 5");

QStringList& pending() {
    static QStringList list;
    return list;
}

// Becomes true only when a write problem is about to be shown; a call that finds none leaves the
// next call to check again.
bool& writeProblemTold() {
    static bool told = false;
    return told;
}

// The text completes a sentence after a colon, hence the lower case and the missing full stop.
QString why(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("Sie haben dort keine Schreibrechte");
    case EROFS: return QStringLiteral("es liegt auf einem schreibgeschützten Laufwerk");
    case ENOENT: return QStringLiteral("es ist nicht vorhanden");
    default: return QStringLiteral("es ist nicht erreichbar");
    }
}

void show(QWidget* owner, const QString& text) {
    // Works on a copy, so the log gets one line while the box keeps its line breaks.
    LOGGING(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    platform::gui::ModalSeam::instance().messageBox(owner, kCaption, text,
                                                    platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
}

}  // namespace

void noteAtStartup(const QString& text) { pending() << text; }

QString dataDirectoryWriteProblem(const QString& directory) {
    platform::Result<QString> native = platform::fs::nativePath(directory);
    // A path that cannot be mapped counts as no problem here; the caller can still report
    // read-only tables.
    if (!native.ok()) return {};
    if (::access(QFile::encodeName(*native).constData(), W_OK) == 0) return {};
    // Saved at once, since the calls that build the text may change errno.
    const int err = errno;
    return QStringLiteral(
               "Das Datenverzeichnis \"%1\" kann nicht beschrieben werden: %2.\r\n"
               "Die Tabellen werden nur zum Lesen geöffnet; neue Projekte und Änderungen können nicht "
               "gespeichert werden.\r\n(Systemmeldung: %3)")
        .arg(directory, why(err), QString::fromLocal8Bit(std::strerror(err)));
}

void showStartupNotices(QWidget* owner, const QString& dataDirectory) {
    // Taken before the flag is tested, so the list is fetched even when the problem has already
    // been told.
    QStringList readOnly = platform::xbase::takeReadOnlyFallbacks();
    if (!writeProblemTold()) {
        QString problem = dataDirectoryWriteProblem(dataDirectory);
        // The directory may be writable while its files are not: the tables say it then.
        if (problem.isEmpty() && !readOnly.isEmpty()) {
            for (QString& path : readOnly) path = platform::fs::windowsPath(path);
            problem = QStringLiteral(
                          "Diese Tabellen können nicht beschrieben werden und werden nur zum Lesen "
                          "geöffnet; Änderungen an ihnen können nicht gespeichert werden:\r\n%1")
                          .arg(readOnly.join(QStringLiteral("\r\n")));
        }
        if (!problem.isEmpty()) {
            // Set before the box opens, so a call made while it is showing does not repeat it.
            writeProblemTold() = true;
            show(owner, problem);
        }
    }
    // With a header count of 120 and 117 whole records, %2 becomes 120 and both %3 become 117.
    for (const platform::xbase::CountRepair& r : platform::xbase::takeCountRepairs())
        show(owner,
             QStringLiteral("Die Tabelle \"%1\" war beschädigt: Ihr Kopf zählt %2 Datensätze, die Datei enthält "
                            "aber nur %3 vollständige.\r\nSie wurde auf %3 Datensätze berichtigt. Die Datei, wie "
                            "sie vorher war, liegt als \"%4\" daneben.")
                 .arg(platform::fs::windowsPath(r.path), QString::number(r.headerCount),
                      QString::number(r.recordsInFile), platform::fs::windowsPath(r.copy)));
    // Empties the queue first: a note added while a box is open waits for the next call and cannot
    // disturb the loop.
    const QStringList notes = std::exchange(pending(), {});
    for (const QString& text : notes) show(owner, text);
}

}  // namespace marovelion
