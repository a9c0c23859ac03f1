#include "app/core/startup/reorganisation.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "platform/base/text_file.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/open_files.h"
#include "platform/fs/path_map.h"
#include "platform/fs/regular_file.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/std/my_dir.h"
#include "platform/xbase/lock_wait.h"
#include "platform/xbase/table_hold.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace marovelion {

namespace {

const QString kReorgFile = QStringLiteral("REORG.TXT");
// A request names a few masks; one larger than this is no request of the program's.
constexpr qint64 kLargestRequest = 1 << 20;

QString installationDirectory() { return WorkDir().toUpper().replace(QStringLiteral("DBK\\"), QString()); }

bool staysInside(const QString& mask) {
    if (mask.startsWith(u'\\') || mask.startsWith(u'/') || (mask.size() > 1 && mask[1] == u':')) return false;
    const QStringList parts = QString(mask).replace(u'/', u'\\').split(u'\\');
    return !parts.contains(QStringLiteral(".."));
}

// The program asks only for index files (*.NTX, *.CDX): a mask of any other files, or one whose
// extension is left open, is not carried out. The tables rebuild an index that is gone; they
// cannot rebuild a table, a memo or a program.
bool namesIndexFiles(const QString& mask) {
    const QString extension = platform::fs::extensionPart(platform::fs::fileNamePart(mask)).toUpper();
    return extension == u"NTX" || extension == u"CDX";
}

enum class IndexDeletion { Deleted, HeldHere, HeldElsewhere, Kept };

// Deletes an index file with its table (the DBF of the same base name beside it) held
// exclusively, so that no workstation has the table open while its index goes. A table this
// process has open keeps its index, as the file itself would refuse; one that another
// workstation has open keeps it for the next start. An index beside no table of its name is
// nobody's to delete, and one whose table the user may not write cannot be held: both are
// kept (Kept, with `why`) and never asked for again.
IndexDeletion deleteIndexFile(const QString& path, QString* why) {
    QString table = path.left(path.size() - platform::fs::extensionPart(path).size()) + QStringLiteral("DBF");
    const auto nativeTable = platform::fs::nativePath(table);
    const auto nativeIndex = platform::fs::nativePath(path);
    if ((nativeTable.ok() && platform::fs::isHeldOpen(*nativeTable)) ||
        (nativeIndex.ok() && platform::fs::isHeldOpen(*nativeIndex)))
        return IndexDeletion::HeldHere;
    if (!nativeTable.ok() || !QFileInfo(*nativeTable).isFile()) {
        *why = QStringLiteral("keine Tabelle %1 gehört dazu").arg(platform::fs::fileNamePart(table));
        return IndexDeletion::Kept;
    }
    if ((platform::fs::nativeFileAttributes(*nativeTable) & platform::fs::kReadOnly) ||
        ::access(QFile::encodeName(*nativeTable).constData(), W_OK) != 0) {
        *why = QStringLiteral("die Tabelle %1 ist schreibgeschützt").arg(platform::fs::fileNamePart(table));
        return IndexDeletion::Kept;
    }
    platform::Result<platform::xbase::TableHold> hold = platform::xbase::TableHold::take(table);
    if (!hold.ok()) {
        *why = hold.message();
        // Only a table another workstation has open is waited for; a table that cannot be read
        // keeps its index like any other that cannot be held.
        return hold.kind() == platform::ErrorKind::HeldElsewhere ? IndexDeletion::HeldElsewhere : IndexDeletion::Kept;
    }
    if (!hold->held()) {
        // The table went between the look and the hold: its index is kept like any other orphan.
        *why = QStringLiteral("keine Tabelle %1 gehört dazu").arg(platform::fs::fileNamePart(table));
        return IndexDeletion::Kept;
    }
    const platform::Status deleted = platform::fs::deleteFile(path);
    if (!deleted.ok()) {
        *why = deleted.message();
        return IndexDeletion::HeldHere;
    }
    return IndexDeletion::Deleted;
}

bool writeRequest(const QByteArray& content) {
    auto path = platform::fs::nativePath(WorkDir() + kReorgFile);
    if (!path) return false;
    // Written beside and put in place whole: a kill leaves the old request or the new one, and a
    // FIFO under its name (anyone may lay one down in the shared folder) neither holds the
    // program nor gets the lines.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(content) == content.size() && file.commit();
}

// The highest P_NR of the register, from a pass over the records (the request has usually
// just deleted PROJEKTE.CDX, so the number order may be gone). A project only marked deleted
// keeps its number (its drawing rows stay), so every record counts. Nothing when the register
// cannot be read.
std::optional<double> lastProjectNumber(const QString& projects) {
    MyServer table(projects, true, false, QStringLiteral("DBFCDX"));
    if (!table.Used()) {
        LOGGING(QStringLiteral("REORG.TXT: ") + projects + QStringLiteral(" nicht geöffnet: ") + table.ErrorText());
        return std::nullopt;
    }
    double lastNumber = 0;
    table.SetOrder(0);
    const std::uint32_t count = table.RecCount();
    for (std::uint32_t recno = 1; recno <= count && table.GoTo(recno) && !table.EoF(); ++recno)
        lastNumber = std::max(lastNumber, table.FieldGet("P_NR").numberValue());
    table.Close();
    return lastNumber;
}

// Raises the counter "P_NR" to the number after `lastNumber`, under the row's lock, waited for
// as every other change of the counter waits. FALSE when the correction could not be made.
bool raiseProjectCounter(double lastNumber, int lockWaitMs) {
    dbAutoInc counter(WorkDir() + QStringLiteral("AUTOINC.DBF"));
    if (!counter.Used()) {
        LOGGING(QStringLiteral("REORG.TXT: Zähler P_NR nicht geöffnet: ") + counter.ErrorText());
        return false;
    }
    if (!counter.SeekExact(platform::xbase::Value(QStringLiteral("P_NR"))))
        return counter.LastStatus().ok();  // no row: nothing to put in line
    const std::uint32_t rec = counter.RecNo();
    const platform::Status locked = platform::xbase::waitForLock(
        [&] { return counter.RLock(rec); }, std::chrono::milliseconds(lockWaitMs),
        QStringLiteral("REORG.TXT: Zähler P_NR gesperrt, die Angleichung folgt beim nächsten Start"));
    if (!locked.ok()) {
        LOGGING(locked.message());
        return false;
    }
    // The counter never goes back: a number it gave out may belong to a project that is gone
    // from the table but not from the drawings and result tables that carry it.
    const qint64 next =
        std::max(static_cast<qint64>(counter.FieldGet("COUNTER").numberValue()), static_cast<qint64>(lastNumber) + 1);
    const bool stored =
        counter.FieldPut("COUNTER", platform::xbase::Value(next)) && counter.SaveRecord() && counter.Commit();
    if (!stored) LOGGING(QStringLiteral("REORG.TXT: Zähler P_NR nicht gespeichert: ") + counter.ErrorText());
    counter.Unlock();
    counter.Close();
    return stored;
}

}  // namespace

