#include "app/balances/wdta_fl_bil_def.h"

#include "app/balances/balance_icons.h"
#include "app/balances/balance_schema_rows.h"
#include "app/catalogue/catalogue.h"

#include "app/core/startup/globals.h"
#include "lib/wdlg_eingabe.h"
#include "platform/gui/kept_sender.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/owned_dialog.h"
#include "platform/gui/tree_view.h"
#include "platform/mvserver/db_auto_inc.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

#include <deque>
#include <map>
#include <set>

namespace marovelion {

using platform::xbase::AllTrim;
using platform::xbase::RTrim;
using platform::xbase::Upper;
using platform::xbase::Value;

namespace {

constexpr int kArtRole = Qt::UserRole + 40;
constexpr int kCodeRole = Qt::UserRole + 41;

QString upperKey(const QString& name) { return Upper(RTrim(name)); }

QString askName(QWidget* owner, const QString& prompt) { return wdlgEingabe::Ask(owner, prompt); }

void warn(QWidget* owner, const QString& text) {
    platform::gui::WarningBox(owner, QStringLiteral("Flächenbilanz"), text);
}

struct Row {
    std::uint32_t recno;
    int art;
    QString name;
    QString code;
    QString parent;
};

// Every element of a schema, in the order EBENE.
std::vector<Row> elementsOf(MyServer& elements, int schema) {
    std::vector<Row> rows;
    if (schema <= 0 || !elements.SetOrder(QStringLiteral("EBENE"))) return rows;
    if (!elements.Seek(Value(schemaKey(schema)))) return rows;
    for (RecordWalk walk(elements);
         walk.more() && static_cast<int>(elements.FieldGet("BIL_NR").numberValue()) == schema; walk.next())
        rows.push_back({elements.RecNo(), static_cast<int>(elements.FieldGet("ART").numberValue()),
                        RTrim(elements.FieldGet("NAME").textValue()), RTrim(elements.FieldGet("CODE_NR").textValue()),
                        RTrim(elements.FieldGet("PARENTNAME").textValue())});
    return rows;
}

// What the tree of a schema is built from, in a form two readings compare by: each element's
// kind, level, name (an area's by its code), code and parent.
QStringList elementSignature(MyServer& elements, int schema) {
    QStringList signature;
    for (const Row& r : elementsOf(elements, schema))
        signature << QString::number(r.art) + u'|' + (r.art == 1 ? r.code : upperKey(r.name)) + u'|' + r.code + u'|' +
                         upperKey(r.parent);
    signature.sort();
    return signature;
}

// An area back into the list as the tree named it, whole from the catalogue, where its stored
// name may be the code alone.
QString shownAreaName(QTreeWidget* tree, const Row& area) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, kArtRole).toInt() == 1 && (*it)->data(0, kCodeRole).toString() == area.code)
            return (*it)->text(0);
    return area.name;
}

}  // namespace

// --- Layout -------------------------------------------------------------------------------

