/*
 * Reads the data dictionary, three tables that describe the other tables, and creates tables and
 * indexes from it. A dbStructure is itself the open DATABASE table and owns STRUCTURE and INDEX; a
 * table name is first turned into its number NR, and that number then selects the rows of the
 * other two. The free functions open a dictionary for a short time, copy out what they need and
 * close it. While the program's static objects are initialised, the file also registers
 * dictionaryTags with the table engine, so index rebuilds elsewhere take in the dictionary's tags.
 */
#include "app/core/startup/data_dictionary.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/globals.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/known_tags.h"
#include "platform/xbase/seek_key.h"
#include "platform/xbase/table.h"

#include <QFile>
#include <QFileInfo>

namespace marovelion {

using platform::xbase::FieldDef;
using platform::xbase::Structure;
using platform::xbase::Table;
using platform::xbase::Value;

namespace {

bool exists(const QString& file) { return platform::fs::exists(file); }

// Builds the orders of a dictionary table whose index file is missing.
void ensureIndex(const QString& name, const std::vector<std::pair<QString, QString>>& orders) {
    // Acts only when the table is there and its index file is not; an existing index is left
    // alone, even if its orders differ from those listed here.
    if (!exists(name + QStringLiteral(".DBF")) || exists(name + QStringLiteral(".CDX"))) return;
    MyServer table(name, false, false, QStringLiteral("DBFCDX"));
    if (!table.Used()) return;
    for (const auto& [order, key] : orders) table.CreateOrder(order, name, key);
    table.Close();
}

// Runs as the argument of the base class in the dbStructure constructor, because the indexes must
// exist before the tables are opened and their orders chosen. It returns the name even when
// DATABASE.DBF is missing; the constructor then learns from Used() that nothing was opened.
QString prepareDictionary() {
    if (!DictionaryAvailable().ok()) return QStringLiteral("DATABASE");
    ensureIndex(QStringLiteral("DATABASE"), {{QStringLiteral("NR"), QStringLiteral("STR(NR)")},
                                             {QStringLiteral("NAME"), QStringLiteral("UPPER(DBF_NAME)")}});
    // The combined key serves two lookups: the number alone finds the first field of a table, and
    // number plus field name finds one certain field.
    ensureIndex(QStringLiteral("STRUCTURE"), {{QStringLiteral("NR"), QStringLiteral("STR(NR)+UPPER(NAME)")}});
    ensureIndex(QStringLiteral("INDEX"), {{QStringLiteral("NR"), QStringLiteral("STR(NR)")}});
    return QStringLiteral("DATABASE");
}

// STR(NR) of the dictionary's four-digit table numbers.
QString numberKey(int nr) { return QString::number(nr).rightJustified(4, u' '); }

QString upperTrim(const QString& s) { return platform::xbase::SeekKey(s.trimmed()); }

// The tags the dictionary lists for a table of that name in its own compound index: what an
// open that builds the table's index anew builds besides its opener's tags.
std::vector<platform::xbase::OrderDefinition> dictionaryTags(const QString& dbfPath, const Structure&) {
    std::vector<platform::xbase::OrderDefinition> tags;
    // Without a dictionary there are no extra tags, which is a normal answer here and not an
    // error.
    if (!exists(QStringLiteral("DATABASE.DBF"))) return tags;
    const QString base = QFileInfo(dbfPath).completeBaseName();
    dbStructure dictionary;
    for (const DictionaryIndexEntry& e : dictionary.GETINDEX(base)) {
        const QString file = platform::fs::fileNamePart(e.file).section(u'.', 0, 0);
        // An entry without a file name belongs to the table's own index. One that names another
        // file is left out: for FLBIL, "FLBIL.CDX" is reduced to "FLBIL" and kept, while
        // "OTHER.CDX" is skipped.
        if (!file.isEmpty() && file.compare(base, Qt::CaseInsensitive) != 0) continue;
        if (!e.name.isEmpty() && !e.key.isEmpty()) tags.push_back({e.name, e.key, {}, false, false});
    }
    dictionary.CLOSE();
    return tags;
}

// Every program of the system rebuilds a described table's index with all its tags, whichever
// table class happens to open it first.
[[maybe_unused]] const bool kDictionaryTagsKnown = (platform::xbase::setKnownTagsSource(dictionaryTags), true);

}  // namespace

platform::Status DictionaryAvailable() {
    if (exists(QStringLiteral("DATABASE.DBF"))) return {};
    return platform::Status::failure(
        QStringLiteral("Ich konnte die Datenbanken nicht initialisieren!\n"
                       "Bitte installieren Sie das Programm neu!"));
}

// When DATABASE does not open, both member tables stay null, which is why the lookups test the
// pointer as well as Used(). All three tables are left on their order NR, and the lookups rely on
// that.
dbStructure::dbStructure() : MyServer(prepareDictionary(), true, false, QStringLiteral("DBFCDX")) {
    if (!Used()) return;
    SetOrder(QStringLiteral("NR"));
    structure_ = std::make_unique<MyServer>(QStringLiteral("STRUCTURE"), true, false, QStringLiteral("DBFCDX"));
    structure_->SetOrder(QStringLiteral("NR"));
    index_ = std::make_unique<MyServer>(QStringLiteral("INDEX"), true, false, QStringLiteral("DBFCDX"));
    index_->SetOrder(QStringLiteral("NR"));
}

dbStructure::~dbStructure() { CLOSE(); }

// Looks the name up without regard to case or outer blanks. The order is switched to NAME for the
// search and back to NR whether or not a row was found, so other methods meet the order they
// expect. No value means an unknown table or a dictionary that is not open.
std::optional<int> dbStructure::tableNumber(const QString& tableName) {
    if (!Used()) return std::nullopt;
    SetOrder(QStringLiteral("NAME"));
    const bool found = SeekExact(Value(upperTrim(tableName)));
    std::optional<int> nr;
    if (found) nr = static_cast<int>(FieldGet("NR").numberValue());
    SetOrder(QStringLiteral("NR"));
    return nr;
}

Structure dbStructure::GETSTRUCTURE(const QString& tableName) {
    Structure result;
    const auto nr = tableNumber(tableName);
    if (!nr || !structure_ || !structure_->Used()) return result;
    // The key must be padded as STR() pads it: table 12 is sought as "  12". This is only the
    // first part of the STRUCTURE key, so the seek lands on the first row of the table.
    structure_->Seek(Value(numberKey(*nr)));
    // Found() speaks of the last seek, so it is kept before the walk starts to move the pointer.
    const bool found = structure_->Found();
    // The order keeps the rows of one table together, so the first row with another NR ends the
    // walk. With the key that prepareDictionary builds, the fields come back sorted by name.
    for (RecordWalk walk(*structure_); found && walk.more() && structure_->FieldGet("NR").numberValue() == *nr;
         walk.next()) {
        FieldDef f;
        f.name = structure_->FieldGetTrim("NAME").trimmed();
        const QString type = structure_->FieldGetTrim("TYPE").trimmed().toUpper();
        // Only the first letter of the type counts, and an empty type is taken as character.
        f.type = type.isEmpty() ? 'C' : type[0].toLatin1();
        f.length = static_cast<int>(structure_->FieldGet("LENGTH").numberValue());
        f.decimals = static_cast<int>(structure_->FieldGet("DECS").numberValue());
        result.push_back(f);
    }
    return result;
}

std::vector<DictionaryIndexEntry> dbStructure::GETINDEX(const QString& tableName) {
    std::vector<DictionaryIndexEntry> result;
    const auto nr = tableNumber(tableName);
    if (!nr || !index_ || !index_->Used()) return result;
    // Works as in GETSTRUCTURE: seek the padded number, then walk on while NR stays the same. An
    // unknown table and a table without index entries both give an empty list.
    index_->Seek(Value(numberKey(*nr)));
    const bool found = index_->Found();
    for (RecordWalk walk(*index_); found && walk.more() && index_->FieldGet("NR").numberValue() == *nr; walk.next()) {
        result.push_back({index_->FieldGetTrim("FILENAME").trimmed(), index_->FieldGetTrim("INDEXNAME").trimmed(),
                          index_->FieldGetTrim("INDEXKEY").trimmed()});
    }
    return result;
}

QString dbStructure::GETDEFAULTVALUE(const QString& tableName, const QString& fieldName) {
    const auto nr = tableNumber(tableName);
    if (!nr || !structure_ || !structure_->Used()) return {};
    // Uses the full key, so for table 12 and field "p_nr" it seeks "  12P_NR". An empty answer can
    // mean an unknown table, an unknown field or a field without a default.
    if (!structure_->SeekExact(Value(numberKey(*nr) + upperTrim(fieldName)))) return {};
    return structure_->FieldGetTrim("DEFAULT");
}

QStringList dbStructure::TableNames() {
    QStringList names;
    if (!Used()) return names;
    // Walks this object's own DATABASE cursor, so the record position is changed afterwards.
    for (RecordWalk walk(*this, RecordWalk::FromTop); walk.more(); walk.next())
        names << FieldGetTrim("DBF_NAME").trimmed();
    return names;
}

// May be called twice: callers close explicitly and the destructor closes again, by which time the
// member pointers are null. The result speaks only for DATABASE; the closes of the other two are
// not reported.
bool dbStructure::CLOSE() {
    if (index_) index_->Close();
    if (structure_) structure_->Close();
    index_.reset();
    structure_.reset();
    return Used() ? Close() : true;
}

std::uint32_t RECCOUNT(MyServer& table) {
    const std::uint32_t recno = table.RecNo();
    // Notification stays suspended until the pointer is back on the old record, so the detour is
    // not announced to whatever follows the table.
    table.SuspendNotification();
    table.GoTop();
    const std::uint32_t count = table.RecCount();
    table.GoTo(recno);
    table.ResetNotification();
    return count;
}

namespace {

QString tablePath(const QString& fileName) {
    // A name with a backslash is taken as a path; a bare one goes into the work directory.
    // "PROJEKTE" becomes WorkDir() + "PROJEKTE.DBF".
    QString path = fileName.contains(u'\\') ? fileName : WorkDir() + fileName;
    if (platform::fs::extensionPart(path).isEmpty()) path += QStringLiteral(".DBF");
    return path;
}

QString dictionaryNameFor(const QString& fileName) {
    QString name = platform::fs::fileNamePart(fileName);
    // The extension has to go first, or "_NEW" would not be at the end: "PROJEKTE_NEW.DBF" becomes
    // "PROJEKTE_NEW" and then "PROJEKTE". A replacement table thus gets the description of the
    // table it stands for.
    if (name.toUpper().endsWith(QStringLiteral(".DBF"))) name.chop(4);
    if (name.toUpper().endsWith(QStringLiteral("_NEW"))) name.chop(4);
    return name;
}

}  // namespace

bool CREATEFROMDIC(const QString& fileName, const QString& driver, const QString& dictionaryName, QString* reason) {
    Q_UNUSED(driver);
    dbStructure dictionary;
    const QString described = dictionaryName.isEmpty() ? dictionaryNameFor(fileName) : dictionaryName;
    const Structure structure = dictionary.GETSTRUCTURE(described);
    QString why;
    // An empty structure also results when the dictionary itself could not be opened, so this
    // message covers both cases. It goes only to the caller, while a failed creation is logged
    // too.
    if (structure.empty()) {
        why = QStringLiteral("Das Datenwörterbuch beschreibt die Tabelle %1 nicht.").arg(described);
    } else {
        // Made where none is, or over one without records: a table that holds records stays.
        const platform::Status s = Table::create(tablePath(fileName), structure, Table::CreateMode::ReplaceEmpty);
        if (!s.ok()) {
            why = s.message();
            LOGGING(QStringLiteral("Tabelle ") + fileName + QStringLiteral(" nicht angelegt: ") + why);
        }
    }
    dictionary.CLOSE();
    // Written on success as well, then as an empty text, so a reason from an earlier call does not
    // linger.
    if (reason) *reason = why;
    return why.isEmpty();
}

// Compares names only, without regard to case or outer blanks; a field whose type or length
// differs still counts as present. The result keeps the dictionary's order.
Structure GETNEWFIELDS(const Structure& dictionary, const Structure& table) {
    Structure result;
    for (const FieldDef& d : dictionary) {
        const bool present = std::any_of(table.begin(), table.end(),
                                         [&](const FieldDef& t) { return upperTrim(t.name) == upperTrim(d.name); });
        if (!present) result.push_back(d);
    }
    return result;
}

bool CHKINDEXFROMDIC(MyServer& table, const QString& dictionaryName, QStringList* problems) {
    std::vector<DictionaryIndexEntry> entries;
    {
        dbStructure dictionary;
        entries = dictionary.GETINDEX(dictionaryName);
        dictionary.CLOSE();
    }
    // Stays false when the dictionary lists no index for the table, and then no problem is added.
    // To tell that from a failed build, look at `problems`, not at the result.
    bool result = false;
    for (const DictionaryIndexEntry& e : entries) {
        result = table.CreateOrder(e.name, e.file, e.key);
        if (!result) {
            const QString problem =
                dictionaryName + QStringLiteral(": ") + e.key + QStringLiteral(": ") + table.ErrorText();
            LOGGING(QStringLiteral("Index nicht erstellt: ") + problem);
            if (problems) problems->append(problem);
            // The first failure ends the work on this table, so later entries are neither built
            // nor reported.
            break;
        }
    }
    return result;
}

QStringList CheckIndexesFromDictionary() {
    QStringList names;
    {
        dbStructure dictionary;
        names = dictionary.TableNames();
        dictionary.CLOSE();
    }
    QStringList problems;
    for (const QString& name : names) {
        // The dictionary may describe tables that this directory does not have; they are passed
        // over without a problem.
        if (!exists(name + QStringLiteral(".DBF"))) continue;
        MyServer table(name, false, false, QStringLiteral("DBFCDX"));
        if (!table.Used()) {
            problems << name + QStringLiteral(": ") + table.ErrorText();
            // A table that cannot be opened is noted and the check goes on with the next one.
            continue;
        }
        // The result is ignored because false may only mean "no index listed"; real failures
        // arrive through `problems`.
        CHKINDEXFROMDIC(table, name, &problems);
        table.Close();
    }
    return problems;
}

}  // namespace marovelion
