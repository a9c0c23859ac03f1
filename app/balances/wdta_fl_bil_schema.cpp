#include "app/balances/wdta_fl_bil_schema.h"

#include "app/balances/balance_cad.h"
#include "app/balances/balance_icons.h"
#include "app/balances/balance_print.h"
#include "app/balances/wdta_fl_bil.h"

#include "platform/gui/modal_seam.h"
#include "platform/gui/tree_view.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <set>

namespace marovelion {

using platform::xbase::AllTrim;
using platform::xbase::RTrim;
using platform::xbase::Upper;
using platform::xbase::Value;

namespace {

struct Element {
    QString name;
    QString code;
    int kind = 0;
    QString parentName;
};

QString key(const QString& name) { return Upper(AllTrim(name)); }

QString areaText(double area, int decimals) {
    return platform::xbase::Str(Value::number(area, decimals), 20, decimals).trimmed();
}

// The depth-first listing: the root first, below each line its children in the reverse of the
// order in which the entry list holds them (the listing of the schema's print, where a child
// found later is put directly below its parent, before those found earlier), each followed by
// its own children. Only group and root lines take children; an entry whose parent is not
// listed is left out.
std::vector<const SchemaEntry*> printOrder(const std::vector<SchemaEntry>& entries, std::vector<int>* levels) {
    std::vector<const SchemaEntry*> lines;
    if (entries.empty()) return lines;
    std::map<QString, std::vector<const SchemaEntry*>> children;
    for (size_t i = 0; i + 1 < entries.size(); ++i) children[key(entries[i].parentName)].push_back(&entries[i]);
    std::set<QString> listed;
    std::vector<std::pair<const SchemaEntry*, int>> stack{{&entries.back(), 1}};
    while (!stack.empty()) {
        const auto [entry, level] = stack.back();
        stack.pop_back();
        lines.push_back(entry);
        levels->push_back(level);
        if (entry->kind != 0 || !listed.insert(key(entry->name)).second) continue;
        const auto it = children.find(key(entry->name));
        if (it == children.end()) continue;
        // Pushed in entry order, so the last found comes off the stack first.
        for (const SchemaEntry* child : it->second) stack.push_back({child, level + 1});
    }
    return lines;
}

}  // namespace

SchemaView schemaView(MyServer& areas, MyServer& elements, int schemaNumber) {
    SchemaView view;
    // The schema's elements, once: areas by code, every element by its name.
    std::map<QString, Element> areaByCode;
    std::map<QString, Element> byName;
    const QString savedOrder = elements.OrderName();
    if (schemaNumber > 0 && elements.SetOrder(QStringLiteral("EBENE")) &&
        elements.Seek(Value(schemaKey(schemaNumber)))) {
        for (RecordWalk walk(elements);
             walk.more() && static_cast<int>(elements.FieldGet("BIL_NR").numberValue()) == schemaNumber; walk.next()) {
            Element e{RTrim(elements.FieldGet("NAME").textValue()), RTrim(elements.FieldGet("CODE_NR").textValue()),
                      static_cast<int>(elements.FieldGet("ART").numberValue()),
                      RTrim(elements.FieldGet("PARENTNAME").textValue())};
            if (e.kind == 1 && !e.code.isEmpty()) areaByCode.emplace(Upper(e.code), e);
            byName.emplace(key(e.name), e);
        }
    }
    // The caller's order and position back; the walk above has read what it needed.
    if (!savedOrder.isEmpty()) (void)elements.SetOrder(savedOrder);
    (void)elements.GoTop();

    const int pos = areas.FieldPos(QStringLiteral("FLAECHE"));
    const int decimals = pos > 0 ? areas.DbStruct()[static_cast<size_t>(pos - 1)].decimals : 0;
    std::vector<SchemaEntry> rows;
    areas.SuspendNotification();
    for (RecordWalk walk(areas, RecordWalk::FromTop); walk.more(); walk.next()) {
        ++view.rows;
        const QString code = RTrim(areas.FieldGet("CODE_NR").textValue());
        const auto it = code.isEmpty() ? areaByCode.end() : areaByCode.find(Upper(code));
        if (it == areaByCode.end()) {
            ++view.missing;
            continue;
        }
        rows.push_back({areas.FieldGet("BEZEICHN").textValue(), code, it->second.kind, it->second.parentName,
                        areas.FieldGet("FLAECHE").numberValue(), areas.FieldGet("OBJ_ID").textValue()});
    }
    areas.GoTop();
    areas.ResetNotification();

    // Each row's chain of parents up to the root; a chain that does not reach it (or runs in
    // a circle) leaves the row out, counted like a row the schema does not cover.
    QString rootName;
    std::vector<SchemaEntry> placed;
    std::vector<std::vector<QString>> chains;
    for (const SchemaEntry& row : rows) {
        std::vector<QString> chain;
        std::set<QString> seen;
        QString parent = key(row.parentName);
        bool reached = false;
        while (!parent.isEmpty() && seen.insert(parent).second) {
            const auto e = byName.find(parent);
            if (e == byName.end()) break;
            if (key(e->second.parentName) == QLatin1String("ROOT")) {
                if (rootName.isEmpty()) rootName = parent;
                reached = parent == rootName;
                break;
            }
            chain.push_back(parent);
            parent = key(e->second.parentName);
        }
        if (!reached) {
            ++view.missing;
            continue;
        }
        placed.push_back(row);
        chains.push_back(std::move(chain));
    }
    // The group entries in the order in which the entries before them first need them.
    std::vector<SchemaEntry> entries = placed;
    std::map<QString, size_t> groupIndex;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString parent = key(entries[i].parentName);
        const auto e = byName.find(parent);
        if (e == byName.end() || key(e->second.parentName) == QLatin1String("ROOT") || groupIndex.count(parent))
            continue;
        groupIndex.emplace(parent, entries.size());
        entries.push_back({parent, QString(), 0, key(e->second.parentName), 0, QString()});
    }
    double total = 0;
    for (size_t r = 0; r < placed.size(); ++r) {
        total += placed[r].area;
        for (const QString& g : chains[r]) entries[groupIndex.at(g)].area += placed[r].area;
    }
    QString info = QString::number(view.rows) + QStringLiteral(" Flächen vorhanden");
    if (view.missing != 0)
        info += QStringLiteral(", ") + QString::number(view.missing) +
                QStringLiteral(" Flächen nicht im Schema enthalten!");
    view.info = info;
    if (placed.empty()) return view;
    view.entries = std::move(entries);
    view.entries.push_back({rootName, QString(), 0, QStringLiteral("ROOT"), total, QString()});

