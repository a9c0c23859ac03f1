/*
 * Defines the tables behind the balances and the ways to open them: result tables, with a name
 * prefix for each balance kind, and the schema tables FLBIL and FLBILDEF. The text checks turn a
 * caller's decimals, kind and drawing name into usable values or a German refusal. The openers
 * hand their orders to the open, which builds the tags an index lacks; openResultTable also
 * rebuilds the existing ones. The schema classes create a missing table before their base opens
 * it, and checkSchemaTables tries both and notes for the start what does not open.
 */
#include "app/balances/balance_tables.h"

#include "app/core/startup/startup_notices.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/path_map.h"
#include "platform/fs/win_path.h"
#include "platform/xbase/functions.h"

#include <QRegularExpression>

#include <algorithm>

namespace marovelion {

using platform::Result;
using platform::Status;
using platform::xbase::OrderDefinition;
using platform::xbase::Structure;

// Each prefix has three characters, which siblingResultTable relies on when it cuts three off the
// old name.
QString resultTablePrefix(BalanceKind kind) {
    switch (kind) {
    case BalanceKind::Areas: return QStringLiteral("FL_");
    case BalanceKind::Lengths: return QStringLiteral("LI_");
    case BalanceKind::Quantities: return QStringLiteral("ME_");
    }
    return {};
}

// The width of Flaeche grows with the decimals to keep the digits before the point: 2 decimals
// give a width of 12, and less the point and the decimals 9 are left. With 0 decimals there is no
// point and all 10 are left.
Structure resultTableStructure(int decimals) {
    return {{QStringLiteral("CODE_NR"), 'C', 20, 0},
            {QStringLiteral("BEZEICHN"), 'C', 220, 0},
            {QStringLiteral("Flaeche"), 'N', 10 + decimals, decimals},
            {QStringLiteral("WERT1"), 'N', 3, 0},
            {QStringLiteral("WERT2"), 'N', 3, 0},
            {QStringLiteral("WERT3"), 'N', 3, 0},
            {QStringLiteral("OBJ_ID"), 'C', 10, 0},
            {QStringLiteral("LFD_NUM"), 'N', 4, 0},
            {QStringLiteral("LFD_NUM2"), 'N', 4, 0},
            {QStringLiteral("TYPUS"), 'C', 30, 0},
            {QStringLiteral("ANZAHL"), 'N', 10, 2}};
}

Result<int> resultTableDecimals(const QString& decimalsText) {
    const QString text = decimalsText.trimmed();
    if (text.isEmpty()) return 0;
    // Only the digits 0 to 9 pass, so "-1" and "2,5" are refused; toInt then clears the flag for a
    // number too large for int, which gets the same refusal.
    bool whole = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int d = whole ? text.toInt(&whole) : 0;
    if (!whole)
        return Result<int>::failure(
            QStringLiteral("Die Anzahl der Nachkommastellen \"%1\" ist keine ganze Zahl ab 0.").arg(decimalsText));
    return d;
}

Result<QString> resultTableType(const QString& type) {
    const QString t = platform::xbase::Upper(type).remove(QLatin1Char(' '));
    if (t == QLatin1String("FL") || t == QLatin1String("LI") || t == QLatin1String("ME")) return t;
    return Result<QString>::failure(QStringLiteral("Die Bilanzart \"%1\" ist unbekannt (FL, LI oder ME).").arg(type));
}

Result<QString> resultTableName(const QString& name) {
    const QString n = platform::xbase::AllTrim(name);
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f\\x7f]"));
    // Besides the characters Windows forbids in file names, "." and ".." are refused because they
    // stand for directories.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(forbidden))
        return Result<QString>::failure(QStringLiteral("\"%1\" ist kein gültiger Zeichnungsname.").arg(name));
    return n;
}

QString siblingResultTable(const QString& flTablePath, BalanceKind kind) {
    // Without a separator both searches give -1 and cut is 0, so the whole text is the file name.
    // For Lengths, D:\Daten\FL_Plan becomes D:\Daten\LI_Plan; a file without the prefix FL_ is
    // returned unchanged.
    const int cut = std::max(flTablePath.lastIndexOf(QLatin1Char('\\')), flTablePath.lastIndexOf(QLatin1Char('/'))) + 1;
    QString file = flTablePath.mid(cut);
    if (file.startsWith(QLatin1String("FL_"), Qt::CaseInsensitive)) file = resultTablePrefix(kind) + file.mid(3);
    return flTablePath.left(cut) + file;
}

namespace {

platform::xbase::OpenOptions optionsWith(std::vector<OrderDefinition> orders) {
    platform::xbase::OpenOptions options;
    options.requiredOrders = std::move(orders);
    return options;
}

// CODE_NR, the order every reader walks, first; OBJ_ID, the writer's lookup.
std::vector<OrderDefinition> resultTableOrders() {
    return {{QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}},
            {QStringLiteral("OBJ_ID"), QStringLiteral("UPPER(OBJ_ID)"), {}}};
}

// A result table whose open builds the tags its index lacks.
class ResultTable : public MyServer {
public:
    explicit ResultTable(const QString& file) : MyServer(file, optionsWith(resultTableOrders())) {}
};

}  // namespace

// Leaves the tags that exist as they are. The pointer is set even when the open failed, so the
// caller has to ask Used().
std::unique_ptr<MyServer> openResultTableToRead(const QString& file) { return std::make_unique<ResultTable>(file); }

