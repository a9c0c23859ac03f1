/*
 * Joins a page's Windows directory and a file name into a checked path, and deletes, imports or
 * newly creates files on that basis. Deleting and importing go through fileInDirectory first and
 * then, for a table that goes or is replaced, through holdIfTable, whose hold lasts until the file
 * operation is over. Paths stay in Windows spelling until Qt has to compare real files; nativePath
 * converts them there. The current drive and directory are shared state of the platform layer,
 * which CHANGEPATH moves and spelledPath sets back.
 */
#include "app/projects/project_files.h"

#include "app/core/common/language_texts.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/gui/modal_seam.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table_hold.h"
#include "platform/xdg/mime_apps.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

namespace marovelion {

using platform::Result;
using platform::Status;

bool CHANGEPATH(const QString& path) {
    const QString p = path.trimmed();
    // The length is tested first because p[1] needs two characters. Without a drive the whole text
    // goes to setCurrentDirectory, and the current drive is not set here.
    if (p.size() < 2 || p[1] != QLatin1Char(':')) return platform::fs::setCurrentDirectory(p).ok();
    if (!platform::fs::setCurrentDrive(p[0]).ok()) return false;
    // "D:\PLAN\CAD\" gives \PLAN\CAD\ on drive D; a drive-relative "D:PLAN" is taken relative
    // to that drive's current directory.
    return platform::fs::setCurrentDirectory(p.mid(2)).ok();
}

QString currentDirectoryPath() {
    QString dir = platform::fs::currentDirectory();
    // The layer answers the directory with its drive ("Z:\P\CAD") or without ("\P\CAD").
    if (!(dir.size() > 1 && dir[1] == QLatin1Char(':')))
        dir = QString(platform::fs::currentDrive()) + QLatin1Char(':') + dir;
    return platform::fs::withTrailingBackslash(dir);
}

QString spelledPath(const QString& directory, const QString& name) {
    // Kept with its drive, so that going back also works when the directory lies on another drive.
    const QString before = currentDirectoryPath();
    CHANGEPATH(directory.trimmed());
    QString path = currentDirectoryPath() + name;
    CHANGEPATH(before);
    while (path.contains(QStringLiteral("\\\\"))) path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

Result<QString> fileInDirectory(const QString& directory, const QString& name) {
    // The trimmed name is both tested and joined: " .. " is refused, and "PLAN.DWG " becomes
    // "PLAN.DWG".
    const QString n = name.trimmed();
    bool control = false;
    for (QChar c : n) control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    // With separators and colons refused, "." and ".." matter only as the whole name, so
    // "A..B.DWG" passes. The colon also stops drive-relative names such as "C:X.DBF".
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1Char('\\')) ||
        n.contains(QLatin1Char('/')) || n.contains(QLatin1Char(':')) || control)
        return Result<QString>::failure(QStringLiteral("Der Dateiname „%1“ ist ungültig.").arg(name));
    QString dir = directory.trimmed();
    if (dir.isEmpty()) return Result<QString>::failure(QStringLiteral("Es ist kein Verzeichnis angegeben."));
    return platform::fs::withTrailingBackslash(dir) + n;
}

namespace {

// A table of the directory (its DBF) is had exclusively while its file goes or is replaced: a
// workstation that has it open would go on with a file that is no longer the table. Other files
// need no hold.
Result<platform::xbase::TableHold> holdIfTable(const QString& file) {
    // For other files an empty hold is answered as a success, so callers test one Result in both
    // cases.
    if (!file.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive)) return platform::xbase::TableHold();
    return platform::xbase::TableHold::take(file);
}

}  // namespace

Status deleteFileInDirectory(const QString& directory, const QString& name) {
    const Result<QString> file = fileInDirectory(directory, name);
    if (!file) return file.status();
    if (!platform::fs::isFile(*file))
        return Status::failure(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(*file));
    // The hold is a named local so that it lasts until deleteFile has returned; as a temporary it
    // would end before the deletion.
    const Result<platform::xbase::TableHold> hold = holdIfTable(*file);
    if (!hold) return hold.status();
    return platform::fs::deleteFile(*file);
}