    std::vector<int> levels;
    const std::vector<const SchemaEntry*> order = printOrder(view.entries, &levels);
    for (size_t i = 0; i < order.size(); ++i) {
        const SchemaEntry& e = *order[i];
        const bool root = i == 0;
        SchemaPrintLine line;
        line.text = RTrim(e.name) + QStringLiteral("    (") +
                    areaText(e.area, root ? std::max(decimals, 2) : decimals) + QStringLiteral(" m²)");
        line.name = e.name;
        line.level = levels[i];
        line.image = root ? 1 : e.kind + 1;
        line.bold = root;
        line.objectId = e.objectId;
        line.area = e.area;
        line.decimals = root ? std::max(decimals, 2) : decimals;
        view.lines.push_back(line);
    }
    return view;
}

WorkbookSheet schemaSheet(const SchemaView& view, const QString& flTablePath) {
    WorkbookSheet sheet;
    sheet.number = 4;
    sheet.name = QStringLiteral("Flächenbilanzschema");
    if (view.lines.empty()) return sheet;
    QString name = flTablePath;
    name.remove(QStringLiteral("FL_"), Qt::CaseInsensitive).remove(QStringLiteral(".DBF"), Qt::CaseInsensitive);
    sheet.cells.push_back({1, 1, QStringLiteral("Flächenbilanzschema für ") + name, -1});
    // The sums as numbers a reader can compute with, in one column beside the deepest level.
    int deepest = 1;
    for (const SchemaPrintLine& line : view.lines) deepest = std::max(deepest, line.level);
    const int sums = deepest + 1;
    sheet.cells.push_back({4, sums, QStringLiteral("Größe m²"), -1});
    int row = 5;
    for (const SchemaPrintLine& line : view.lines) {
        sheet.cells.push_back({row, line.level, AllTrim(line.name), -1});
        sheet.cells.push_back({row, sums, line.area, line.decimals});
        ++row;
    }
    sheet.fitColumns = {sums};
    return sheet;
}

