// The journal of a table-copy export (the project register's, an object profile's), beside its
// target.
//
// The export writes its copy under scratch names of its own in the target's folder
// ("~KVEXP<id>.PED" and "~KVEXP<id>.FPT") and then renames the memo and the table to the
// chosen names; a rename replaces a file under the chosen name in one step, so that a kill
// never leaves the name without a table. A kill can stop it at any of these steps. The journal
// "~KVEXP<id>.LCK" exists from before the first scratch file until after the last rename, and
// the export holds it locked while it runs (a lock every workstation on the share sees and that
// ends with its holder, a kill too). It names the target and its memo and, once the copy is
// complete and on disk, says so.
//
// clearKilledExports() runs before every export into a folder: each journal nobody holds is an
// export that was killed. One whose copy was complete and whose memo already stands under its
// name is finished (its table follows, so that the pair under the chosen name is whole); any
// other is undone, its scratch files removed, the files under the chosen names untouched.
// Scratch files without a journal are left by a killed export of an older program (a profile's
// table under "~KVEXP<id>.OED"): removed. Every file under a scratch name is ours; the one
// beside the memo and the journal is the table, whatever its extension.
#pragma once

#include "platform/base/result.h"

#include <QString>

#include <memory>

namespace marovelion {

class TableCopyJournal {
public:
    // Starts the journal of an export in the local folder `dir` to `target` and `memo` (bare
    // file names in that folder).
    static platform::Result<std::unique_ptr<TableCopyJournal>> begin(const QString& dir, const QString& target,
                                                                     const QString& memo);
    // Starts the journal of an export to the local paths `table` and `memo` in one folder, after
    // finishing or undoing what killed exports left there (clearKilledExports below).
    static platform::Result<std::unique_ptr<TableCopyJournal>> beginExport(const QString& table, const QString& memo);
    ~TableCopyJournal();  // removes the journal
    TableCopyJournal(const TableCopyJournal&) = delete;
    TableCopyJournal& operator=(const TableCopyJournal&) = delete;

    // The scratch table and memo (local paths) the copy is written to.
    QString scratchTable() const;
    QString scratchMemo() const;
    // Records that the copy is complete and on disk; the renames follow.
    platform::Status markCopied();
    // Publishes a copy written whole to the scratch names: records it, then renames the memo
    // and then the table to the chosen names (local paths). The memo first: a table found under
    // the chosen name always has its memo beside it, and a kill between the two renames is
    // finished by the next export. On a failure the scratch files go and `failed` is the text.
    platform::Status publish(const QString& table, const QString& memo, const QString& failed);
    // Removes the scratch files (an export that stops before it publishes).
    void discard();

private:
    TableCopyJournal() = default;
    QString dir_;
    QString base_;
    int fd_ = -1;
    qint64 written_ = 0;
};

// Finishes or undoes what killed exports left in the local folder `dir` (see above).
void clearKilledExports(const QString& dir);

}  // namespace marovelion