OverwriteQuestion overwriteQuestion(const QString& targetName, const MyDirEntry& target, const QString& sourcePath,
                                    const MyDirEntry& source) {
    const QString br = QStringLiteral("\r\n");
    QString text = GETRESSTRING(QStringLiteral("Datei %text1% mit Datei %text2% überschreiben?"), 61003);
    // Both blocks are filled in by placeholder name, so the text from GETRESSTRING may have them
    // in either order.
    text.replace(QStringLiteral("%text1%"), br + br + targetName + QStringLiteral(", ") + QString::number(target.size) +
                                                QStringLiteral(" Bytes") + br + platform::xbase::DToC(target.date) +
                                                QStringLiteral(", ") + target.time + br + br);
    text.replace(QStringLiteral("%text2%"), br + sourcePath + QStringLiteral(", ") + QString::number(source.size) +
                                                QStringLiteral(" Bytes") + br + platform::xbase::DToC(source.date) +
                                                QStringLiteral(", ") + source.time + br + br);
    return {GETRESSTRING(QStringLiteral("Datei überschreiben?"), 61004), text};
}

namespace {

// A path that lists nothing gives a default entry, so the question can still be put together.
MyDirEntry entryOf(const QString& windowsPath) {
    const QList<MyDirEntry> found = MyDir(windowsPath);
    return found.isEmpty() ? MyDirEntry{} : found.first();
}

// Answers the common canonical path, or an empty string when the files differ. Links are resolved,
// so a link and its target count as one file. A missing file has an empty canonical path, and
// without the test for that two missing files would look the same.
QString sameFile(const QString& a, const QString& b) {
    const auto na = platform::fs::nativePath(a);
    const auto nb = platform::fs::nativePath(b);
    if (!na || !nb) return {};
    const QString ca = QFileInfo(*na).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(*nb).canonicalFilePath() ? ca : QString();
}

}  // namespace

int importFiles(QWidget* owner, const QString& directory, const QStringList& sourceWindowsPaths) {
    // A question's loop may serve a call that closes the owner's window, which may hold the
    // directory and the list: both are taken as they were asked for, and the copying stops.
    const QString into = directory;
    const QStringList sources = sourceWindowsPaths;
    const QPointer<QWidget> alive(owner);
    int copied = 0;
    for (const QString& source : sources) {
        // The part after the last backslash: "Z:\P\A.DWG" gives "A.DWG". A path ending in a
        // backslash gives an empty name, which fileInDirectory refuses, and the source is skipped.
        const QString name = source.section(QLatin1Char('\\'), -1);
        const Result<QString> target = fileInDirectory(into, name);
        if (!target || !platform::fs::isFile(source)) continue;
        bool replace = false;
        if (platform::fs::exists(*target)) {
            if (!sameFile(source, *target).isEmpty()) continue;  // the file itself dropped on its page
            const OverwriteQuestion q = overwriteQuestion(name, entryOf(*target), source, entryOf(source));
            const int answer = platform::gui::ModalSeam::instance().messageBox(
                owner, q.caption, q.text, platform::gui::MB_YESNO | platform::gui::MB_ICONEXCLAMATION);
            // A null owner makes the pointer null from the start, so owner is tested too;
            // otherwise an import without a window would stop after its first question.
            if (owner && !alive) break;
            if (answer != platform::gui::IDYES) continue;
            replace = true;
        }
        // Taken only after the Yes, so the table isn't held while the box waits, and kept to the
        // end of this pass, past the copying.
        const Result<platform::xbase::TableHold> hold = replace ? holdIfTable(*target) : platform::xbase::TableHold();
        if (!hold) {
            platform::gui::WarningBox(
                owner, GETRESSTRING(QStringLiteral("Datei überschreiben?"), 61004),
                hold.message() + QStringLiteral("\r\nIch ersetze sie nicht durch ") + source + QLatin1Char('.'));
            if (owner && !alive) break;
            continue;
        }
        // The third argument is false only when the user agreed to replace this very target.
        if (platform::fs::copyFile(source, *target, !replace).ok()) ++copied;
    }
    return copied;
}