platform::Status WriteReorgRequest() {
    if (writeRequest("DBK\\*.NTX\r\nDBK\\*.CDX\r\n")) return {};
    return platform::Status::failure(
        QStringLiteral("Die Datei %1 konnte nicht geschrieben werden").arg(WorkDir() + kReorgFile));
}

void CHKREORG(int lockWaitMs) {
    const QString request = WorkDir() + kReorgFile;
    if (!platform::fs::exists(request)) return;
    std::optional<QByteArray> content;
    // Anyone may lay down a file of this name in the shared data directory: a FIFO or device
    // would hold the start for ever, and what it sent would be nobody's request.
    if (auto path = platform::fs::nativePath(request)) {
        QByteArray bytes;
        if (platform::fs::readRegularFile(*path, kLargestRequest, &bytes) == platform::fs::RegularFileError::None)
            content = bytes;
    }
    const QString install = installationDirectory();
    // What another workstation keeps open stays asked for, file by file.
    QStringList left;
    // Another editor may have written the request: UTF-16 or UTF-8 with a byte-order mark, LF
    // or CR LF line ends.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QString text = content ? platform::decodeTextFile(*content).text : QString();
    int masks = 0;
    int carriedOut = 0;
    for (const QString& raw : text.split(lineEnd)) {
        QString line = raw;
        while (!line.isEmpty() && line[0] == u' ') line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(u';')) continue;
        ++masks;
        if (!staysInside(line)) {
            LOGGING(QStringLiteral("REORG.TXT: Eintrag außerhalb der Installation übersprungen: ") + line);
            continue;
        }
        if (!namesIndexFiles(line)) {
            LOGGING(QStringLiteral("REORG.TXT: Eintrag nennt keine Indexdateien, übersprungen: ") + line);
            continue;
        }
        ++carriedOut;
        const QString part = platform::fs::directoryPart(line);
        for (const MyDirEntry& entry : MyDir(install + line)) {
            QString why;
            const IndexDeletion done = deleteIndexFile(install + part + entry.name, &why);
            if (done == IndexDeletion::Kept)
                LOGGING(QStringLiteral("REORG.TXT: ") + part + entry.name + QStringLiteral(" bleibt: ") + why);
            if (done == IndexDeletion::HeldElsewhere) {
                LOGGING(QStringLiteral("REORG.TXT: ") + part + entry.name +
                        QStringLiteral(" bleibt für den nächsten Start: ") + why);
                if (!left.contains(part + entry.name, Qt::CaseInsensitive)) left << part + entry.name;
            }
        }
    }

    bool counted = true;
    const QString projects = WorkDir() + QStringLiteral("PROJEKTE.DBF");
    if (platform::fs::exists(projects)) {
        const std::optional<double> last = lastProjectNumber(projects);
        counted = last && raiseProjectCounter(*last, lockWaitMs);
    }
    // A request that could not be read, or none of whose lines could be, stays as it was: it
    // asked for something this start did not do, and whoever wrote it can still see it.
    if (!content || (masks > 0 && carriedOut == 0)) {
        LOGGING(QStringLiteral("REORG.TXT bleibt unverändert: keine seiner Zeilen konnte ausgeführt werden"));
        return;
    }
    if (left.isEmpty() && counted) {
        // A request that stays is worked off once more at the next start, which finds nothing left to do.
        (void)platform::fs::deleteFile(request);
        return;
    }
    // The request stays for the next start: the files still asked for, and a request without
    // them still puts the counter in line.
    QString rest;
    for (const QString& file : left) rest += file + QStringLiteral("\r\n");
    if (!counted) rest += QStringLiteral("; Projektzähler angleichen\r\n");
    // Windows-1252 as the program writes it; a name with a character it has no byte for in
    // UTF-8 with its mark, since a "?" in its place would be a wildcard for other indexes.
    bool fits = true;
    for (const QChar c : rest) {
        unsigned char byte = 0;
        fits = fits && platform::windows1252Byte(c, &byte);
    }
    if (!writeRequest(platform::encodeTextFile(
            rest, fits ? platform::TextEncoding::Windows1252 : platform::TextEncoding::Utf8WithBom)))
        LOGGING(QStringLiteral("REORG.TXT nicht geschrieben"));
}

