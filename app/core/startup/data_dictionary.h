// The data dictionary: DATABASE, STRUCTURE and INDEX in the current directory (the data
// directory) describe tables of the system by name, with their fields, defaults and orders.
//
// DATABASE (NR N 4, DBF_NAME; orders "NR" STR(NR) and "NAME" UPPER(DBF_NAME)), STRUCTURE (NR,
// NAME, TYPE, LENGTH, DECS, DEFAULT; order "NR" STR(NR)+UPPER(NAME)) and INDEX (NR, FILENAME,
// INDEXNAME, INDEXKEY; order "NR" STR(NR)). A missing index file of the three is built on first
// use. A table name and a field name are found exactly (upper case, trailing blanks do not
// count): "KV" does not find the entry of "KV_CODE", "RS_PW" not that of "RS_PW_1".
//
// The members that this program adds to every table object are free functions on MyServer.
// None of them shows a box: what the user is to be told comes back as a failure, and the
// window or automation member that called shows it under the caption given here. The
// structure check's rebuild of a table and the settling of a cut-off rebuild are implemented
// apart, in structure_rebuild.cpp.
#pragma once

#include "app/core/startup/update_progress.h"
#include "platform/mvserver/my_server.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace marovelion {

struct DictionaryIndexEntry {
    QString file;  // index file; empty: the table's own compound index
    QString name;
    QString key;
};

// Caption of the warning that the dictionary is missing (DictionaryAvailable).
inline constexpr char16_t kDictionaryMissingCaption[] = u"Dateninkonsistenz";
// Caption of the warning that a checked table could not be replaced (CHKSTRUCFROMDIC).
inline constexpr char16_t kStructureCheckCaption[] = u"Datenprüfung";

// Whether the dictionary is there (DATABASE.DBF in the current directory); the failure's
// text is the warning that the caller of a dictionary member shows ("Dateninkonsistenz").
platform::Status DictionaryAvailable();

class dbStructure : public MyServer {
public:
    // Opens the dictionary. Without DATABASE.DBF no table (DictionaryAvailable tells why).
    dbStructure();
    ~dbStructure() override;

    platform::xbase::Structure GETSTRUCTURE(const QString& tableName);
    std::vector<DictionaryIndexEntry> GETINDEX(const QString& tableName);
    QString GETDEFAULTVALUE(const QString& tableName, const QString& fieldName);
    // Every described table's name, in the order of NR.
    QStringList TableNames();
    // Closes INDEX, STRUCTURE and DATABASE.
    bool CLOSE();

private:
    std::optional<int> tableNumber(const QString& tableName);
    std::unique_ptr<MyServer> structure_;
    std::unique_ptr<MyServer> index_;
};

// The record count, taken without moving the table and without notifying its clients.
std::uint32_t RECCOUNT(MyServer& table);

// Creates an empty table with the dictionary's structure of `dictionaryName` (default: the
// file name, without a trailing "_NEW" in any case). A file name without "\" lies in the
// working directory. A table of that name is replaced only while it holds no records. FALSE
// when the dictionary does not know the name or creation failed (logged); `reason`, when
// given, then gets the German text why.
bool CREATEFROMDIC(const QString& fileName, const QString& driver = QStringLiteral("DBFCDX"),
                   const QString& dictionaryName = {}, QString* reason = nullptr);

// The dictionary entries whose name (trimmed, upper case) the table lacks, in their order.
platform::xbase::Structure GETNEWFIELDS(const platform::xbase::Structure& dictionary,
                                        const platform::xbase::Structure& table);

// Brings the table in line with the dictionary. A table with the dictionary's number of fields
// counts as in line and is never changed. Otherwise, when it lacks a dictionary field it is
// rebuilt with the dictionary's fields followed by its own further fields, every record (deleted
// ones too) copied and the new fields filled with their defaults; the old files stay as
// <base>.BAK (and .BA1 for the memo). TRUE when the table is in line or was brought in line;
// FALSE when it was left as it was (the log says why). A failure when the rebuilt table could
// not be put in the place of the old one, which stays: its text is the warning the caller
// shows under kStructureCheckCaption. `newFields`, when given, is set TRUE when fields were
// added. Without `progress` the progress dialog wdlgUpdateObjektDBs reports (when the
// process has windows). A record value the new layout cannot hold as it is (cut or converted)
// leaves the table as it was: FALSE, and the log names each table, record and field; so does a
// default that cannot be written on every record (a full disk), naming the record.
// `receiver` is the table object the check was called on: when it holds the checked table
// itself, the check answers FALSE and says so. `reason`, when given, is set to why a check
// answered FALSE (the text the log has). The old files are replaced so that a kill at any
// point leaves the old or the new table whole beside the files of the swap, which the next
// check of the table and FinishTableSwaps settle.
platform::Result<bool> CHKSTRUCFROMDIC(const QString& fileName, const QString& driver = QStringLiteral("DBFCDX"),
                                       const QString& dictionaryName = {}, bool* newFields = nullptr,
                                       UpdateProgress* progress = nullptr, const MyServer* receiver = nullptr,
                                       QString* reason = nullptr);

// Settles every rebuild of a table in `directory` that was cut off (by a kill, a power cut):
// one whose decision to swap was written is finished, one cut off before is undone. A table
// another workstation has open is left for later, and the log says so. Run at start for the
// data directory.
void FinishTableSwaps(const QString& directory);

// Creates on `table` every order the dictionary lists for `dictionaryName`; stops at the first
// failure. TRUE when the last creation succeeded, FALSE when none is listed. An order that
// cannot be made (a key that does not compile, a table another holds) adds
// "<table>: <expression>: <reason>" to `problems`.
bool CHKINDEXFROMDIC(MyServer& table, const QString& dictionaryName, QStringList* problems = nullptr);

// CHKINDEXFROMDIC for every described table that exists in the current directory; a table
// whose orders fail is reported in the answer, and the others are still checked.
QStringList CheckIndexesFromDictionary();

}  // namespace marovelion
