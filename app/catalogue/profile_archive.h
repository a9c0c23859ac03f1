// The export files of an object profile (".OED"), without windows: the manager window asks
// its questions and shows its boxes, these routines move the data.
//
// - exportProfileArchive(): the ZIP form, the profile's DATEI.DBF and DATEI.FPT under their
//   bare names (platform/zip: written under a temporary name, published complete).
// - exportProfileTableCopy(): "Format 2000i", a table copy under the chosen name with its memo
//   "<name>.FPT" beside it, both written under temporary names and renamed when complete,
//   under the journal of app/core/common/table_copy_journal.h: a kill at any step leaves the
//   older pair or the new one under the chosen name, and the next export into the folder
//   finishes or undoes what it left. A memo name that belongs to a table beside it (a ".DBF"
//   of the same name) is not replaced.
// - importProfileTable(): a ZIP archive is recognised by its content and read under every rule
//   of the archive reader, unpacked into a directory of our own; any other file is taken for
//   "Format 2000i" and copied, with its memo when there is one beside it, into a directory of
//   our own before it is opened, so that nothing is written beside the chosen file. The table
//   then becomes the new profile table `targetBase` of the data directory (object_profiles.h).
// - No export writes a table, memo or index file (DBF, FPT, CDX, NTX, DBT) of the data
//   directory, whatever the user typed or agreed to replace (checkProfileExportTarget()).
// - Paths are Windows paths; every failure carries a German text for the user.
#pragma once

#include "platform/base/result.h"
#include "platform/zip/table_archive.h"

#include <QString>

namespace marovelion {

// The archive as its messages name it.
platform::zip::ArchiveKind profileArchiveKind();

// Refuses a target (and, for a table copy, its memo) that would be a table, memo or index file of
// the data directory: the live tables are never replaced by an export.
platform::Status checkProfileExportTarget(const QString& dataDir, const QString& target, bool tableCopy);

platform::Status exportProfileArchive(const QString& dataDir, const QString& base, const QString& target);
platform::Status exportProfileTableCopy(const QString& dataDir, const QString& base, const QString& target);

// The memo beside a "Format 2000i" file: `target` with its extension replaced by ".FPT".
QString profileMemoFileOf(const QString& target);

platform::Status importProfileTable(const QString& chosen, const QString& dataDir, const QString& targetBase);

// The profile name an import takes from the chosen file: its last part after the final "\",
// with every ".OED" removed (upper case only), whole: a name longer than the 40 characters of
// the name field is the caller's to have mended (the import asks for another name).
QString importedProfileName(const QString& chosen);

}  // namespace marovelion
