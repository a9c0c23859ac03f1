// The update of the object databases: when the marker UPDATE.INI lies in the working directory
// (a new master catalogue KVNT was installed), every profile table of the profile list is
// merged with KVNT once, at start.
//
// Per profile table: when it lacks fields of the master (by name), it is rebuilt with the
// master's structure followed by the fields of its own (the records go through "tmp.dbf",
// which stays); a profile without ALT_CODE (release 14) gets ALT_CODE := CODE_NR on every
// record in that rebuild, before the new table takes its place; the tags CODE_NR and alt_code
// are built. Then each master record is matched with a profile record: for a release-14 profile
// by its release-14 code (KV_CODE) in alt_code; for any other by the exact code in CODE_NR, and
// where none is there by the release-14 code on a record that still stands under its old code
// (CODE_NR equal to ALT_CODE: not moved yet by an update cut off, or changed and kept by its
// user). A match the user did not change (USERMOD) takes every master field, a changed match
// only the fields that were new to its table in this run, and a designation without match is
// appended. ALT_CODE is never taken from the master.
#pragma once

#include "app/core/startup/update_progress.h"
#include "platform/base/result.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform::xbase {
class Value;
}

namespace marovelion {

// When UPDATE.INI exists: UPDATEOBJEKTDBS, delete UPDATE.INI, and write REORG.TXT so that the
// next start rebuilds every index. Otherwise nothing is opened or written. The run holds the
// marker as its claim (update_marker_claim.h): a workstation that finds another one updating
// waits until it is done and then finds the marker gone. An update that cannot run (KVNT does
// not open) keeps UPDATE.INI for the next start, writes no REORG.TXT, and says why in the log
// and in a warning box; an update that had to leave profiles as they were keeps UPDATE.INI as
// well, and one warning box names each such profile and why.
// Without `progress` the progress dialog wdlgUpdateObjektDBs reports (when the process has
// windows).
void CHKUPDATEOBJEKTDBS(UpdateProgress* progress = nullptr);

// Fails, with the German reason, when the master table KVNT cannot be opened; a profile that
// cannot be worked on is logged and left as it was. A profile left for a later update (its table
// there but not to be opened; a release-14 profile, without ALT_CODE, whose rebuild cannot run
// or whose code conversion KV_CODE is missing; a profile merged without the rebuild that would
// bring the master's new fields) is added to `waiting` as "PNAME (DATEI): reason".
platform::Status UPDATEOBJEKTDBS(UpdateProgress* progress = nullptr, QStringList* waiting = nullptr);

// The elements of `first` that `second` lacks, in their order. An element that is an array is
// compared by its first element, and it counts as present when an element of `second` begins
// with it (the element of `second` may be the longer text).
platform::xbase::Value ADIFF(const platform::xbase::Value& first, const platform::xbase::Value& second);

}  // namespace marovelion
