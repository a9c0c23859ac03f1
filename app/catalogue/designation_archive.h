// The designation archive ".FED": one designation of a catalogue carried to another. A ZIP
// archive of two entries, the table (the archive's name with ".DBF") holding the designation as
// its one record, and its memo (".FPT").
//
// Where this differs from the window's old behaviour on purpose: the archive's table is written
// in a private temporary directory, never beside the archive (where a live table of the same
// name could stand); the import extracts into a private directory of its own, not into TEMP,
// and a damaged or foreign archive is refused with the reader's German message. Both leave the
// process's current drive and directory as they found them.
#pragma once

#include <QString>

#include <functional>

namespace marovelion {

class wdtaObjVerw;

// Writes the current designation of the window's table into an archive the user chooses
// (app/core/common/export_target.h, at least 1000 bytes free).
void exportDesignation(wdtaObjVerw& window);

// Appends every designation of an archive the user chooses: for each, the window's copy buffer
// holds its values by field name and `newRecord` runs the new-record command with its code.
void importDesignations(wdtaObjVerw& window, const std::function<void(const QString& code)>& newRecord);

}  // namespace marovelion
