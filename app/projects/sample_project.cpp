/*
 * Builds a complete demo project from constants: the plan data become drawing files, area tables,
 * a balance schema and register rows. layOutSampleProject runs the steps in a fixed order and
 * returns at the first failure. The list from drawings() feeds the file names, the table rows, the
 * schema and the notes, so these agree with one another. A NewProject carries the directories from
 * step to step, and the number given out when the project is added ties the drawing rows to it.
 */
#include "app/projects/sample_project.h"

#include "app/balances/balance_schema_rows.h"
#include "app/balances/result_tables.h"
#include "app/projects/drawing_designation_tables.h"
#include "app/projects/drawing_notes.h"
#include "app/projects/new_project.h"
#include "app/projects/project_name_check.h"
#include "app/projects/project_paths.h"
#include "app/projects/project_table.h"
#include "app/projects/result_table_rows.h"

#include "app/core/common/path_functions.h"
#include "app/core/startup/counter_table.h"
#include "app/core/startup/globals.h"
#include "platform/fs/file_ops.h"
#include "platform/mvserver/my_server.h"
#include "platform/std/my_dir.h"

#include <algorithm>
#include <set>
#include <vector>

namespace marovelion {

using platform::Result;
using platform::Status;

namespace {

// The plan of the simulator's demo drawing, "Am Bach": a general residential and a mixed area
// beside a public green along the brook, and the road below them; before it, farmland and wood.
// Each area names the group of the sample's balance schema it is summed in.
struct Area {
    // Serves as the key in three places: the row's CODE_NR, the search in the designation table
    // and the area's entry in the schema.
    const char* code;
    const char* description;
    double squareMetres;
    // Has to be unique within its drawing only, as every drawing has its own result table; a
    // repeated one there would overwrite the earlier row.
    const char* objectId;
    const char* group;
};
struct Drawing {
    // With its extension, as the file and the drawing register use it; the result table takes the
    // name without it.
    const char* name;
    const char* note;
    std::vector<Area> areas;
};

const char kProjectName[] = "Beispielprojekt Am Bach";
const char kDescription[] =
    "Das Beispielprojekt der Demo: der Bebauungsplan \"Am Bach\" und der Bestand vor der Planung, "
    "jede Zeichnung mit ihrer Flächenbilanz.";
const char kAreaDecimals[] = "2";

// The balance schema: its name, the root, the groups.
const char kSchemaName[] = "Flächenbilanz Am Bach";
const char kSchemaRoot[] = "Plangebiet";
const char kBuilding[] = "Bauflächen";
const char kTraffic[] = "Verkehrsflächen";
const char kOpen[] = "Frei- und Grünflächen";

// Built on the first call and shared by all later ones. The areas of both drawings add up to 26400
// square metres, so the balances before and after the plan cover the same ground: 9600 + 8000 +
// 6600 + 2200 and 17600 + 6600 + 2200.
const std::vector<Drawing>& drawings() {
    static const std::vector<Drawing> list{
        {"Bebauungsplan.DWG",
         "Entwurf: Wohn- und Mischgebiet an der öffentlichen Grünfläche \"Am Bach\".",
         {{"01130", "Allgemeine Wohngebiete (WA)", 9600, "2A", kBuilding},
          {"01220", "Mischgebiete (MI)", 8000, "2B", kBuilding},
          {"09001", "Grünflächen", 6600, "2C", kOpen},
          {"06001", "Straßenverkehrsflächen", 2200, "2D", kTraffic}}},
        {"Bestand.DWG",
         "Bestand vor der Planung: Acker, Wald am Bach und die Straße.",
         {{"12001", "Flächen für die Landwirtschaft", 17600, "1A", kOpen},
          {"12002", "Flächen für Wald", 6600, "1B", kOpen},
          {"06001", "Straßenverkehrsflächen", 2200, "1C", kTraffic}}},
    };
    return list;
}

// Cuts at the last dot, so "Bestand.DWG" gives "Bestand"; a name without a dot comes back whole,
// because left() with -1 returns the entire string.
QString baseName(const QString& fileName) { return fileName.left(fileName.lastIndexOf(u'.')); }

// The six directories as the wizard proposes them, page by page, in the order the record takes
// them.
std::vector<std::pair<QString, QString>> proposedDirectories(const QString& base, const QString& name) {
    // Each proposal is derived from the one before it, so these lines cannot change places:
    // attributes come from drawings, texts from attributes, then tables and media.
    const QString drawings = proposedDrawingsDirectory(base, name);
    const QString attributes = siblingProposal(drawings, QStringLiteral("CAD"), QStringLiteral("\\SACHDAT"));
    const QString texts = siblingProposal(attributes, QStringLiteral("SACHDAT"), QStringLiteral("\\TEXTE"));
    const QString tables = siblingProposal(texts, QStringLiteral("TEXTE"), QStringLiteral("\\TABELLEN"));
    const QString media = siblingProposal(tables, QStringLiteral("TABELLEN"), QStringLiteral("\\MULTIMEDIA"));
    // The order here is the record's and not that of the derivation above. Z_PFAD and R_PFAD both
    // get the drawings directory, so six fields name five proposals.
    return {{QStringLiteral("Z_PFAD"), MAKEFULLPATHNAME(drawings)},
            {QStringLiteral("T_PFAD"), MAKEFULLPATHNAME(texts)},
            {QStringLiteral("S_PFAD"), MAKEFULLPATHNAME(attributes)},
            {QStringLiteral("R_PFAD"), MAKEFULLPATHNAME(drawings)},
            {QStringLiteral("K_PFAD"), MAKEFULLPATHNAME(tables)},
            {QStringLiteral("M_PFAD"), MAKEFULLPATHNAME(media)}};
}

// Looks a path up by its field name; a field the project does not have gives an empty string, not
// an error.
QString directory(const NewProject& project, const char* field) {
    for (const auto& [f, path] : project.directories)
        if (f == QLatin1String(field)) return path;
    return {};
}

Status writeAreaTable(const QString& attributes, const Drawing& drawing, MyServer& designations) {
    const QString name = baseName(QString::fromUtf8(drawing.name));
    QString base;
    // Creation also fills `base`, the name under which the table is opened next.
    if (Status created =
            createResultTable(name, QString::fromLatin1(kAreaDecimals), QStringLiteral("FL"), attributes, &base);
        !created)
        return created;
    Result<std::unique_ptr<MyServer>> table = openResultTable(base);
    if (!table) return table.status();
    // The first star opens the Result, the second the unique_ptr in it; `table` stays the owner,
    // so `t` is valid until the function ends.
    MyServer& t = **table;
    Status result;
    for (const Area& area : drawing.areas) {
        // A fresh row for every area leaves kind, count and the three values unset, so
        // writeResultRow takes WERT1 to WERT3 from the designation table.
        ResultRow row;
        row.code = QString::fromLatin1(area.code);
        row.description = QString::fromUtf8(area.description);
        row.value = area.squareMetres;
        row.objectId = QString::fromLatin1(area.objectId);
        if (result = writeResultRow(t, &designations, row); !result) break;
    }
    // Numbering waits until all rows are in, since a row added later could sort between numbered
    // ones. After a failed row it is skipped, but the table is still closed.
    if (result) result = numberResultRows(t, nullptr);
    t.Close();
    return result;
}

// Every area code of the drawings once, in the group its area names, groups in the order the
// drawings first name them: the schema page then arranges each drawing whole.
BalanceSchema sampleSchema() {
    BalanceSchema schema{QString::fromUtf8(kSchemaName), QString::fromUtf8(kSchemaRoot), {}};
    std::set<QString> codes;
    for (const Drawing& d : drawings())
        for (const Area& area : d.areas) {
            // 06001 occurs in both drawings and enters the schema once, so seven areas give six
            // codes. The group named at the first occurrence is the one that counts.
            if (!codes.insert(QString::fromLatin1(area.code)).second) continue;
            const QString group = QString::fromUtf8(area.group);
            auto it = std::find_if(schema.groups.begin(), schema.groups.end(),
                                   [&](const SchemaGroup& g) { return g.name == group; });
            // Inserting may move the vector's elements; taking the returned iterator keeps `it`
            // valid for the push_back below. The groups end up as Bauflächen, Frei- und
            // Grünflächen, Verkehrsflächen.
            if (it == schema.groups.end()) it = schema.groups.insert(schema.groups.end(), {group, {}});
            it->areas.push_back({QString::fromLatin1(area.code), QString::fromUtf8(area.description)});
        }
    return schema;
}

// The schema under a number of the application's counter, else of the counter table here.
Status writeSchema() {
    std::unique_ptr<dbAutoInc> own;
    // `own` is declared outside the expression so that a counter table opened here lives until the
    // schema is written; `counter` itself owns nothing.
    dbAutoInc* counter = DBZAEHLER && DBZAEHLER->Used() ? DBZAEHLER.get() : (own = OpenCounterTable()).get();
    return writeBalanceSchema(sampleSchema(), counter).status();
}

Status registerDrawings(const NewProject& project, qint64 number) {
    dbZeichn drawingRegister;
    DrawingNotes notes(drawingRegister);
    // The pattern is appended directly, so the directory has to end with a backslash. It matches
    // whatever drawing files lie there, not just the two of the sample.
    const QString drawingsDirectory = directory(project, "Z_PFAD");
    const platform::Result<QStringList> registered =
        notes.registerFiles(double(number), MyDir(drawingsDirectory + QStringLiteral("*.DWG")));
    Status result = registered.status();
    // The call can succeed and still return entries; a list that is not empty counts as a failure,
    // and its entries go into the message.
    if (result && !registered->isEmpty())
        result = Status::failure(QStringLiteral("Das Zeichnungsverzeichnis kann nicht geändert werden: %1")
                                     .arg(registered->join(QStringLiteral("; "))));
    for (const Drawing& d : drawings()) {
        if (!result) break;
        const DrawingNotes::History history = notes.history(double(number), QString::fromUtf8(d.name));
        // A drawing whose history has no general note is passed over without an error.
        if (history.generalNote) result = notes.saveNote(*history.generalNote, QString(), QString::fromUtf8(d.note));
    }
    drawingRegister.Close();
    return result;
}

}  // namespace

Result<SampleProject> layOutSampleProject(const QString& baseDirectory, const SampleDrawingWriter& writeDrawings) {
    if (!CHKPROJEKTDB() || !CHKZEICHNUNGSDB())
        return Status::failure(QStringLiteral("Die Projektdatenbank PROJEKTE.DBF fehlt und ließ sich nicht anlegen."));
    SampleProject sample;
    sample.name = QString::fromUtf8(kProjectName);
    // This return carries the name, but an empty drawings list and laidOut still false.
    if (!ProjectNames().isEmpty()) return sample;

    const NewProject project{sample.name, proposedDirectories(MAKEFULLPATHNAME(baseDirectory), sample.name),
                             QString::fromUtf8(kDescription)};
    // The name and then all directory paths are checked before MAKEPROJEKTPATHS, so a refused one
    // stops the run before any directory is made.
    if (auto failed = checkProjectNameForRegister(project.name).failure()) return *failed;
    QStringList paths;
    for (const auto& [field, path] : project.directories) {
        if (auto failed = checkDirectoryPath(path).failure()) return *failed;
        paths << path;
    }
    if (auto failed = MAKEPROJEKTPATHS(paths).failure()) return *failed;

    QStringList missing;
    for (const Drawing& d : drawings()) {
        const QString file = directory(project, "Z_PFAD") + QString::fromUtf8(d.name);
        // sample.drawings lists every file, including those that were there already; only
        // `missing` goes to the writer, which is not called when nothing is missing.
        sample.drawings << file;
        if (!platform::fs::exists(file)) missing << file;
    }
    if (!missing.isEmpty()) {
        if (auto failed = writeDrawings(missing).failure()) return *failed;
        // A success reported by the writer is not enough: every requested file must be on disk, as
        // the steps below describe and register it.
        for (const QString& file : missing)
            if (!platform::fs::isFile(file))
                return Status::failure(QStringLiteral("Die Zeichnung %1 wurde nicht gespeichert.").arg(file));
    }

    dbFestsetz designations;
    for (const Drawing& d : drawings())
        if (auto failed = writeAreaTable(directory(project, "S_PFAD"), d, designations).failure()) return *failed;
    designations.Close();
    if (auto failed = writeSchema().failure()) return *failed;

    PM_DB table;
    // The new number is held in the Result, so it can still be read after the table is closed.
    const Result<qint64> number = addProject(table, project);
    table.Close();
    if (auto failed = number.failure()) return *failed;
    if (auto failed = registerDrawings(project, *number).failure()) return *failed;
    // Set only here, after every step has succeeded.
    sample.laidOut = true;
    return sample;
}

}  // namespace marovelion