wdtaFlBilDef_Gen::wdtaFlBilDef_Gen(QWidget* owner) : MyDataWindow(owner, QStringLiteral("WDTAFLBILDEF")) {
    setWindowTitle(QStringLiteral("Flächenbilanzen verwalten"));
    setLayoutSize(349, 256);
    QWidget* s = Surface();
    oDCGRBSCHEMA = place(new QGroupBox(QStringLiteral("&Flächenbilanzschema"), s), 100, QStringLiteral("GRBSCHEMA"), 10,
                         6, 331, 34);
    oDCCMBSCHEMA = place(new QComboBox(s), 101, QStringLiteral("CMBSCHEMA"), 16, 17, 150, 114);
    oDCCMBSCHEMA->setEditable(true);
    oDCCMBSCHEMA->setInsertPolicy(QComboBox::NoInsert);
    // The layout's height includes the drop-down list, which a Qt combo box opens by itself.
    oDCCMBSCHEMA->resize(oDCCMBSCHEMA->width(), oDCCMBSCHEMA->sizeHint().height());
    oDCTRVSCHEMA = place(new platform::gui::TreeView(s, 102), 102, QStringLiteral("TRVSCHEMA"), 10, 44, 156, 184);
    oCCPBNEU = place(new QPushButton(QStringLiteral("&Neu..."), s), 103, QStringLiteral("PBNEU"), 175, 18, 46, 12);
    oCCPBKOPIEREN =
        place(new QPushButton(QStringLiteral("&Kopieren"), s), 104, QStringLiteral("PBKOPIEREN"), 233, 18, 46, 12);
    oCCPBLOESCHEN =
        place(new QPushButton(QStringLiteral("&Löschen"), s), 105, QStringLiteral("PBLOESCHEN"), 290, 18, 46, 12);
    oDCGRBFLAECHEN =
        place(new QGroupBox(QStringLiteral("Flächen"), s), 106, QStringLiteral("GRBFLAECHEN"), 176, 44, 166, 184);
    oDCLSTFLAECHEN = place(new QListWidget(s), 107, QStringLiteral("LSTFLAECHEN"), 181, 54, 157, 170);
    oDCLSTFLAECHEN->setSortingEnabled(true);
    oCCPBAPPEND = place(new QPushButton(QStringLiteral("<"), s), 108, QStringLiteral("PBAPPEND"), 189, 168, 27, 12);
    oCCPBDELETE = place(new QPushButton(QStringLiteral(">"), s), 109, QStringLiteral("PBDELETE"), 189, 196, 27, 13);
    // Both lie on the list, hidden: a double-click in the list attaches an area.
    oCCPBAPPEND->hide();
    oCCPBDELETE->hide();
    oCCPBABBRUCH = place(new QPushButton(QStringLiteral("&Ok"), s), 110, QStringLiteral("PBABBRUCH"), 289, 236, 53, 12);
    oDCGRBFLAECHEN->lower();
    oDCGRBSCHEMA->lower();
    RegisterDynControl(oDCTRVSCHEMA, QStringLiteral("WIDTH_AND_HEIGHT"));
    RegisterDynControl(oDCGRBFLAECHEN, QStringLiteral("X_AND_HEIGHT"));
    RegisterDynControl(oDCLSTFLAECHEN, QStringLiteral("X_AND_HEIGHT"));
    RegisterDynControl(oCCPBABBRUCH, QStringLiteral("X_AND_Y"));

    mnuFlBilDef = new QMenu(this);
    mnuFlBilDef->setObjectName(QStringLiteral("mnuFlBilDef"));
    oMINEUEGRUPPE = mnuFlBilDef->addAction(QStringLiteral("&Neue Gruppe"));
    oMINEUEGRUPPE->setData(39403);
    mnuFlBilDef->addSeparator();
    oMILOESCHEN = mnuFlBilDef->addAction(QStringLiteral("&Löschen"));
    oMILOESCHEN->setData(39405);

    connect(oCCPBNEU, &QPushButton::clicked, this, [this] { PBNEU(); });
    connect(oCCPBLOESCHEN, &QPushButton::clicked, this, [this] { PBLOESCHEN(); });
    connect(oCCPBABBRUCH, &QPushButton::clicked, this, [this] { PBABBRUCH(); });
    connect(oDCCMBSCHEMA, &QComboBox::editTextChanged, this, [this] { EDITCHANGE(); });
    connect(oDCCMBSCHEMA, &QComboBox::activated, this, [this] { LISTBOXSELECT(); });
    connect(oDCLSTFLAECHEN, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) {
        const platform::gui::KeptSender keep(oDCLSTFLAECHEN);
        LISTBOXCLICK(i);
    });
    connect(oDCTRVSCHEMA, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* c, QTreeWidgetItem*) { TREEVIEWSELECTIONCHANGED(c); });
    connect(oDCTRVSCHEMA, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* i) { TREEVIEWMOUSEBUTTONDOUBLECLICK(i); });
    connect(oMINEUEGRUPPE, &QAction::triggered, this, [this] { NEUEGRUPPE(); });
    connect(oMILOESCHEN, &QAction::triggered, this, [this] { DELETEELEM(); });
    oDCTRVSCHEMA->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(oDCTRVSCHEMA, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuFlBilDef->popup(oDCTRVSCHEMA->viewport()->mapToGlobal(p)); });
}

