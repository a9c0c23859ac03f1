// What the start found wrong with the data directory and must tell its user before the shell
// shows: a table the engine cut back to what its file still holds (and the copy it kept of the
// file as it was), a data directory this user cannot write, and what a start-up step noted (a
// register that cannot be read). Each is shown once, as a warning box owned by the window of
// the start, through the modal seam.
#pragma once

#include <QString>

class QWidget;

namespace marovelion {

// A notice for the next showStartupNotices(); the text names the file and the reason.
void noteAtStartup(const QString& text);

// Why `directory` (a Windows path) cannot be written, in German, with the system's own text
// only as the last line's detail; empty when it can be written.
QString dataDirectoryWriteProblem(const QString& directory);

// Shows what is pending, in the order found: the data directory's write problem (only at the
// first call of the process, and only once however many tables it made read-only), each table
// whose record count was lowered, then the notes.
void showStartupNotices(QWidget* owner, const QString& dataDirectory);

}  // namespace marovelion
