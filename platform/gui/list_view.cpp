/*
 * Backs a tree widget used as a flat table, where each cell keeps a raw value beside the text it
 * shows. Callers count columns from 1 while Qt counts sections from 0, so methods subtract 1 on
 * the way in and the header click adds it back. Names are resolved through names_, whose order
 * matches the header's sections because AddColumn extends both together. An unknown name becomes
 * column 0, which the item methods treat as no column. Sorting runs only when SortItems is called,
 * so rows added later stay at the end until the next call.
 */
#include "platform/gui/list_view.h"

#include "platform/gui/data_window.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace platform::gui {

namespace {
constexpr int kValueRole = Qt::UserRole + 1;
}

// A cell as the style draws it, then its right and bottom grid line. (A style sheet on the
// items would take the row's look from the sheet, which drew a selected row white on white.)
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cell is painted first because its background would cover the lines.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xd0, 0xd0, 0xd0));
        // The lines lie inside the cell: a column 150 wide starting at x = 0 gets its right line
        // at x = 149.
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

void ListViewItem::SetValue(int column, const QVariant& value, const QString& display) {
    // Also catches the 0 that ColumnIndex answers for an unknown name: the value is dropped
    // silently.
    if (column < 1) return;
    setData(column - 1, kValueRole, value);
    // Only a null display falls back to the value's text; an empty, non-null one shows a blank
    // cell.
    setText(column - 1, display.isNull() ? value.toString() : display);
}

QVariant ListViewItem::GetValue(int column) const { return column >= 1 ? data(column - 1, kValueRole) : QVariant(); }

void ListViewItem::SetValue(const ListView* view, const QString& column, const QVariant& value,
                            const QString& display) {
    SetValue(view->ColumnIndex(column), value, display);
}

QVariant ListViewItem::GetValue(const ListView* view, const QString& column) const {
    return GetValue(view->ColumnIndex(column));
}

ListView::ListView(QWidget* owner, int id) : QTreeWidget(owner) {
    setControlId(this, id);
    setRootIsDecorated(false);
    setColumnCount(0);
    setUniformRowHeights(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ListView::headerClicked);
}

int ListView::AddColumn(const QString& name, const QString& caption, int width) {
    names_ << name;
    const int n = int(names_.size());
    setColumnCount(n);
    QTreeWidgetItem* h = headerItem();
    // Set before the width, since sectionSizeHint measures the caption already in the header.
    h->setText(n - 1, caption);
    // A column is never narrower than its caption: a width given in characters of the list's
    // font cut the wider header font's text ("Schlüss" for "Schlüssel").
    setColumnWidth(n - 1, caption.isEmpty() ? width : std::max(width, header()->sectionSizeHint(n - 1)));
    return n;
}

int ListView::ColumnIndex(const QString& name) const {
    // If a name was added twice, the first column wins.
    for (int i = 0; i < names_.size(); ++i)
        if (names_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

QString ListView::ColumnName(int index) const { return names_.value(index - 1); }
QString ListView::Caption(int index) const {
    return index >= 1 && index <= columnCount() ? headerItem()->text(index - 1) : QString();
}
void ListView::SetCaption(int index, const QString& caption) {
    if (index >= 1 && index <= columnCount()) headerItem()->setText(index - 1, caption);
}

ListViewItem* ListView::AddItem(ListViewItem* item) {
    // The tree takes ownership of the item; the pointer handed back is for filling it in.
    addTopLevelItem(item);
    return item;
}

// The cast is unchecked, so rows must be ListViewItem objects; a row out of range gives null.
ListViewItem* ListView::Item(int row) const { return static_cast<ListViewItem*>(topLevelItem(row)); }

void ListView::SortItems() {
    if (!comparator_) return;
    // Taking a row out doesn't delete it, so item pointers held elsewhere stay valid. While the
    // comparator runs the list is empty, but GetValue still works because values live in the
    // items.
    std::vector<ListViewItem*> items;
    while (topLevelItemCount() > 0) items.push_back(static_cast<ListViewItem*>(takeTopLevelItem(0)));
    // Values 2, 1, 2, 3 come out as 1, the first 2, the second 2, 3.
    std::stable_sort(items.begin(), items.end(),
                     [this](const ListViewItem* a, const ListViewItem* b) { return comparator_(a, b) < 0; });
    for (ListViewItem* item : items) addTopLevelItem(item);
}

void ListView::SetExtendedStyle(int style) {
    exStyle_ = style;
    header()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
    setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? SelectRows : SelectItems);
    // Remembered on the first call, before the grid delegate can be installed, so that clearing
    // the grid bit brings it back.
    if (!plainDelegate_) plainDelegate_ = itemDelegate();
    if ((style & LVS_EX_GRIDLINES) && !gridLines_) gridLines_ = new GridLineDelegate(this);
    setItemDelegate((style & LVS_EX_GRIDLINES) ? static_cast<QAbstractItemDelegate*>(gridLines_) : plainDelegate_);
}

void ListView::AutoSizeColumn(int index) {
    if (index < 1 || index > columnCount()) return;
    // Can also shrink a column; without rows the header's hint decides.
    const int contents = sizeHintForColumn(index - 1);
    const int head = header()->sectionSizeHint(index - 1);
    setColumnWidth(index - 1, std::max(contents, head));
}

// Section is the logical index, so a column dragged elsewhere still reports its own name.
void ListView::headerClicked(int section) {
    const QString name = ColumnName(section + 1);
    emit columnClicked(name);
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* dw = qobject_cast<DataWindow*>(p)) {
            dw->ListViewColumnClick(this, name);
            break;
        }
}

}  // namespace platform::gui