// --- Behaviour ----------------------------------------------------------------------------

wdtaFlBilDef::wdtaFlBilDef(QWidget* owner) : wdtaFlBilDef_Gen(owner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    schemas_ = std::make_unique<dbFlBil>();
    // The window shows what the table gives: a failure here shows as the table's error in the step that needs it.
    (void)schemas_->SetOrder(QStringLiteral("FlBilN"));
    elements_ = std::make_unique<dbFlBilDef>();
    const QString profile = GetCurrentProfile();
    if (!profile.isEmpty()) {
        designations_ = std::make_unique<MyServer>(profile);
        // The window shows what the table gives: a failure here shows as the table's error in the step that needs it.
        if (designations_->Used()) (void)designations_->SetFilter(QStringLiteral("FLAECHE = 1"));
    }
    oCCPBAPPEND->hide();
    oCCPBDELETE->hide();
    fillAreaList();
    oDCTRVSCHEMA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oDCTRVSCHEMA->setIconSize(QSize(16, 16));
    oDCTRVSCHEMA->SetImageList(
        {balanceIcon(QStringLiteral("ICOFLBILGRUPPE")), balanceIcon(QStringLiteral("ICOFLBILFLAECHE"))});
    FILLSCHEMATA();
    oCCPBNEU->setEnabled(false);
    oCCPBKOPIEREN->hide();
    oCCPBAPPEND->setEnabled(false);
    oCCPBDELETE->setEnabled(false);
    oDCTRVSCHEMA->expandAll();
    if (oDCTRVSCHEMA->topLevelItemCount() > 0) oDCTRVSCHEMA->setCurrentItem(oDCTRVSCHEMA->topLevelItem(0));
    QApplication::restoreOverrideCursor();
}

wdtaFlBilDef::~wdtaFlBilDef() { closeTables(); }

bool wdtaFlBilDef::gone(const QPointer<wdtaFlBilDef>& self) { return !self || self->closed_; }

void wdtaFlBilDef::Closing() {
    closed_ = true;
    closeTables();
    wdtaFlBilDef_Gen::Closing();
}

void wdtaFlBilDef::closeTables() {
    // The lock is ours to let go; it goes with the table's close in any case.
    if (schemas_ && lockedRow_) (void)schemas_->Unlock(lockedRow_);
    lockedRow_ = 0;
    for (MyServer* t :
         {static_cast<MyServer*>(schemas_.get()), static_cast<MyServer*>(elements_.get()), designations_.get()})
        if (t && t->Used()) t->Close();
}

int wdtaFlBilDef::artOf(const QTreeWidgetItem* item) { return item ? item->data(0, kArtRole).toInt() : -1; }

void wdtaFlBilDef::fillAreaList() {
    oDCLSTFLAECHEN->clear();
    if (!designations_ || !designations_->Used()) return;
    for (RecordWalk walk(*designations_, RecordWalk::FromTop); walk.more(); walk.next())
        addToAreaList(RTrim(designations_->FieldGet("CODE_NR").textValue()) + QLatin1Char(' ') +
                          RTrim(designations_->FieldGet("TYPUS").textValue()),
                      RTrim(designations_->FieldGet("CODE_NR").textValue()));
    designations_->GoTop();
}

void wdtaFlBilDef::addToAreaList(const QString& text, const QString& code) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, code);
    oDCLSTFLAECHEN->addItem(item);
}

void wdtaFlBilDef::removeFromAreaList(const QString& code) {
    for (int i = 0; i < oDCLSTFLAECHEN->count(); ++i)
        if (oDCLSTFLAECHEN->item(i)->data(Qt::UserRole).toString() == code) {
            delete oDCLSTFLAECHEN->item(i);
            return;
        }
}

