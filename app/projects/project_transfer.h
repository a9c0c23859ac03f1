// The work behind the explorer's export and import of project register rows, without windows:
// the explorer asks its questions and shows its boxes, these routines move the data.
//
// Export:
// - exportRegisterArchive(): the ZIP export archive of PROJEKTE.DBF and PROJEKTE.FPT of the
//   data directory (project_archive.h).
// - exportTableCopy(): a table copy "<name>.PED" with its memo "<name>.FPT" beside it, of all
//   visible rows of `table` or of its current record only. Both files are written under
//   temporary names in the target's directory and renamed when complete; an existing pair is
//   replaced only by a complete one, and only when `replace` says the user agreed: otherwise
//   an existing table or memo of either name (an unrelated table's memo, say) is refused.
//   Neither export ever writes over a file of the live tables (checkProjectExportTarget()).
//
// Import (importProjects()):
// - A ZIP export archive is recognised by its content, checked and unpacked into a temporary
//   directory (every rule of project_archive.h); its table is then read like a table copy.
// - Otherwise the file is a table copy (memo "<b>.FPT" beside it, name field P_NAME) or an
//   older table ("<b>.DBT" beside it, name field NAME); without either memo file the import
//   refuses with the system's message.
// - Every row of the import table is read and every question answered before the register is
//   touched; a row whose name the wizard would refuse (characters a directory name cannot hold,
//   longer than P_NAME) is skipped and named in `ImportOutcome::refused`, the others come. The
//   rows are then appended, each with a new number of the counter key "P_NR", each name checked
//   again and appended under the register's lock: a name another workstation took meanwhile is
//   put to `askDuplicate` as one held before (with the register's lock let go while the user
//   answers, and the name looked at again under it afterwards). Should an append fail, the rows
//   appended so far are deleted again, so that the register is as it was; should the process
//   die, the import's journal lets the next start or import take them back (import_journal.h).
//   A name the register (or an earlier row of the same import) holds is put to `askDuplicate`:
//   true imports the row under the name with the date suffix " (dd.mm.yyyy)", false skips it.
// - Paths are in Windows form; every failure carries a German text for the user.
#pragma once

#include "app/projects/project_archive.h"
#include "platform/base/result.h"
#include "platform/xbase/value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class MyServer;

namespace marovelion {

platform::Status exportRegisterArchive(const QString& dataDir, const QString& target,
                                       const ArchiveProgress& progress = {});

platform::Status exportTableCopy(MyServer& table, const QString& target, bool currentOnly,
                                 const ArchiveProgress& progress = {}, bool replace = false);

// Refuses a target that would write over a live table's file: a table, memo or index file
// (target, or the memo of a table copy) in the data directory or in a directory of a project
// of its register, and a memo beside a table of its name anywhere. Both exports check it.
platform::Status checkProjectExportTarget(const QString& dataDir, const QString& target, bool tableCopy);

// The name of the memo beside a table copy: `target` with its extension replaced by ".FPT".
QString memoFileOf(const QString& target);

// (name n, drawings directory of the register's project, drawings directory of the import row)
using DuplicateQuestion = std::function<bool(const QString&, const QString&, const QString&)>;

struct ImportOutcome {
    int imported = 0;
    int skipped = 0;  // the rows the user said No to, and those in `refused`
    // The rows whose name cannot be a project's name, each with the reason (German, naming the
    // name); skipped, the other rows imported.
    QStringList refused;
};

// What the user is told of the rows an import skipped because of their names (German); empty
// when there were none.
QString refusedNamesText(const ImportOutcome& outcome);

// What importProjects() refused with: the missing-memo case has its own text and box.
enum class ImportRefusal { None, MissingMemo, Other };

struct ImportResult {
    ImportOutcome outcome;
    ImportRefusal refusal = ImportRefusal::None;
    QString message;  // German; empty on success
    // What an earlier import left unfinished and this one took back first (German, for the
    // user); empty when there was nothing.
    QString takenBack;
    bool ok() const { return refusal == ImportRefusal::None; }
};

ImportResult importProjects(MyServer& registerTable, const QString& file, const DuplicateQuestion& askDuplicate,
                            const ArchiveProgress& progress = {});

// The two halves of importProjects(). The rows of an import as read and answered: the values
// of every field of the import table (upper-case names), and the name each row is appended
// under; the skipped rows are counted only.
struct ImportRow {
    std::map<QString, platform::xbase::Value> values;
    QString name;
    QString base;               // the row's name field, trimmed: the suffix is put to it
    bool suffixAgreed = false;  // the user said Yes to importing it under a suffixed name
};
struct ImportPlan {
    QStringList fields;
    std::vector<ImportRow> rows;
    int skipped = 0;      // the rows the user said No to
    QStringList refused;  // the rows whose name cannot be a project's, with the reason
};
// Reads the file and asks every question (progress 0 to 50); the register is only read.
ImportResult readProjectImport(MyServer& registerTable, const QString& file, const DuplicateQuestion& askDuplicate,
                               const ArchiveProgress& progress, ImportPlan* plan);
// Appends the rows of `plan` (progress 50 to 100), each with a new number of the counter key
// "P_NR", under the register's lock and journalled; a field the register lacks is left out. A
// name held by now that the user was not asked about is put to `askDuplicate` (none: skipped).
// Should an append fail, the rows appended so far are deleted again, so that the register is
// as it was.
ImportResult appendProjectImport(MyServer& registerTable, const ImportPlan& plan, const DuplicateQuestion& askDuplicate,
                                 const ArchiveProgress& progress = {});

}  // namespace marovelion
