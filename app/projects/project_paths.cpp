/*
 * Decides which names and directory paths a project may have, derives proposed directories from
 * them and makes the directories on disk. Both checks work on the text alone and share two
 * helpers: one finds a character Windows-1252 lacks, the other a component no directory can be
 * called. MAKEPROJEKTPATHS puts its paths through checkDirectoryPath before it makes the first
 * level, so refused input leaves the disk as it was.
 */
#include "app/projects/project_paths.h"

#include "app/core/common/path_functions.h"
#include "app/core/common/project_base.h"
#include "app/core/startup/data_dictionary.h"
#include "app/core/startup/globals.h"
#include "platform/fs/file_ops.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"

namespace marovelion {

namespace {

using platform::Status;

// Holds the colon and both slashes too, so a caller must cut off the drive and split at the
// backslashes before it asks about a component.
const QString kForbidden = QStringLiteral("\\/:*?\"<>|");

// Why `component` cannot be the name of a directory; empty when it can.
QString componentFault(const QString& component) {
    // An empty component has no fault here: checkProjectName refuses a blank name beforehand, and
    // checkDirectoryPath splits without empty parts.
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar c = component.at(i);
        if (c.unicode() < 0x20) return QStringLiteral("enthält ein Steuerzeichen");
        if (kForbidden.contains(c)) return QStringLiteral("enthält das Zeichen %1").arg(c);
    }
    // Asked before the trailing dot, which both of these have as well, so that they get a text of
    // their own. A dot inside, as in "a.b", passes.
    if (component == u"." || component == u"..") return QStringLiteral("darf nicht \"%1\" sein").arg(component);
    if (component.endsWith(u'.')) return QStringLiteral("darf nicht auf einen Punkt enden");
    return {};
}

// The first character of `text` the register cannot store, empty when it stores them all: it
// keeps names and paths in Windows-1252, and a character without a byte there would come back
// as "?" and name another project or directory.
QString unstorableCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        // A character beyond 16 bits takes two units in a QString, so a high surrogate brings its
        // successor along and the message shows a whole character.
        if (!platform::xbase::windows1252Byte(text.at(i), &byte))
            return text.mid(i, text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1);
    }
    return {};
}

}  // namespace

QString projectBaseDirectory() { return ReadProjectBase().inEffect(); }

// Climbs one backslash at a time: "D:\a\b" is tried, then "D:\a", then "D:\"; if that is no folder
// either, the path becomes empty and the loop ends. A text without a backslash is tried once.
QString existingFolderOf(const QString& windowsPath) {
    QString folder = windowsPath.trimmed();
    while (folder.size() > 3 && folder.endsWith(u'\\')) folder.chop(1);
    while (!folder.isEmpty()) {
        if (platform::fs::isDirectory(folder)) return folder;
        const qsizetype cut = folder.lastIndexOf(u'\\');
        if (cut < 0) return {};
        // "D:\" is the last step up.
        folder = cut <= 2 ? (folder.size() > 3 ? folder.left(3) : QString()) : folder.left(cut);
    }
    return {};
}

Status checkProjectName(const QString& name) {
    QString trimmed = name;
    trimmed = platform::xbase::Trim(trimmed);
    if (trimmed.trimmed().isEmpty()) return Status::failure(QStringLiteral("Bitte geben Sie einen Projektnamen ein!"));
    // A name the register cannot store is refused for that alone: it may well be a directory name.
    if (const QString character = unstorableCharacter(trimmed); !character.isEmpty())
        return Status::failure(
            QStringLiteral("Der Projektname \"%1\" enthält das Zeichen \"%2\", das die Projekttabelle nicht "
                           "speichern kann!\r\nErlaubt sind die Zeichen des westeuropäischen Zeichensatzes "
                           "(Windows-1252).")
                .arg(trimmed, character));
    // Both values go into one arg call, which fills the places in a single pass, so a "%2" typed
    // in the name stays as typed. Chained calls would replace it with the fault.
    if (const QString fault = componentFault(trimmed); !fault.isEmpty())
        return Status::failure(
            QStringLiteral("Der Projektname \"%1\" %2 und kann kein Verzeichnisname sein!\r\n"
                           "Nicht erlaubt sind die Zeichen \\ / : * ? \" < > | sowie \".\" und \"..\".")
                .arg(trimmed, fault));
    return Status::success();
}