void wdtaFlBilDef::FILLSCHEMATA() {
    building_ = true;
    oDCCMBSCHEMA->clear();
    const std::uint32_t remembered = schemas_->RecNo();
    for (RecordWalk walk(*schemas_, RecordWalk::FromTop); walk.more(); walk.next())
        oDCCMBSCHEMA->addItem(RTrim(schemas_->FieldGet("NAME").textValue()),
                              schemas_->FieldGet("BIL_NR").numberValue());
    oDCCMBSCHEMA->model()->sort(0);
    if (remembered <= schemas_->RecCount())
        schemas_->GoTo(remembered);
    else
        schemas_->GoTop();
    // The entry of that row by its number: two rows may carry one name.
    const int at = schemas_->EoF() ? -1 : oDCCMBSCHEMA->findData(schemas_->FieldGet("BIL_NR").numberValue());
    oDCCMBSCHEMA->setCurrentIndex(at >= 0 ? at : 0);
    building_ = false;
    // The window shows what the table gives: a failure here shows as the table's error in the step that needs it.
    if (at < 0 && oDCCMBSCHEMA->count() > 0) {
        const int first = static_cast<int>(oDCCMBSCHEMA->itemData(0).toDouble());
        (void)schemas_->Locate(
            [first](MyServer& t) { return static_cast<int>(t.FieldGet("BIL_NR").numberValue()) == first; });
    }
    BUILDTREEVIEWITEMS();
}

void wdtaFlBilDef::showSchema(int schema) {
    const std::uint32_t row = schema > 0 ? schemas_->RecNo() : 0;
    if (lockedRow_ && lockedRow_ != row) {
        // The lock is ours to let go; it goes with the table's close in any case.
        (void)schemas_->Unlock(lockedRow_);
        lockedRow_ = 0;
    }
    schema_ = schema;
    schemaRow_ = row;
    shown_ = schema > 0 ? elementSignature(*elements_, schema) : QStringList();
}

bool wdtaFlBilDef::lockSchema() {
    const QPointer<wdtaFlBilDef> self(this);
    if (schema_ <= 0 || schemaRow_ == 0) return false;
    if (lockedRow_ == schemaRow_) return true;
    if (!schemas_->RLock(schemaRow_)) {
        warn(this, QStringLiteral("Das Flächenbilanzschema wird gerade an einem anderen Arbeitsplatz bearbeitet.\r\n"
                                  "Ich kann es jetzt nicht ändern."));
        return false;
    }
    lockedRow_ = schemaRow_;
    // The tree was read before the lock was had: another editor may have changed the schema
    // and let go of it since. A change made over such a tree would attach an area twice or
    // under a group that is gone, so the schema is shown as it is stored now and the step
    // is left for the user to repeat.
    schemas_->GoTo(schemaRow_);
    const bool same = !schemas_->EoF() && static_cast<int>(schemas_->FieldGet("BIL_NR").numberValue()) == schema_;
    if (same && elementSignature(*elements_, schema_) == shown_) return true;
    warn(this, QStringLiteral("Das Flächenbilanzschema wurde inzwischen an einem anderen Arbeitsplatz geändert.\r\n"
                              "Ich zeige es so, wie es jetzt gespeichert ist; bitte wiederholen Sie den Schritt."));
    if (gone(self)) return false;
    building_ = true;
    oDCTRVSCHEMA->DeleteAll();
    selected_ = nullptr;
    building_ = false;
    fillAreaList();
    if (same) {
        // A schema left without elements asks for its root: the window may go in that prompt.
        BUILDTREEVIEWITEMS();
        if (gone(self)) return false;
        if (oDCTRVSCHEMA->topLevelItemCount() > 0) oDCTRVSCHEMA->setCurrentItem(oDCTRVSCHEMA->topLevelItem(0));
    } else {
        // The schema itself is gone: the box shows what there is now.
        (void)schemas_->Unlock(lockedRow_);
        lockedRow_ = 0;
        schemas_->GoTop();
        FILLSCHEMATA();
    }
    return false;
}