// --- Layout -------------------------------------------------------------------------------

wdtaFlBilSchema_Gen::wdtaFlBilSchema_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("wdtaFlBilSchema_Gen")) {
    setLayoutSize(335, 225);
    oDCCMBSCHEMA = place(new QComboBox(Surface()), 100, QStringLiteral("CMBSCHEMA"), 95, 9, 164, 72);
    // The layout's height includes the drop-down list, which a Qt combo box opens by itself.
    oDCCMBSCHEMA->resize(oDCCMBSCHEMA->width(), oDCCMBSCHEMA->sizeHint().height());
    oDCTXTSCHEMA = place(new QLabel(QStringLiteral("Flächenbilanzschema:"), Surface()), 101,
                         QStringLiteral("TXTSCHEMA"), 6, 10, 82, 12);
    oDCTRVSCHEMA =
        place(new platform::gui::TreeView(Surface(), 102), 102, QStringLiteral("TRVSCHEMA"), 6, 28, 320, 179);
    oDCFT_FEHLER =
        place(new QLabel(QStringLiteral("Info:"), Surface()), 103, QStringLiteral("FT_FEHLER"), 6, 210, 262, 12);
    oCCPBDRUCKEN = place(new QPushButton(QStringLiteral("Drucken..."), Surface()), 104, QStringLiteral("PBDRUCKEN"),
                         272, 211, 53, 12);
    connect(oDCCMBSCHEMA, &QComboBox::activated, this, [this] { ListBoxSelect(); });
    connect(oCCPBDRUCKEN, &QPushButton::clicked, this, [this] { PBDRUCKEN(); });
}

// --- Behaviour ----------------------------------------------------------------------------

wdtaFlBilSchema::wdtaFlBilSchema(wdtaFlBil* window, MyServer* areas)
    : wdtaFlBilSchema_Gen(window), window_(window), areas_(areas), flPath_(window ? window->DATEINAME() : QString()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    schemas_ = std::make_unique<dbFlBil>();
    elements_ = std::make_unique<dbFlBilDef>();
    oDCFT_FEHLER->setText(QString());
    FILLSCHEMATA();
    oDCTRVSCHEMA->setIconSize(QSize(16, 16));
    oDCTRVSCHEMA->SetImageList(
        {balanceIcon(QStringLiteral("ICOFLBILGRUPPE")), balanceIcon(QStringLiteral("ICOFLBILFLAECHE"))});
    oDCTRVSCHEMA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(oDCTRVSCHEMA, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TREEVIEWSELECTIONCHANGED(current); });
    BUILDTREEVIEWITEMS();
    QApplication::restoreOverrideCursor();
}

wdtaFlBilSchema::~wdtaFlBilSchema() {
    if (elements_) elements_->Close();
    if (schemas_) schemas_->Close();
}

void wdtaFlBilSchema::ReleaseTables() {
    areas_ = nullptr;
    window_ = nullptr;
    if (elements_) elements_->Close();
    if (schemas_) schemas_->Close();
}

QString wdtaFlBilSchema::Info() const { return oDCFT_FEHLER->text(); }

void wdtaFlBilSchema::FILLSCHEMATA() {
    oDCCMBSCHEMA->clear();
    if (!schemas_->Used()) return;
    const std::uint32_t remembered = schemas_->RecNo();
    QStringList names;
    schemas_->GoTop();
    for (int n = 0; n < 800 && !schemas_->EoF(); ++n, schemas_->Skip()) {
        const QString name = RTrim(schemas_->FieldGet("NAME").textValue());
        oDCCMBSCHEMA->addItem(name, schemas_->FieldGet("BIL_NR").numberValue());
    }
    oDCCMBSCHEMA->model()->sort(0);
    schemas_->GoTo(remembered);
    // The entry of that row by its number: two rows may carry one name.
    const int at = schemas_->EoF() ? -1 : oDCCMBSCHEMA->findData(schemas_->FieldGet("BIL_NR").numberValue());
    oDCCMBSCHEMA->setCurrentIndex(at >= 0 ? at : 0);
}

