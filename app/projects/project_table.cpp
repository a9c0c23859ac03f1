/*
 * Opens the project register, finds records in it and hands out new project numbers. One field
 * list macro yields both the table structure and the field descriptors, so the two cannot drift
 * apart. Opening runs in a fixed sequence: the file name is split and completed, the base class
 * opens the table with its required orders, then descriptors are attached by field position.
 * Searches work on an open table and move its record pointer, which is how callers receive the
 * record found. Numbers come from a counter table, with a lowest free value supplied by the caller
 * or read from the register.
 */
#include "app/projects/project_table.h"

#include "app/core/startup/counter_table.h"
#include "app/core/startup/globals.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/seek_key.h"

namespace marovelion {

namespace {

using platform::Status;
using platform::xbase::OpenOptions;
using platform::xbase::Value;

// A new project number from the counter key "P_NR": the application's counter object when
// the start-up opened it, else the counter table of the current directory.
platform::Result<qint64> takeProjectNumber(const dbAutoInc::LowestFree& lowest) {
    // Turns the counter's error text into a failure; an empty text is replaced by a general
    // sentence, so the user still gets a reason.
    const auto failed = [](const QString& why) {
        return platform::Status::failure(
            why.isEmpty() ? QStringLiteral("Die Zählertabelle gibt keine neue Projektnummer her.") : why);
    };
    if (DBZAEHLER && DBZAEHLER->Used()) {
        // The callback is handed on uncalled, leaving the moment of reading the lowest free number
        // to the counter. An answer of zero or below means that no number was taken.
        const qint64 id = DBZAEHLER->NewID(kProjectCounterKey, lowest);
        if (id <= 0) return failed(DBZAEHLER->ErrorText());
        return id;
    }
    std::unique_ptr<dbAutoInc> counters = OpenCounterTable();
    // The null test must come first, since the later operands dereference the pointer. Seeding
    // precedes NewID, and a failed seeding ends the call without a number.
    if (!counters || !counters->Used() || !SeedProjectCounter(*counters))
        return failed(counters ? counters->ErrorText() : QString());
    const qint64 id = counters->NewID(kProjectCounterKey, lowest);
    if (id <= 0) return failed(counters->ErrorText());
    return id;
}

}  // namespace

platform::Result<qint64> nextProjectNumber() {
    return takeProjectNumber([] { return lowestFreeProjectNumber(); });
}

platform::Result<qint64> nextProjectNumberFrom(qint64 lowestFree) {
    return takeProjectNumber([lowestFree] { return platform::Result<qint64>(lowestFree); });
}

platform::xbase::Structure projectStructure() {
// Each list entry becomes one row with zero decimals: P_NR turns into {"P_NR", 'N', 8, 0}. The
// caption is dropped here.
#define MAROVELION_PM_DB_FIELD_DEF(field, type, length, caption) {QString::fromLatin1(#field), type, length, 0},
    return platform::xbase::Structure{MAROVELION_PM_DB_FIELDS(MAROVELION_PM_DB_FIELD_DEF)};
#undef MAROVELION_PM_DB_FIELD_DEF
}

platform::xbase::OpenOptions projectOpenOptions(bool shared, bool readOnly) {
    OpenOptions o;
    o.shared = shared;
    o.readOnly = readOnly;
    o.requiredOrders = projectOrders();
    return o;
}

// STR pads to eight places, the width of P_NR, so that text order equals number order: 7 is keyed
// with seven leading blanks and sorts before 12, which has six.
std::vector<platform::xbase::OrderDefinition> projectOrders() {
    return {
        {QStringLiteral("PROJEKTE"), QStringLiteral("UPPER(P_NAME)"), {}, false, false},
        {QStringLiteral("PROJ_NR"), QStringLiteral("STR(P_NR,8,0)"), {}, false, false},
    };
}

struct PM_DB_Gen::Setup {
    QString cdbfPath;
    QString cName = QStringLiteral("PROJEKTE.DBF");
    QString driver = QStringLiteral("DBFCDX");
    bool shared = true;
    bool readOnly = false;
    bool defaultFile = false;
};

// Completes a partial name step by step. With Z:\DATA current, "PLAN\X.DBF" has no drive, so Z is
// taken; its directory is not rooted, so "\DATA\" goes in front, giving path "Z:\DATA\PLAN\" and
// name "X.DBF".
PM_DB_Gen::Setup PM_DB_Gen::resolve(const QString& file, bool shared, bool readOnly, const QString& driver) {
    namespace fs = platform::fs;
    Setup s;
    s.shared = shared;
    s.readOnly = readOnly;
    if (!driver.isEmpty()) s.driver = driver;
    // The test is for null, not empty: an empty but non-null text goes on and receives the current
    // drive and directory explicitly.
    if (file.isNull()) return s;  // CNAME in CDBFPATH: the current directory
    QChar drive = fs::driveLetter(file);
    if (drive.isNull()) drive = fs::currentDrive();
    QString directory = fs::directoryPart(file);
    // The drive is cut off because it is put back in front when the path is assembled.
    if (!fs::driveLetter(directory).isNull()) directory = directory.mid(2);
    const bool rooted = directory.startsWith(u'\\') || directory.startsWith(u'/');
    if (!rooted) {
        // No directory, or one below the drive's current directory.
        const QString current = fs::withTrailingBackslash(fs::currentDirectory(drive)).mid(2);
        directory = current + directory;
    }
    QString name = fs::fileNamePart(file);
    if (name.isEmpty()) name = s.cName;
    const QString path = QString(drive) + u':' + directory;
    if ((path + name).compare(s.cdbfPath + s.cName, Qt::CaseInsensitive) == 0) {
        s.defaultFile = true;
    } else {
        s.cdbfPath = path;
        s.cName = name;
    }
    return s;
}

// Delegates so that the name is resolved once, before the base class needs the finished path to
// open the table.
PM_DB_Gen::PM_DB_Gen(const QString& file, bool shared, bool readOnly, const QString& driver)
    : PM_DB_Gen(resolve(file, shared, readOnly, driver)) {}

PM_DB_Gen::PM_DB_Gen(const Setup& setup)
    : MyServer(setup.cdbfPath + setup.cName, projectOpenOptions(setup.shared, setup.readOnly), setup.driver),
      cdbfPath_(setup.cdbfPath),
      cName_(setup.cName),
      xDriver_(setup.driver),
      readOnlyMode_(setup.readOnly),
      sharedMode_(setup.shared),
      defaultFile_(setup.defaultFile) {
    if (!Used()) return;
    attached_.resize(static_cast<std::size_t>(FCount()));
    // Field positions count from 1, slots from 0: the field at position 1 fills slot 0. A listed
    // field absent from the table is skipped, and a column outside the list keeps a null
    // descriptor.
    for (const FieldDescRow& row : FIELDDESC())
        if (const int pos = FieldPos(row.name); pos > 0) attached_[static_cast<std::size_t>(pos - 1)] = row.descriptor;
}

// The pointer returned is owned by this object and must not be deleted or kept beyond its life.
const ProjectFieldDescriptor* PM_DB_Gen::FieldDescriptor(const QString& fieldName) const {
    const int pos = Used() ? FieldPos(fieldName) : 0;
    if (pos <= 0 || static_cast<std::size_t>(pos) > attached_.size()) return nullptr;
    return attached_[static_cast<std::size_t>(pos - 1)].get();
}

// Creates new descriptors on every call, so two open tables do not share them.
std::vector<PM_DB_Gen::FieldDescRow> PM_DB_Gen::FIELDDESC() {
    std::vector<FieldDescRow> rows;
#define MAROVELION_PM_DB_FIELD_ROW(field, type, length, caption) \
    rows.push_back({QString::fromLatin1(#field), QString::fromLatin1(#field), std::make_shared<PM_DB_Gen_##field>()});
    MAROVELION_PM_DB_FIELDS(MAROVELION_PM_DB_FIELD_ROW)
#undef MAROVELION_PM_DB_FIELD_ROW
    return rows;
}

std::vector<PM_DB_Gen::IndexEntry> PM_DB_Gen::INDEXLIST() {
    return {{QStringLiteral("PROJEKTE"), QString(), projectOrders()}};
}

PM_DB::PM_DB(const QString& file, bool, bool, const QString& driver) : PM_DB_Gen(file, true, false, driver) {}

namespace {

// Skipping from the last record puts the pointer at the end, the state a failed search promises
// its callers.
void goPastTheEnd(MyServer& table) {
    table.GoBottom();
    table.Skip();
}

}  // namespace

bool findProject(MyServer& table, const QString& name) {
    const QString key = platform::xbase::SeekKey(name);
    // A blank name counts as not found, without a seek.
    if (key.trimmed().isEmpty()) {
        goPastTheEnd(table);
        return false;
    }
    // The order set here stays controlling after the call; the search by number relies on that for
    // its walk.
    if (table.OrderName().compare(QStringLiteral("PROJEKTE"), Qt::CaseInsensitive) != 0)
        table.SetOrder(QStringLiteral("PROJEKTE"));
    return table.SeekExact(Value(key));
}

bool findProject(MyServer& table, const QString& name, qint64 number) {
    // On success the pointer stands on a record of this name, where the walk below starts.
    if (!findProject(table, name)) return false;
    // Records of one name follow each other in the name order; the one of this number is meant.
    const QString key = platform::xbase::SeekKey(platform::xbase::Trim(name));
    for (; !table.EoF(); table.Skip()) {
        // The first different name ends the walk. With Nord 3, Nord 7 and Nordost 2, a search for
        // Nord 7 passes 3 and stops on 7, while one for Nord 9 breaks off at Nordost.
        if (platform::xbase::SeekKey(table.FieldGetTrim(QStringLiteral("P_NAME"))) != key) break;
        if (static_cast<qint64>(table.FieldGet(QStringLiteral("P_NR")).numberValue()) == number) return true;
    }
    // Leaves no namesake current, so a caller cannot go on to change the wrong project.
    goPastTheEnd(table);
    return false;
}

QStringList ProjectNames() {
    QStringList names;
    PM_DB table;
    // A register that could not be opened gives an empty list, the same answer as one without
    // projects.
    if (!table.Used()) return names;
    for (RecordWalk walk(table, RecordWalk::FromTop); walk.more(); walk.next())
        names << table.FieldGetTrim(QStringLiteral("P_NAME"));
    table.Close();
    return names;
}

}  // namespace marovelion