void wdtaFlBilDef::BUILDTREEVIEWITEMS() {
    building_ = true;
    oDCTRVSCHEMA->DeleteAll();
    selected_ = nullptr;
    building_ = false;
    const int n =
        schemas_->Used() && !schemas_->EoF() ? static_cast<int>(schemas_->FieldGet("BIL_NR").numberValue()) : 0;
    showSchema(n);
    if (n <= 0) return;  // no schema: a root made now would belong to none
    if (!elementsOf(*elements_, n).empty()) {
        SHOWFLBILDEF(n);
        return;
    }
    const QPointer<wdtaFlBilDef> self(this);
    const QString answer =
        askName(this, QStringLiteral("Bitte geben Sie die Bezeichnung für die Flächenbilanz-Summe ein"));
    if (gone(self) || answer.isEmpty() || !lockSchema()) return;
    if (appendElement(0, answer, 1, QString(), QString(), QStringLiteral("ROOT")))
        ADDTVITEM(QString(), answer, QStringLiteral("0"), 0);
}

void wdtaFlBilDef::SHOWFLBILDEF(int schema) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    building_ = true;
    // An area is named as the list names it, from the catalogue by its code: its stored name
    // may be the code alone, where the whole name is longer than the field.
    std::map<QString, QString> listed;
    for (int i = 0; i < oDCLSTFLAECHEN->count(); ++i)
        listed.emplace(oDCLSTFLAECHEN->item(i)->data(Qt::UserRole).toString(), oDCLSTFLAECHEN->item(i)->text());
    for (const Row& r : elementsOf(*elements_, schema)) {
        if (r.parent == QLatin1String("ROOT")) {
            ADDTVITEM(QString(), r.name, r.code, 0);
            continue;
        }
        QString name = r.name;
        if (r.art == 1) {
            if (const auto it = listed.find(r.code); it != listed.end()) name = it->second;
            removeFromAreaList(r.code);
        }
        ADDTVITEM(r.parent, name, r.code, r.art);
    }
    building_ = false;
    oDCTRVSCHEMA->expandAll();
    QApplication::restoreOverrideCursor();
}

QTreeWidgetItem* wdtaFlBilDef::ADDTVITEM(const QString& parentKey, const QString& name, const QString& value, int art) {
    const bool root = parentKey.isEmpty();
    QTreeWidgetItem* item = oDCTRVSCHEMA->AddItem(root ? QString() : upperKey(parentKey), upperKey(name), RTrim(name),
                                                  value, art + 1, art + 1);
    if (!item) return nullptr;
    item->setData(0, kArtRole, art);
    item->setData(0, kCodeRole, value);
    if (root) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    if (item->parent()) item->parent()->setExpanded(true);
    return item;
}

bool wdtaFlBilDef::nameTaken(const QString& name) {
    // Compared without the blanks at either end, as the schema view joins the elements.
    const QString wanted = Upper(AllTrim(name));
    for (const Row& r : elementsOf(*elements_, schema_))
        if (Upper(AllTrim(r.name)) == wanted) return true;
    return false;
}

bool wdtaFlBilDef::appendElement(int art, const QString& name, int level, const QString& code,
                                 const QString& parentCode, const QString& parentName) {
    const platform::Status s =
        appendSchemaElement(*elements_, schema_, {art, name, level, code, parentCode, parentName});
    if (!s) warn(this, s.message());
    return s.ok();
}

bool wdtaFlBilDef::deleteRow(MyServer& table) {
    const std::uint32_t recno = table.RecNo();
    if (!table.RLock(recno)) return false;
    const bool done = table.EmptyRecord() && table.Delete() && table.Commit();
    // The deletion's result is what counts: the lock is ours to let go.
    (void)table.Unlock(recno);
    return done;
}

void wdtaFlBilDef::selectAbove(QTreeWidgetItem* item) {
    if (QTreeWidgetItem* above = oDCTRVSCHEMA->itemAbove(item)) oDCTRVSCHEMA->setCurrentItem(above);
}

void wdtaFlBilDef::EDITCHANGE() {
    if (building_) return;
    const QString typed = oDCCMBSCHEMA->currentText();
    dbFlBil probe;  // a look-up that leaves the shown schema's row where it is
    // The name as it would be stored: "Plan A " is the schema "Plan A".
    oCCPBNEU->setEnabled(!(probe.Used() && schemaNameHeld(probe, typed)));
}

