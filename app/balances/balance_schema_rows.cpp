#include "app/balances/balance_schema_rows.h"

#include "app/balances/balance_tables.h"

#include "app/core/startup/counter_table.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/win_path.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/mvserver/name_claim.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <set>

namespace marovelion {

using platform::Result;
using platform::Status;
using platform::xbase::RTrim;
using platform::xbase::Upper;
using platform::xbase::Value;

namespace {

int fieldWidth(MyServer& table, const QString& field) {
    const int pos = table.FieldPos(field);
    return pos > 0 ? table.DbStruct()[std::size_t(pos - 1)].length : 0;
}

// The reason of the failed write, with the pending row dropped so that the next write does not
// save it.
Status dropped(MyServer& table) {
    const QString reason = table.ErrorText();
    // The refusal is what the caller gets; the refresh only drops the buffer that was not saved.
    (void)table.Refresh();
    return Status::failure(reason);
}

QString key(const QString& name) { return Upper(RTrim(name)); }

// A schema's name as the order FlBilN files it: its leading blanks belong to it.
const platform::mvserver::NameRule kSchemaName{QStringLiteral("NAME"), QStringLiteral("FlBilN")};
// Another claim holds the schema table's lock for a moment; an editor that works on a schema
// keeps that schema's row locked: the user is told after a short wait instead.
constexpr std::chrono::milliseconds kSchemaLockWait{5000};

QString blankGroupName() {
    return QStringLiteral(
        "Bitte geben Sie einen Namen für die Gruppe ein!\r\n"
        "Ein Name aus Leerzeichen kann nicht übernommen werden.");
}

}  // namespace

Result<int> newSchemaNumber(dbAutoInc* counter) {
    const QString none = QStringLiteral("Ich kann keine neue Nummer für das Flächenbilanzschema vergeben.");
    if (!counter || !counter->Used()) return Result<int>::failure(none);
    // The schema tables of the current directory are the floor, however the counter was opened:
    // a lost or older counter row must not give a number whose tree FLBILDEF already holds.
    const qint64 number =
        counter->NewID(kBalanceSchemaCounterKey, [] { return lowestFreeNumber(kBalanceSchemaCounterKey); });
    if (number < 1) {
        const QString why = counter->ErrorText();
        return Result<int>::failure(why.isEmpty() ? none : none + QStringLiteral("\r\n") + why);
    }
    if (number > 999)
        return Result<int>::failure(QStringLiteral("Die Nummer %1 passt nicht in den Schlüssel der "
                                                   "Flächenbilanzschemata (höchstens 3 Stellen).\r\nIch kann kein "
                                                   "neues Flächenbilanzschema anlegen.")
                                        .arg(number));
    return static_cast<int>(number);
}

Result<bool> packSchemaElements() {
    using platform::xbase::Table;
    const QString dir = platform::fs::withTrailingBackslash(platform::fs::currentDirectory());
    {
        // The table made with its tags when missing, as every opening of it does.
        dbFlBilDef ensured;
        if (!ensured.Used()) return false;
        (void)ensured.Close();  // only the table's existence was wanted
    }
    platform::xbase::OpenOptions exclusive;
    exclusive.shared = false;
    Result<std::unique_ptr<Table>> held = Table::open(dir + QStringLiteral("FLBILDEF.DBF"), exclusive);
    if (!held.ok()) return false;
    // The engine's pack leaves the old set or the packed one whole at every point a kill can hit.
    Status st = (*held)->pack();
    const Status closed = (*held)->close();
    if (st.ok()) st = closed;
    if (!st.ok()) return Result<bool>::failure(st.message());
    return true;
}

Status appendSchemaRow(MyServer& schemas, int number, const QString& name) {
    const auto store = [&]() -> Status {
        if (!schemas.Append()) return dropped(schemas);
        if (!schemas.FieldPut("NAME", Value(name)) || !schemas.FieldPut("BIL_NR", Value(number)) ||
            !schemas.SaveRecord())
            return dropped(schemas);
        if (!schemas.Commit()) return Status::failure(schemas.ErrorText());
        return {};
    };
    return platform::mvserver::claimName(
        schemas, kSchemaName, name, {}, store,
        {schemaNameTakenText(name),
         QStringLiteral("Die Flächenbilanzschemata werden gerade an einem anderen Arbeitsplatz bearbeitet.\r\n"
                        "Ich kann jetzt kein neues Flächenbilanzschema anlegen.")},
        nullptr, kSchemaLockWait);
}

QString schemaNameTakenText(const QString& name) {
    return QStringLiteral(
               "Ein Flächenbilanzschema mit dem Namen '%1' ist bereits vorhanden!\r\n"
               "Bitte geben Sie einen anderen Namen ein.")
        .arg(RTrim(name));
}

bool schemaNameHeld(MyServer& schemas, const QString& name) {
    return platform::mvserver::nameHeld(schemas, kSchemaName, name);
}

Status appendSchemaElement(MyServer& elements, int schema, const SchemaElement& element) {
    const int width = fieldWidth(elements, QStringLiteral("NAME"));
    QString stored = RTrim(element.name);
    // A group without a name has no key its areas could name as their parent.
    if (element.art == 0 && stored.trimmed().isEmpty()) return Status::failure(blankGroupName());
    // A typed name is one line of visible text: a tab is what the schema's print and worksheet
    // indent a level by, a line break would split its line.
    if (element.art == 0 && std::any_of(stored.begin(), stored.end(), [](QChar c) { return c.unicode() < 0x20; })) {
        QString shown = platform::xbase::AllTrim(stored);
        for (QChar& c : shown)
            if (c.unicode() < 0x20) c = QLatin1Char('?');
        return Status::failure(
            QStringLiteral("Der Name \"%1\" enthält ein Steuerzeichen und kann nicht übernommen werden.").arg(shown));
    }
    // "ROOT" as a parent name marks the root: the children of a group or root of that name would
    // be read back as further roots of the schema.
    if (element.art == 0 && Upper(platform::xbase::AllTrim(stored)) == QLatin1String("ROOT"))
        return Status::failure(
            QStringLiteral("Der Name \"%1\" ist für die Wurzel der Flächenbilanzschemata reserviert und kann für "
                           "keine Gruppe übernommen werden.")
                .arg(platform::xbase::AllTrim(stored)));
    // An area is found by its code, and every view names it from the catalogue or its result
    // row: one whose name is longer than the field is stored by its code alone, never with a
    // cut name that would show another text than the designation's.
    if (element.art == 1 && stored.size() > width && !RTrim(element.code).isEmpty() &&
        RTrim(element.code).size() <= width)
        stored = RTrim(element.code);
    if (stored.size() > width)
        return Status::failure(QStringLiteral("Der Name \"%1\" ist länger als %2 Zeichen und kann nicht übernommen "
                                              "werden.")
                                   .arg(stored, QString::number(width)));
    if (!elements.Append()) return dropped(elements);
    const bool put = elements.FieldPut("ART", Value(element.art)) && elements.FieldPut("BIL_NR", Value(schema)) &&
                     elements.FieldPut("NAME", Value(stored)) && elements.FieldPut("EBENE", Value(element.level)) &&
                     elements.FieldPut("CODE_NR", Value(element.code)) &&
                     elements.FieldPut("PARENTCODE", Value(element.parentCode)) &&
                     elements.FieldPut("PARENTNAME", Value(element.parentName));
    if (!put || !elements.SaveRecord()) return dropped(elements);
    if (!elements.Commit()) return Status::failure(elements.ErrorText());
    return {};
}

Result<int> writeBalanceSchema(const BalanceSchema& schema, dbAutoInc* counter) {
    // Names compared without the blanks at either end, as the schema view joins the elements.
    const auto joined = [](const QString& name) { return Upper(platform::xbase::AllTrim(name)); };
    std::set<QString> names{joined(schema.root)};
    for (const SchemaGroup& group : schema.groups)
        if (RTrim(group.name).trimmed().isEmpty())
            return Result<int>::failure(blankGroupName());
        else if (!names.insert(joined(group.name)).second)
            return Result<int>::failure(
                QStringLiteral("Der Name \"%1\" ist in diesem Flächenbilanzschema schon vergeben!")
                    .arg(RTrim(group.name)));

    dbFlBil schemas;
    if (!schemas.Used() || !schemas.SetOrder(QStringLiteral("FlBilN"))) return Status::failure(schemas.ErrorText());
    if (schemaNameHeld(schemas, schema.name) && schemas.SeekExact(Value(key(schema.name))))
        return static_cast<int>(schemas.FieldGet("BIL_NR").numberValue());
    dbFlBilDef elements;
    if (!elements.Used()) return Status::failure(elements.ErrorText());

    const Result<int> number = newSchemaNumber(counter);
    if (!number) return number;
    if (auto failed =
            appendSchemaElement(elements, *number, {0, schema.root, 1, {}, {}, QStringLiteral("ROOT")}).failure())
        return *failed;
    for (const SchemaGroup& group : schema.groups) {
        if (auto failed =
                appendSchemaElement(elements, *number, {0, group.name, 2, {}, {}, key(schema.root)}).failure())
            return *failed;
        // Areas under a group made in the same sitting: the group's item in the editor says "GRUP".
        for (const SchemaArea& area : group.areas) {
            const SchemaElement element{1,
                                        RTrim(area.code) + u' ' + RTrim(area.designation),
                                        2,
                                        RTrim(area.code),
                                        QStringLiteral("GRUP"),
                                        key(group.name)};
            if (auto failed = appendSchemaElement(elements, *number, element).failure()) return *failed;
        }
    }
    if (auto failed = appendSchemaRow(schemas, *number, schema.name).failure()) return *failed;
    return number;
}

}  // namespace marovelion