bool EXTRASREORGANISATION(const ReorganisationShell& shell) {
    using namespace platform::gui;
    const int answer = ModalSeam::instance().messageBox(
        shell.window, QStringLiteral("Datenreorganisation"),
        QStringLiteral("Das Programm muß nach der Reorganisation neu gestartet werden!\r\n"
                       "Wollen Sie die Reorganisation jetzt durchführen?"),
        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
    // The box below says that the program ends: a window that keeps its edits (its Cancel)
    // would keep it running, so the windows close first, and their tables with them.
    if (shell.closeWindows && !shell.closeWindows()) return false;
    const auto status = [&](const QString& text) {
        if (shell.statusText) shell.statusText(text);
    };
    // An index whose table another workstation has open stays; the request below asks the
    // next start for it again.
    for (const char* mask : {"*.NTX", "*.CDX"}) {
        for (const MyDirEntry& entry : MyDir(WorkDir() + QString::fromLatin1(mask))) {
            status(QStringLiteral("Lösche Indexdatei ") + entry.name);
            QString why;
            const IndexDeletion done = deleteIndexFile(WorkDir() + entry.name, &why);
            if (done == IndexDeletion::HeldElsewhere || done == IndexDeletion::Kept)
                LOGGING(QStringLiteral("Datenreorganisation: ") + entry.name + QStringLiteral(" bleibt: ") + why);
        }
    }
    if (shell.checkProjectTable) shell.checkProjectTable();
    ModalSeam::instance().beep(0);
    // Without the request an index left for another workstation stays for good: the log says so.
    if (const platform::Status asked = WriteReorgRequest(); !asked.ok())
        LOGGING(QStringLiteral("Datenreorganisation: ") + asked.message());
    status(QString());
    InfoBox(shell.window, QStringLiteral("Datenreorganisation"),
            QStringLiteral("Reorganisation abgeschlossen, das Programm wird beendet!"));
    if (shell.endWithoutQuestion) shell.endWithoutQuestion();
    return true;
}

}  // namespace marovelion