void wdtaFlBilDef::packElements() {
    // The exclusive open the pack needs is granted only while no work area holds the table,
    // this window's own included; another workstation's keeps the deleted rows, hidden and
    // blanked, until a later deletion packs them.
    (void)elements_->Close();  // what went wrong shows in the reopen below
    const platform::Result<bool> packed = packSchemaElements();
    const QPointer<wdtaFlBilDef> self(this);
    if (!packed) warn(this, packed.message());
    if (gone(self)) return;
    elements_ = std::make_unique<dbFlBilDef>();
    if (!elements_->Used())
        warn(this, QStringLiteral("Ich kann die Tabelle der Flächenbilanzdefinitionen nicht wieder öffnen.\r\n") +
                       elements_->ErrorText());
}

void wdtaFlBilDef::PBNEU() {
    const QPointer<wdtaFlBilDef> self(this);
    const QString name = oDCCMBSCHEMA->currentText();
    if (name.trimmed().isEmpty()) {
        warn(this, QStringLiteral("Bitte geben Sie einen Namen für das Flächenbilanzschema ein!\r\n"
                                  "Ein leerer Name kann nicht übernommen werden."));
        if (!gone(self)) oDCCMBSCHEMA->setFocus();
        return;
    }
    // Looked at again before a number is taken: a name another workstation gave a schema
    // since the box enabled "Neu..." is refused here, and once more with the append.
    if (schemaNameHeld(*schemas_, name)) {
        warn(this, schemaNameTakenText(name));
        if (!gone(self)) oCCPBNEU->setEnabled(false);
        return;
    }
    const platform::Result<int> number = newSchemaNumber(DBZAEHLER.get());
    if (!number) {
        warn(this, number.message());
        return;
    }
    // The append lets go of every lock of the schema table, the shown schema's too. Until now
    // nobody else changed the schema: as stored, it is what the tree shows.
    if (lockedRow_) {
        shown_ = elementSignature(*elements_, schema_);
        (void)schemas_->Unlock(lockedRow_);
        lockedRow_ = 0;
    }
    if (const platform::Status s = appendSchemaRow(*schemas_, *number, name); !s) {
        if (s.is(platform::ErrorKind::Refused)) oCCPBNEU->setEnabled(false);
        warn(this, s.message());
        return;
    }
    oCCPBNEU->setEnabled(false);
    FILLSCHEMATA();
    if (!gone(self)) fillAreaList();
}

void wdtaFlBilDef::LISTBOXSELECT() {
    if (building_) return;
    // The schema of the entry chosen, by its number: two entries may show one name.
    const QVariant chosen = oDCCMBSCHEMA->currentData();
    const int wanted = chosen.isValid() ? static_cast<int>(chosen.toDouble()) : 0;
    // Not found, the pointer stands at the end and no schema is shown.
    (void)schemas_->Locate(
        [wanted](MyServer& t) { return wanted > 0 && static_cast<int>(t.FieldGet("BIL_NR").numberValue()) == wanted; });
    building_ = true;
    oDCTRVSCHEMA->DeleteAll();
    selected_ = nullptr;
    building_ = false;
    fillAreaList();
    showSchema(schemas_->EoF() ? 0 : static_cast<int>(schemas_->FieldGet("BIL_NR").numberValue()));
    SHOWFLBILDEF(schema_);
    if (oDCTRVSCHEMA->topLevelItemCount() > 0) oDCTRVSCHEMA->setCurrentItem(oDCTRVSCHEMA->topLevelItem(0));
}

void wdtaFlBilDef::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
    if (building_ || !item) return;
    selected_ = item;
    oMINEUEGRUPPE->setEnabled(artOf(item) == 0);
}