void wdtaFlBilSchema::BUILDTREEVIEWITEMS() {
    building_ = true;
    oDCTRVSCHEMA->DeleteAll();
    const int n =
        schemas_->Used() && !schemas_->EoF() ? static_cast<int>(schemas_->FieldGet("BIL_NR").numberValue()) : 0;
    view_ = areas_ && areas_->Used() && elements_->Used() ? schemaView(*areas_, *elements_, n) : SchemaView{};
    oDCFT_FEHLER->setText(view_.info);
    // Each line hangs under the last line one level above it (the listing is depth first).
    std::vector<QTreeWidgetItem*> parents;
    for (const SchemaPrintLine& line : view_.lines) {
        parents.resize(static_cast<size_t>(line.level - 1));
        QTreeWidgetItem* item = new QTreeWidgetItem();
        item->setText(0, line.text);
        platform::gui::TreeView::SetItemValue(item, RTrim(line.objectId));
        item->setIcon(0, line.image == 1 ? balanceIcon(QStringLiteral("ICOFLBILGRUPPE"))
                                         : balanceIcon(QStringLiteral("ICOFLBILFLAECHE")));
        if (line.bold) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        if (parents.empty())
            oDCTRVSCHEMA->addTopLevelItem(item);
        else
            parents.back()->addChild(item);
        parents.push_back(item);
    }
    oDCTRVSCHEMA->expandAll();
    building_ = false;
}

bool wdtaFlBilSchema::ChooseSchema(const QString& name) {
    const int at = oDCCMBSCHEMA->findText(name);
    if (at < 0) return false;
    oDCCMBSCHEMA->setCurrentIndex(at);
    ListBoxSelect();
    return true;
}

void wdtaFlBilSchema::ListBoxSelect() {
    if (schemas_->Used()) {
        // The schema of the entry chosen, by its number: two entries may show one name (in
        // another case, or with blanks the box does not show).
        const QVariant chosen = oDCCMBSCHEMA->currentData();
        const int wanted = chosen.isValid() ? static_cast<int>(chosen.toDouble()) : 0;
        // Not found: the pointer stands at the end, and no schema has the number read there.
        (void)schemas_->Locate([wanted](MyServer& t) {
            return wanted > 0 && static_cast<int>(t.FieldGet("BIL_NR").numberValue()) == wanted;
        });
    }
    BUILDTREEVIEWITEMS();
}

void wdtaFlBilSchema::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
    if (building_ || !item || !window_ || !window_->ONTOP() || !window_->QUICKZOOM()) return;
    const QString id = RTrim(platform::gui::TreeView::ItemValue(item).toString());
    if (id.isEmpty()) return;
    // The CAD program's answer is waited for with client calls served meanwhile; one may end
    // the balance window while the tree is still in its selection.
    const QPointer<wdtaFlBilSchema> self(this);
    ++zooming_;
    showObjectInCad(id);
    if (!self) return;
    --zooming_;
    if (goAfterZoom_ && zooming_ == 0) deleteLater();
}

QStringList wdtaFlBilSchema::PrintTableLines() const {
    QStringList lines;
    for (const SchemaPrintLine& line : view_.lines) lines << QString(line.level - 1, QLatin1Char('\t')) + line.text;
    return lines;
}

void wdtaFlBilSchema::PBDRUCKEN() {
    platform::Result<std::unique_ptr<BalancePrint>> print = BalancePrint::forSchema(this, PrintTableLines());
    if (!print.ok()) {
        platform::gui::ModalSeam::instance().beep(0);
        return;
    }
    if (print.value()->IsValid()) {
        print.value()->Preview();
        return;
    }
    // Nothing printed is told, with the layout that is missing; the print goes before the box.
    const QString why = print.value()->Report()->Loaded().message();
    print.value().reset();
    platform::gui::WarningBox(
        this, QStringLiteral("Drucken"),
        QStringLiteral("Die Druckvorlage \"FlBilSch.rpt\" kann nicht geladen werden; es wird nichts gedruckt.\r\n") +
            why);
}

}  // namespace marovelion
