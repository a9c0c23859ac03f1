// The line-type list of the catalogue window: "continuous", then the names of the line types
// defined in the CAD program's line-type files (*.LIN) along its support path.
//
// Files: every *.LIN of each support-path directory, in path order and, within a directory,
// in the order of its listing. The two standard files are chosen by the measurement system: a
// file whose upper-cased name contains "ACADISO.LIN" is read only by a metric CAD program
// (measurement 1), one containing "ACAD.LIN" only by an imperial one; any other file always.
// An empty path entry stands for the root of the current drive.
//
// Names: a line that begins with "*" and holds a comma names a line type, the characters
// between the "*" and the first comma, untrimmed and in their case ("*" directly followed by
// the comma names the empty type). Everything else (";;" comments, "A," pattern lines, empty
// lines) names nothing. Lines that cannot be read as a definition are passed over with a log
// line, never with a failure: a "*" line without a comma, a line holding a NUL byte, a header
// whose next line is not its pattern. The list is not sorted and keeps duplicates.
//
// Text is read as UTF-8 when the file is valid UTF-8, else as Windows-1252.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace marovelion {

using LineTypeLog = std::function<void(const QString& line)>;

// The line-type names defined in the content of one file; `fileName` only names it in the log.
QStringList lineTypeNames(const QByteArray& content, const QString& fileName = {}, const LineTypeLog& log = {});

// The line-type files along the support path (Windows paths: directory with "\" + name).
QStringList lineTypeFiles(const QStringList& supportPath, bool metric);

// "continuous" and the names of every file; a file that cannot be opened is left out with a
// log line. Log lines go to the program log unless `log` is given.
QStringList READLINETYPES(const QStringList& supportPath, bool metric, const LineTypeLog& log = {});

// The CAD program's measurement system (MEASUREMENT): 1 metric, 0 imperial; none when it
// could not be read. Tests put a reader of their own in place; an empty one restores the CAD
// link.
using MeasurementReader = std::function<std::optional<int>()>;
MeasurementReader setMeasurementReader(MeasurementReader reader);
std::optional<int> readAcadMeasurement();

}  // namespace marovelion
