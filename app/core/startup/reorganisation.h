// The reorganisation of the indexes: the menu command "&Datenreorganisation", which deletes the
// index files of the data directory and leaves the request REORG.TXT for the next start, and
// CHKREORG, which works the request off at start.
//
// REORG.TXT (working directory): lines separated by CR LF (LF and a byte-order mark of UTF-8 or
// UTF-16, as other editors write it, read too); a line whose first character after
// leading blanks is ";" is a comment, an empty line names nothing, every other line (without
// its leading blanks) is a file mask relative to the installation directory, the working
// directory with "DBK\" removed. Only masks of index files are carried out (extension NTX or
// CDX, as the program writes them); a mask of other files, and one that would leave the
// installation directory (a drive, a leading "\" or a ".." component), is logged and skipped.
//
// Another workstation may have any table open: an index file goes only with its table (the DBF
// of the same base name) held exclusively through the engine's lock (table_hold.h).
#pragma once

#include "platform/base/result.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace marovelion {

// Writes REORG.TXT with "DBK\*.NTX" and "DBK\*.CDX", replacing an earlier one; a failure
// when the file could not be written.
platform::Status WriteReorgRequest();

// Works REORG.TXT off: deletes the index files of every mask line, then raises the counter
// "P_NR" of AUTOINC to the highest project number of PROJEKTE.DBF + 1 when that table exists,
// under the row's lock (waited for up to `lockWaitMs`). An index this process has open stays,
// as on Windows. REORG.TXT is deleted when all is done; otherwise it is written anew with the
// index files other workstations kept open (one line each) and, when the counter could not
// be raised, a comment line, so that the next start tries again. A REORG.TXT that cannot be
// read (also one that is no regular file, or larger than 1 MiB), or whose mask lines were all
// skipped, stays as it is (logged).
void CHKREORG(int lockWaitMs = 30000);

// What the reorganisation command needs of the shell.
struct ReorganisationShell {
    QWidget* window = nullptr;
    // The program's windows closed through their own close (and save question) before anything
    // is deleted: false when one stays open, and the reorganisation does not run.
    std::function<bool()> closeWindows;
    std::function<void(const QString&)> statusText;  // the status bar's text
    std::function<void()> checkProjectTable;         // CHKPROJEKTDB: rebuilds its index
    std::function<void()> endWithoutQuestion;        // BEENDENOHNEFRAGE, then the exit command
};

// The menu command: asks, closes the program's windows, deletes every *.NTX and *.CDX of the
// working directory whose table no one else has open (the others stay for REORG.TXT), rebuilds
// the project table's index, writes REORG.TXT, tells that the program ends and ends it. Answers
// FALSE when the question was not answered with Yes or a window stayed open (nothing is deleted
// then).
bool EXTRASREORGANISATION(const ReorganisationShell& shell);

}  // namespace marovelion