void wdtaFlBilDef::LISTBOXCLICK(QListWidgetItem* item) {
    const QPointer<wdtaFlBilDef> self(this);
    if (!item || !selected_) {
        oDCLSTFLAECHEN->setFocus();
        return;
    }
    if (artOf(selected_) != 0) {
        warn(this, QStringLiteral("Sie müssen eine Gruppe markieren, um Flächen anzufügen!"));
    } else if (lockSchema()) {
        const QString text = item->text();
        const QString code = item->data(Qt::UserRole).toString();
        const QString parentKey = platform::gui::TreeView::ItemName(selected_);
        // The tree joins its items by name: an area named like a group of the schema would be
        // stored without an item of its own.
        if (nameTaken(text)) {
            warn(this, QStringLiteral("Der Name \"") + RTrim(text) +
                           QStringLiteral("\" ist in diesem Flächenbilanzschema schon vergeben!"));
        } else if (appendElement(1, text, 2, code, selected_->data(0, kCodeRole).toString(), parentKey)) {
            ADDTVITEM(parentKey, text, code, 1);
            delete item;
        }
    }
    if (!gone(self)) oDCLSTFLAECHEN->setFocus();
}

void wdtaFlBilDef::NEUEGRUPPE() {
    if (!selected_) return;
    const QPointer<wdtaFlBilDef> self(this);
    if (artOf(selected_) != 0) {
        warn(this, QStringLiteral("Eine Fläche kann keine Untergruppe besitzen!"));
        if (!gone(self)) oDCTRVSCHEMA->setFocus();
        return;
    }
    const QString answer = askName(this, QStringLiteral("Bitte geben Sie die Bezeichnung für die neue Gruppe ein"));
    if (gone(self)) return;
    if (!answer.isEmpty() && lockSchema()) {
        if (nameTaken(answer)) {
            warn(this, QStringLiteral("Der Name \"") + RTrim(answer) +
                           QStringLiteral("\" ist in diesem Flächenbilanzschema schon vergeben!"));
        } else {
            const QString parentKey = platform::gui::TreeView::ItemName(selected_);
            if (appendElement(0, answer, 2, QString(), QString(), parentKey))
                ADDTVITEM(parentKey, answer, QStringLiteral("GRUP"), 0);
        }
    }
    if (!gone(self)) oDCTRVSCHEMA->setFocus();
}

void wdtaFlBilDef::DELETEELEM() {
    const QPointer<wdtaFlBilDef> self(this);
    if (!selected_ || !lockSchema()) return;
    QTreeWidgetItem* item = selected_;
    const QString key = platform::gui::TreeView::ItemName(item);
    const std::vector<Row> rows = elementsOf(*elements_, schema_);
    auto rowOf = [&](const QString& k) -> const Row* {
        for (const Row& r : rows)
            if (upperKey(r.name) == k) return &r;
        return nullptr;
    };
    const Row* own = rowOf(key);
    if (artOf(item) == 1) {
        // By its code: the stored name may be cut to its field and then differs from the key.
        own = nullptr;
        for (const Row& r : rows)
            if (r.art == 1 && r.code == item->data(0, kCodeRole).toString()) own = &r;
        if (own) {
            elements_->GoTo(own->recno);
            if (!deleteRow(*elements_)) return;
            addToAreaList(shownAreaName(oDCTRVSCHEMA, *own), own->code);
        }
        selectAbove(item);
        oDCTRVSCHEMA->DeleteItem(key);
        return;
    }
    if (platform::gui::QuestionBox(
            this, QStringLiteral("Flächenbilanz"),
            QStringLiteral("Wollen Sie die Gruppe ") + item->text(0) +
                QStringLiteral("\r\nmit allen Gruppen und Flächen darunter wirklich löschen?")) !=
            platform::gui::IDYES ||
        gone(self))
        return;
    // The group, and below it at any depth every group and area of this schema.
    std::vector<const Row*> doomed;
    if (own) doomed.push_back(own);
    std::deque<QString> open{key};
    std::set<QString> seen{key};
    while (!open.empty()) {
        const QString parent = open.front();
        open.pop_front();
        for (const Row& r : rows)
            if (upperKey(r.parent) == parent) {
                doomed.push_back(&r);
                if (r.art == 0 && seen.insert(upperKey(r.name)).second) open.push_back(upperKey(r.name));
            }
    }
    for (const Row* r : doomed) {
        elements_->GoTo(r->recno);
        if (deleteRow(*elements_) && r->art == 1) addToAreaList(shownAreaName(oDCTRVSCHEMA, *r), r->code);
    }
    packElements();
    if (gone(self)) return;
    BUILDTREEVIEWITEMS();
    if (gone(self)) return;
    oDCTRVSCHEMA->expandAll();
    if (oDCTRVSCHEMA->topLevelItemCount() > 0) oDCTRVSCHEMA->setCurrentItem(oDCTRVSCHEMA->topLevelItem(0));
}

