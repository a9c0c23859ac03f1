// The reorganisation of the indexes: the menu command "&Datenreorganisation", which deletes the
// index files of the data directory and leaves the request REORG.TXT for the next start, and
// CHKREORG, which works the request off at start.
//
// REORG.TXT (working directory): lines separated by CR LF; a line whose first character after
// leading blanks is ";" is a comment, an empty line names nothing, every other line (without
// its leading blanks) is a file mask relative to the installation directory, the working
// directory with "DBK\" removed. A mask that would leave the installation directory (a drive,
// a leading "\" or a ".." component) is skipped, so that the file cannot reach other files.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace marovelion {

// Writes REORG.TXT with "DBK\*.NTX" and "DBK\*.CDX", replacing an earlier one; FALSE when the
// file could not be written.
bool WriteReorgRequest();

// Works REORG.TXT off: deletes the files of every mask line (files that cannot be deleted
// stay), deletes REORG.TXT, then sets the counter "P_NR" of AUTOINC to the last project number
// of PROJEKTE.DBF (order PROJ_NR) + 1 when that table exists.
void CHKREORG();

// What the reorganisation command needs of the shell.
struct ReorganisationShell {
    QWidget* window = nullptr;
    std::function<void(const QString&)> statusText;  // the status bar's text
    std::function<void()> checkProjectTable;         // CHKPROJEKTDB: rebuilds its index
    std::function<void()> endWithoutQuestion;        // BEENDENOHNEFRAGE, then the exit command
};

// The menu command: asks, deletes every *.NTX and *.CDX of the working directory, rebuilds the
// project table's index, writes REORG.TXT, tells that the program ends and ends it. Answers
// FALSE when the question was not answered with Yes (nothing changes then).
bool EXTRASREORGANISATION(const ReorganisationShell& shell);

}  // namespace marovelion