Result<std::unique_ptr<MyServer>> openResultTable(const QString& fileWithoutExtension) {
    std::unique_ptr<MyServer> table = std::make_unique<ResultTable>(fileWithoutExtension);
    if (!table->Used()) return Status::failure(table->ErrorText());
    // The tags it has are built anew from the rows too: an index left from an earlier table of
    // that name, or one a crashed writer left behind, must not answer for the rows there now.
    for (const OrderDefinition& order : resultTableOrders())
        if (!table->CreateOrder(order.name, QString(), order.keyExpression)) return Status::failure(table->ErrorText());
    // Set by name after the rebuild, so the order the caller gets does not depend on which tag was
    // built last.
    if (!table->SetOrder(QStringLiteral("CODE_NR")) || !table->GoTop()) return Status::failure(table->ErrorText());
    return table;
}

// --- Schema tables ------------------------------------------------------------------------

namespace {

// A table class's file, created empty when it is missing, so that opening builds its index.
QString ensureTable(const QString& file, const Structure& structure) {
    // Runs while the base class's arguments are worked out, so the file is there before the open.
    // FLBIL becomes FLBIL.DBF; a name with an extension is kept.
    QString path = file;
    if (platform::fs::extensionPart(path).isEmpty()) path += QStringLiteral(".DBF");
    // A table that could not be made fails to open in the caller, which says why.
    if (!platform::fs::exists(path)) (void)platform::xbase::Table::create(path, structure);
    return path;
}

}  // namespace

void checkSchemaTables() {
    // A table that does not open (a damaged head, a file that is no table) is kept as it is,
    // never replaced by an empty one; the start says which file and why, and goes on.
    const auto tell = [](const QString& name, const QString& reason) {
        noteAtStartup(QStringLiteral("Die Tabelle der Flächenbilanzen \"%1\" kann nicht geöffnet werden:\r\n%2\r\n"
                                     "Sie wird nicht ersetzt. Die Flächenbilanzen können erst bearbeitet werden, wenn "
                                     "sie wieder geöffnet werden kann; bitte stellen Sie die Datei aus einer "
                                     "Datensicherung wieder her.")
                          .arg(platform::fs::withTrailingBackslash(platform::fs::currentDirectory()) + name, reason));
    };
    {
        dbFlBil schemas;
        if (schemas.Used())
            schemas.Close();
        else
            tell(QStringLiteral("FLBIL.DBF"), schemas.ErrorText());
    }
    dbFlBilDef elements;
    if (elements.Used())
        elements.Close();
    else
        tell(QStringLiteral("FLBILDEF.DBF"), elements.ErrorText());
}

// The prefix that the orders of FLBILDEF begin with: 7 gives two blanks and 7, the same as
// STR(BIL_NR,3), so the elements of one schema lie together in each order.
QString schemaKey(int schemaNumber) { return platform::xbase::Str(schemaNumber, 3); }

dbFlBil::dbFlBil() : dbFlBil(QStringLiteral("FLBIL")) {}
dbFlBil::dbFlBil(const QString& file) : MyServer(ensureTable(file, structure()), optionsWith(orders())) {}

Structure dbFlBil::structure() { return {{QStringLiteral("BIL_NR"), 'N', 6, 0}, {QStringLiteral("NAME"), 'C', 60, 0}}; }

std::vector<OrderDefinition> dbFlBil::orders() {
    return {{QStringLiteral("FlBilN"), QStringLiteral("UPPER(NAME)"), {}}};
}

dbFlBilDef::dbFlBilDef() : dbFlBilDef(QStringLiteral("FLBILDEF")) {}
dbFlBilDef::dbFlBilDef(const QString& file) : MyServer(ensureTable(file, structure()), optionsWith(orders())) {}
// The base needs its options complete when it is constructed, so a lambda called on the spot
// builds them; false for shared asks for exclusive use.
dbFlBilDef::dbFlBilDef(const QString& file, bool shared)
    : MyServer(ensureTable(file, structure()), [shared] {
          platform::xbase::OpenOptions options = optionsWith(orders());
          options.shared = shared;
          return options;
      }()) {}

Structure dbFlBilDef::structure() {
    // PARENTNAME is as wide as NAME, so a group's longest name fits whole into the rows of its
    // areas. appendSchemaElement reads its length limit from NAME.
    return {{QStringLiteral("BIL_NR"), 'N', 6, 0},      {QStringLiteral("ART"), 'N', 1, 0},
            {QStringLiteral("EBENE"), 'N', 1, 0},       {QStringLiteral("NAME"), 'C', 100, 0},
            {QStringLiteral("CODE_NR"), 'C', 20, 0},    {QStringLiteral("PARENTCODE"), 'C', 20, 0},
            {QStringLiteral("PARENTNAME"), 'C', 100, 0}};
}

std::vector<OrderDefinition> dbFlBilDef::orders() {
    // CODE files the first 10 characters of the code, blanks included: area 01110 of schema 2
    // under BAULAND gives two blanks, 2, 01110, five blanks, BAULAND.
    return {{QStringLiteral("EBENE"), QStringLiteral("STR(BIL_NR,3)+STR(EBENE,1)"), {}},
            {QStringLiteral("NAME"), QStringLiteral("STR(BIL_NR,3)+UPPER(NAME)"), {}},
            {QStringLiteral("CODE"), QStringLiteral("STR(BIL_NR,3)+LEFT(CODE_NR,10)+UPPER(PARENTNAME)"), {}},
            {QStringLiteral("PARENTNAME"), QStringLiteral("STR(BIL_NR,3)+UPPER(PARENTNAME)"), {}}};
}

}  // namespace marovelion