void wdtaFlBilDef::TREEVIEWMOUSEBUTTONDOUBLECLICK(QTreeWidgetItem* item) {
    if (!item || !item->parent() || artOf(item) != 1) return;  // the root, groups: expand or collapse only
    if (!lockSchema()) return;
    // The window shows what the table gives: a failure here shows as the table's error in the step that needs it.
    (void)elements_->SetOrder(QStringLiteral("CODE"));
    const QString parentKey = platform::gui::TreeView::ItemName(item->parent());
    const QString code = item->data(0, kCodeRole).toString();
    if (!elements_->Seek(Value(schemaKey(schema_) + platform::xbase::PadR(code, 10) + parentKey))) return;
    if (static_cast<int>(elements_->FieldGet("ART").numberValue()) != 1 ||
        static_cast<int>(elements_->FieldGet("BIL_NR").numberValue()) != schema_ ||
        RTrim(elements_->FieldGet("CODE_NR").textValue()) != code)
        return;
    if (!oDCTRVSCHEMA->itemAbove(item) || !deleteRow(*elements_)) return;
    addToAreaList(item->text(0), code);
    selectAbove(item);
    oDCTRVSCHEMA->DeleteItem(platform::gui::TreeView::ItemName(item));
}

void wdtaFlBilDef::PBLOESCHEN() {
    if (schema_ <= 0) return;
    const QPointer<wdtaFlBilDef> self(this);
    // The shown schema's row: a look-up by name (a refused "Neu...") may have moved the table.
    schemas_->GoTo(schemaRow_);
    const QString name = AllTrim(schemas_->FieldGet("NAME").textValue());
    const int answer = platform::gui::ModalSeam::instance().messageBox(
        this, QStringLiteral("Flächenbilanzschema löschen"),
        QStringLiteral("Wollen Sie das Flächenbilanzschema \r\n") + name + QStringLiteral("\r\nwirklich löschen?"),
        platform::gui::MB_YESNO | platform::gui::MB_DEFBUTTON2 | platform::gui::MB_ICONEXCLAMATION);
    if (gone(self)) return;
    if (answer == platform::gui::IDYES && lockSchema()) {
        const int number = schema_;
        // The elements first: a row another holds locked stays (hidden in no schema list).
        for (const Row& r : elementsOf(*elements_, number)) {
            elements_->GoTo(r.recno);
            // A row another holds locked stays, in no schema's list.
            (void)deleteRow(*elements_);
        }
        schemas_->GoTo(schemaRow_);
        if (!(schemas_->EmptyRecord() && schemas_->Delete() && schemas_->Commit())) {
            warn(this, QStringLiteral("Ich kann das Flächenbilanzschema nicht löschen.\r\n") + schemas_->ErrorText());
            if (gone(self)) return;
            // The blanked buffer is not what the table holds.
            (void)schemas_->Refresh();
        }
        // The lock is ours to let go; it goes with the table's close in any case.
        (void)schemas_->Unlock(lockedRow_);
        lockedRow_ = 0;
    }
    if (gone(self)) return;
    schemas_->GoTop();
    building_ = true;
    oDCTRVSCHEMA->DeleteAll();
    selected_ = nullptr;
    building_ = false;
    fillAreaList();
    FILLSCHEMATA();
}

void wdtaFlBilDef::PBABBRUCH() { close(); }

}  // namespace marovelion
