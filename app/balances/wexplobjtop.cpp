/*
 * Fills a stay-on-top tree window with the objects from a drawing's area, length and quantity
 * result tables, and shows an object in the CAD when its node is selected. The tables are read
 * once, during construction; afterwards the tree works from the identifiers stored in its nodes.
 * Hiding keeps the window and its position for the next show, whereas closing destroys it. A
 * counter shared by the selection and close handlers delays that destruction while a CAD call is
 * still running.
 */
#include "app/balances/wexplobjtop.h"

#include "app/balances/balance_cad.h"
#include "app/balances/balance_icons.h"
#include "app/balances/balance_tables.h"

#include "platform/fs/file_ops.h"
#include "platform/gui/list_view.h"
#include "platform/gui/tree_view.h"
#include "platform/mvserver/record_walk.h"
#include "platform/xbase/functions.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QSplitter>

namespace marovelion {

WEXPLOBJTOP::WEXPLOBJTOP(QWidget* owner, const QString& directory, const QString& drawingName) : MyExplorer(owner) {
    setWindowFlag(Qt::Window);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // An accepted close deletes the object, so it must live on the heap and callers must not use
    // their pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WEXPLOBJTOP"));
    List()->hide();
    move(origin_);
    resize(300, 500);
    setWindowTitle(QStringLiteral("Korvalin-Objekte"));
    INITTREEVIEW();
    INITDATA(directory, drawingName);
    // Connected only after the tree is filled, so a current-item change during loading cannot
    // start a zoom.
    connect(Tree(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TREEVIEWSELECTIONCHANGED(current); });
}

WEXPLOBJTOP::~WEXPLOBJTOP() {
    setWindowTitle(QString());
    selected_ = nullptr;
}

void WEXPLOBJTOP::INITTREEVIEW() {
    Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree()->setIconSize(QSize(16, 16));
    // The order matters: INITDATA refers to these icons by number, 1 for the root and 2, 3 and 4
    // for areas, lines and points.
    Tree()->SetImageList({balanceIcon(QStringLiteral("ICOFLPULI")), balanceIcon(QStringLiteral("ICOFLAECHE")),
                          balanceIcon(QStringLiteral("ICOLINIE")), balanceIcon(QStringLiteral("ICOPUNKT"))});
}

void WEXPLOBJTOP::INITDATA(const QString& directory, const QString& drawingName) {
    platform::gui::TreeView* tree = Tree();
    tree->DeleteAll();
    auto bold = [](QTreeWidgetItem* item) {
        if (!item) return;
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    };
    bold(tree->AddItem(QString(), QStringLiteral("KVNTROOT"), QStringLiteral("Korvalin-Objekte"), QString(), 1, 1));
    const struct {
        BalanceKind kind;
        const char* group;
        const char* text;
        int image;
        const char* unit;
    } tables[] = {{BalanceKind::Areas, "FLAECHEN", "Flächen", 2, "m²"},
                  {BalanceKind::Lengths, "LINIEN", "Linien", 3, "m"},
                  {BalanceKind::Quantities, "PUNKTE", "Punkte", 4, nullptr}};
    for (const auto& t : tables) {
        // No separator is inserted between the directory and the table prefix.
        const QString file = directory + resultTablePrefix(t.kind) + drawingName + QStringLiteral(".DBF");
        // A missing, unopenable or empty table is skipped before its group node is added, so the
        // tree shows no group for it.
        if (!platform::fs::exists(file)) continue;
        MyServer table(file, true, false, QStringLiteral("DBFCDX"));
        if (!table.Used()) continue;
        if (table.RecCount() == 0) {
            table.Close();
            continue;
        }
        const QString group = QString::fromLatin1(t.group);
        bold(tree->AddItem(QStringLiteral("KVNTROOT"), group, QString::fromUtf8(t.text), QString(), t.image, t.image));
        // Natural order: setting no order cannot fail on an open table.
        (void)table.SetOrder(0);
        table.GoTop();
        table.SuspendNotification();
        table.TurboEin();
        for (RecordWalk walk(table, RecordWalk::FromTop); walk.more(); walk.next()) {
            const QString code = platform::xbase::AllTrim(table.FieldGet("CODE_NR").textValue());
            if (code.isEmpty()) continue;
            const QString name = platform::xbase::AllTrim(table.FieldGet("BEZEICHN").textValue());
            const QString id = platform::xbase::AllTrim(table.FieldGet("OBJ_ID").textValue());
            QString text = code + QLatin1Char(' ') + name;
            // Areas and lengths both take their figure from FLAECHE and differ only in the unit;
            // quantities have a null unit and show just code and name.
            if (t.unit)
                text += QStringLiteral(" (") + platform::xbase::NTrim(table.FieldGet("FLAECHE")) +
                        QString::fromUtf8(t.unit) + QLatin1Char(')');
            // The key of the object (code + identifier) is made unique within the whole tree:
            // two rows of one code without an identifier, or the same object in two tables,
            // would otherwise share it and the second one would be lost.
            QString key = code + id;
            // For example, three area rows with code 12 and no identifier get the keys "12",
            // "FLAECHEN#12" and, if the third is record 3, "FLAECHEN#12#3". The identifier is also
            // stored separately as the node's value, so altering the key does not affect the zoom.
            if (tree->GetItem(key)) key = group + QLatin1Char('#') + key;
            if (tree->GetItem(key)) key += QLatin1Char('#') + QString::number(table.RecNo());
            tree->AddItem(group, key, text, id, t.image, t.image);
        }
        table.TurboAus();
        table.ResetNotification();
        table.Close();
    }
    tree->Expand(QStringLiteral("KVNTROOT"));
}

WEXPLOBJTOP& WEXPLOBJTOP::SHOW() {
    show();
    raise();
    return *this;
}

// Leaves visible_ unchanged, unlike AUSBLENDEN, which also clears it.
WEXPLOBJTOP& WEXPLOBJTOP::HIDE() {
    hide();
    return *this;
}

void WEXPLOBJTOP::showEvent(QShowEvent* event) {
    MyExplorer::showEvent(event);
    visible_ = true;
    move(origin_);
    // Gives the first pane the full width and collapses the second on every show.
    Splitter()->setSizes({width(), 0});
}

void WEXPLOBJTOP::hideEvent(QHideEvent* event) {
    // Spontaneous hides come from the window system, for instance on minimising; only a hide made
    // by the program updates the position that showEvent restores.
    if (!event->spontaneous()) origin_ = pos();
    MyExplorer::hideEvent(event);
}

WEXPLOBJTOP& WEXPLOBJTOP::AUSBLENDEN() {
    HIDE();
    visible_ = false;
    return *this;
}

void WEXPLOBJTOP::closeEvent(QCloseEvent* event) {
    MyExplorer::closeEvent(event);
    // A close can arrive while showObjectInCad is still on the stack. Clearing the attribute stops
    // Qt from deleting the window under that call, and goAfterZoom_ passes the deletion on to
    // TREEVIEWSELECTIONCHANGED.
    if (event->isAccepted() && zooming_ > 0 && testAttribute(Qt::WA_DeleteOnClose)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        goAfterZoom_ = true;
    }
}

void WEXPLOBJTOP::TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item) {
    if (!item) return;
    selected_ = item;
    const QString id = platform::gui::TreeView::ItemValue(item).toString();
    // The root and group nodes are created with an empty value, so selecting them updates
    // selected_ but triggers no zoom.
    if (id.isEmpty()) return;
    // A counter rather than a flag, because selections can nest: with two calls active it goes
    // from 2 to 1 when the inner one returns, and only the outer one, reaching 0, may delete the
    // window.
    ++zooming_;
    showObjectInCad(id);
    --zooming_;
    if (zooming_ == 0 && goAfterZoom_) deleteLater();
}

}  // namespace marovelion
