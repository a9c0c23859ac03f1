// The file operations of the project window's list pages (drawings and the five file pages).
//
// CHANGEPATH makes a directory the current drive and directory. fileInDirectory joins a page's
// directory and a file name taken from its list and refuses a name that could leave the
// directory (a separator, "." or "..", a drive, a control character), so deleting, opening and
// copying never act outside the page's directory. importFiles copies files into a directory;
// a file of the same name there is replaced only after the user said Yes.
//
// newFileWithAssociatedProgram stands for "&Neu erstellen" of a file page: it starts the
// desktop's program for the page's file type empty, so the user saves the new file from there.
// The program is found by the file type alone (the shared MIME database and the desktop's
// default applications) and started as its desktop entry says (its whole Exec line, through
// GIO, platform/xdg); no file of the project is run or read, the sample file
// "DUMMY.<extension>" is made in a temporary directory and removed again, and a program that
// is the sample itself or lies in one of the project's directories is not started.
#pragma once

#include "platform/base/result.h"
#include "platform/std/my_dir.h"
#include "platform/xdg/desktop_entry.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace marovelion {

bool CHANGEPATH(const QString& path);

// The current drive and directory as a directory path with a trailing backslash ("Z:\P\CAD\").
QString currentDirectoryPath();

// `name` in `directory` as the file system spells the directory: the current directory after
// CHANGEPATH(directory), then the name; the directory that was current is current again
// afterwards (the settings file and the tables are opened by their bare names in the data
// directory, also while a command drives the CAD program or starts a program).
QString spelledPath(const QString& directory, const QString& name);

// `directory` (with or without trailing backslash) + `name`, or a failure for a name that is
// empty or would name anything outside the directory.
platform::Result<QString> fileInDirectory(const QString& directory, const QString& name);

// Deletes `name` in `directory` (a plain file only; a table, refused while another work area has it open).
platform::Status deleteFileInDirectory(const QString& directory, const QString& name);

// The question before replacing `target` by `source` (texts 61003 and 61004).
struct OverwriteQuestion {
    QString caption;
    QString text;
};
OverwriteQuestion overwriteQuestion(const QString& targetName, const MyDirEntry& target, const QString& sourcePath,
                                    const MyDirEntry& source);

// Copies every file into `directory` under its own name, in order; asks (Yes/No, exclamation
// icon, owned by `owner`) before replacing a file; a table another work area has open is not
// replaced, and a box says so. Answers how many were copied. When `owner` is gone after a box
// (its window closed meanwhile), nothing more is copied.
int importFiles(QWidget* owner, const QString& directory, const QStringList& sourceWindowsPaths);

// The desktop's application for files named like `fileName` (its native path): the first
// default application of its type whose entry loads and whose program is found, or a failure.
platform::Result<platform::xdg::DesktopEntry> associatedApplication(const QString& fileName);

// Starts an application empty in a working directory (native).
using ApplicationStarter =
    std::function<platform::Status(const platform::xdg::DesktopEntry& application, const QString& workingDirectory)>;
// "&Neu erstellen": `sampleName` is the first file of the list (or empty), `mask` the page's
// file type ("*.DOC"), `projectDirectories` the six directories of the project. Succeeds when a
// program was started; otherwise the German reason for the user: no sample and a mask that
// names no type ("*.*"), no program for the type, or one that may not be started.
// `starter` defaults to the entry's own launch.
platform::Status newFileWithAssociatedProgram(const QString& directory, const QString& sampleName, const QString& mask,
                                              const QStringList& projectDirectories,
                                              const ApplicationStarter& starter = {});

}  // namespace marovelion
