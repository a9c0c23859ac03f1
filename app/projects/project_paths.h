// The six directories of a project and how the new-project wizard makes them.
//
// A stored directory is a full path: drive letter, ":", backslashes, a trailing backslash
// (MAKEFULLPATHNAME). The wizard proposes the drawings directory below the base directory
// PROJEKT_PFAD of the preferences, as base + name + "\CAD", and the others as its siblings.
//
// Checks. A project name that a directory name cannot hold (\ / : * ? " < > |, control
// characters, a character Windows-1252 has no byte for, "." or "..", a trailing dot) is
// refused with a German text before anything is proposed or made; so is a directory path with such a component or a
// ".." step, so that the register creates directories only where the paths plainly say.
#pragma once

#include "app/core/startup/settings_keys.h"
#include "platform/base/result.h"

#include <QString>
#include <QStringList>

namespace marovelion {

// The preferences the wizard reads are those below kExtrasKey (HKEY_CURRENT_USER).

// The base directory new projects go under (ReadProjectBase().inEffect(), project_base.h).
QString projectBaseDirectory();

// The folder a folder picker opens in for `windowsPath`: the path itself when it is a folder,
// else its nearest folder above that exists; empty when none does.
QString existingFolderOf(const QString& windowsPath);

// The name as the wizard would make a directory of it (trailing blanks do not count).
platform::Status checkProjectName(const QString& name);
// A full directory path whose components are all names a directory can carry.
platform::Status checkDirectoryPath(const QString& fullPath);

// base (with a trailing backslash) + name + "\CAD"; the name without trailing blanks.
QString proposedDrawingsDirectory(const QString& base, const QString& name);
// The wizard's proposal of the next directory: when the last component of `directory` is
// exactly `word` ("CAD"), the directory above it followed by `suffix` ("\SACHDAT"); otherwise
// `directory` itself (also for "cad" or a trailing backslash).
QString siblingProposal(const QString& directory, const QString& word, const QString& suffix);

// The field names of the six directories in the order MAKEPROJEKTPATHS makes them.
QStringList projectPathFields();

// Settles, in each of a project's directories, what a rebuild of a table cut off there (by a
// kill, a power cut) left (FinishTableSwaps): run when the project is opened, so that its
// tables stand under their names, whole, for every reader. A table another workstation has
// open is left for later, and the log says so.
void settleProjectTables(const QStringList& directories);

// Creates every level of every path, parents first; a level that exists is used as it is.
// All paths are checked before the first directory is made: a path that fails the check
// creates nothing and is answered with its German text. A level that cannot be made (a
// missing drive, no permission) is passed over; the answer then is a failure that the
// wizard does not show, as a project's paths are kept whether their directories exist or not.
platform::Status MAKEPROJEKTPATHS(const QStringList& paths);

}  // namespace marovelion