namespace {

bool liesIn(const QString& canonicalFile, const QString& windowsDirectory) {
    const auto native = platform::fs::nativePath(windowsDirectory.trimmed());
    if (!native) return false;
    const QString dir = QFileInfo(*native).canonicalFilePath();
    // The added slash keeps neighbours apart: "/p/cad2/x" does not lie in "/p/cad". An empty dir
    // must be ruled out, since "/" alone would match every absolute path.
    return !dir.isEmpty() && (canonicalFile == dir || canonicalFile.startsWith(dir + QLatin1Char('/')));
}

}  // namespace

Result<platform::xdg::DesktopEntry> associatedApplication(const QString& fileName) {
    const QString none = QStringLiteral("Für Dateien dieses Typs ist kein Programm eingetragen.");
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The default type is what Qt answers for an unknown extension; it says nothing about which
    // program fits.
    if (!mime.isValid() || mime.isDefault()) return Result<platform::xdg::DesktopEntry>::failure(none);
    QStringList names{mime.name()};
    // The aliases follow the main name, so a program registered for an alias of the type is
    // considered too.
    names << mime.aliases();
    return platform::xdg::applicationForTypes(names);
}

Status newFileWithAssociatedProgram(const QString& directory, const QString& sampleName, const QString& mask,
                                    const QStringList& projectDirectories, const ApplicationStarter& starter) {
    // The sample only tells the file type: a listed file is not opened, and a made-up one
    // lies in a directory of its own outside the project.
    QString typeName;
    const Result<QString> listed = fileInDirectory(directory, sampleName);
    if (!sampleName.trimmed().isEmpty() && listed && platform::fs::isFile(*listed)) typeName = sampleName.trimmed();
    // Declared outside the block below so that the directory outlives the sample's use; its
    // destructor removes it.
    QTemporaryDir scratch;
    QString madeSample;
    // Reached when the list gave no usable file. The first two characters of the mask are cut off:
    // "*.xlsx" gives "xlsx" and the sample "DUMMY.xlsx".
    if (typeName.isEmpty()) {
        // The whole extension: the desktop's types have longer ones than three letters ("*.xlsx").
        const QString extension = mask.trimmed().mid(2);
        // "*.*" names no type: a file "DUMMY.*" would tell no program.
        if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ||
            extension.contains(QLatin1Char('/')) || extension.contains(QLatin1Char('\\')))
            return Status::failure(QStringLiteral("Bitte wählen Sie unter \"Dateityp\" den Typ der neuen Datei."));
        typeName = QStringLiteral("DUMMY.") + extension;
        if (!scratch.isValid())
            return Status::failure(
                QStringLiteral("Für die neue Datei kann kein temporäres Verzeichnis angelegt werden."));
        madeSample = scratch.filePath(typeName);
        QFile f(madeSample);
        if (!f.open(QIODevice::WriteOnly))
            return Status::failure(QStringLiteral("Für die neue Datei kann keine Musterdatei angelegt werden."));
        f.close();
    }
    const Result<platform::xdg::DesktopEntry> application =
        associatedApplication(madeSample.isEmpty() ? typeName : madeSample);
    // Starts as the result of the lookup, and is replaced by the refusal or by the result of the
    // start. None of these returns at once, so the removal of the sample below is reached in each
    // case.
    Status started = application.status();
    if (application) {
        const QString program = application->program();
        // Must come before the sample is removed, because a missing file has no canonical path.
        // With a listed file madeSample is empty and this comparison rules nothing out; the
        // project directories are still checked.
        bool safe = program != QFileInfo(madeSample).canonicalFilePath();
        for (const QString& dir : projectDirectories) safe = safe && !liesIn(program, dir);
        if (!safe) {
            started = Status::failure(
                QStringLiteral("Das Programm %1 liegt in einem Verzeichnis des Projekts und wird nicht gestartet.")
                    .arg(program));
        } else {
            // The program's own directory, unless the entry names one (GIO then takes that).
            const QString workDir = QFileInfo(program).absolutePath();
            // The empty list hands the program no file, so it opens without the sample.
            const Status s = starter ? starter(*application, workDir) : application->launch({}, workDir);
            started = s;
        }
    }
    if (!madeSample.isEmpty()) QFile::remove(madeSample);
    return started;
}

}  // namespace marovelion