Status checkDirectoryPath(const QString& fullPath) {
    // The length is asked first because the three characters are then read by index.
    if (fullPath.size() < 3 || !fullPath[0].isLetter() || fullPath[1] != u':' || fullPath[2] != u'\\')
        return Status::failure(
            QStringLiteral("Das Verzeichnis \"%1\" ist kein vollständiger Pfad mit Laufwerk!").arg(fullPath));
    if (const QString character = unstorableCharacter(fullPath); !character.isEmpty())
        return Status::failure(
            QStringLiteral("Das Verzeichnis \"%1\" enthält das Zeichen \"%2\", das die Projekttabelle nicht "
                           "speichern kann!")
                .arg(fullPath, character));
    // The first three characters are the drive, whose colon componentFault would refuse. Empty
    // parts are dropped, so a trailing backslash is allowed and "D:\" alone passes.
    const QStringList components = fullPath.mid(3).split(u'\\', Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (const QString fault = componentFault(component); !fault.isEmpty())
            return Status::failure(QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden: \"%2\" %3!")
                                       .arg(fullPath, component, fault));
    }
    return Status::success();
}

QString proposedDrawingsDirectory(const QString& base, const QString& name) {
    QString trimmed = name;
    trimmed = platform::xbase::Trim(trimmed);
    return MAKEFULLPATHNAME(base) + trimmed + QStringLiteral("\\CAD");
}

QString siblingProposal(const QString& directory, const QString& word, const QString& suffix) {
    // For "D:\Projekte\Nord\CAD" k is 16 and left(k) is "D:\Projekte\Nord", so the suffix has to
    // bring its own backslash.
    const int k = directory.lastIndexOf(u'\\');
    if (k >= 0 && directory.mid(k + 1) == word) return directory.left(k) + suffix;
    return directory;
}

QStringList projectPathFields() {
    return {QStringLiteral("Z_PFAD"), QStringLiteral("T_PFAD"), QStringLiteral("R_PFAD"),
            QStringLiteral("S_PFAD"), QStringLiteral("K_PFAD"), QStringLiteral("M_PFAD")};
}

void settleProjectTables(const QStringList& directories) {
    QStringList settled;
    for (const QString& directory : directories) {
        const QString dir = directory.trimmed();
        // Several fields may name one directory; it is settled once, even when spelt in another
        // case.
        if (dir.isEmpty() || settled.contains(dir, Qt::CaseInsensitive)) continue;
        settled << dir;
        FinishTableSwaps(dir);
    }
}

Status MAKEPROJEKTPATHS(const QStringList& paths) {
    QStringList full;
    for (const QString& p : paths) {
        QString path = p;
        path = platform::xbase::Trim(path);
        if (path.isEmpty()) continue;
        // Slashes are turned before the check, which refuses "/" inside a component.
        path = MAKEFULLPATHNAME(path).replace(u'/', u'\\');
        if (Status s = checkDirectoryPath(path); !s.ok()) return s;
        full << path;
    }
    Status result = Status::success();
    for (const QString& path : full) {
        // Starts as "Z:" and grows by a component a round: "Z:\Projekte", then "Z:\Projekte\Nord".
        // A directory listed twice simply exists the second time.
        QString level = path.left(2);
        for (const QString& component : path.mid(3).split(u'\\', Qt::SkipEmptyParts)) {
            level += u'\\' + component;
            if (platform::fs::isDirectory(level)) continue;
            if (Status s = platform::fs::makeDirectory(level); !s.ok()) {
                // The first failure is the one reported; the paths after it are still tried.
                if (result.ok()) result = s;
                break;  // nothing below a level that could not be made
            }
        }
    }
    return result;
}

}  // namespace marovelion
