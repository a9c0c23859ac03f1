#include "platform/gui/tree_view.h"

#include "platform/gui/dialog_window.h"

namespace platform::gui {

namespace {
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelImageRole = Qt::UserRole + 4;
QString key(const QString& name) { return name.toUpper(); }

// The by-name operations: false for an unknown name, otherwise `act` on the item and true.
template <typename Act>
bool onItem(QTreeWidgetItem* item, Act act) {
    if (!item) return false;
    act(item);
    return true;
}
}  // namespace

TreeView::TreeView(QWidget* owner, int id) : QTreeWidget(owner) {
    setControlId(this, id);
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (ItemExpanding) ItemExpanding(item);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (before) applyImage(before, false);
        if (now) applyImage(now, true);
        if (now && SelectionChanged) SelectionChanged(now);
    });
}

void TreeView::applyImage(QTreeWidgetItem* item, bool selected) {
    const int n = item->data(0, selected ? kSelImageRole : kImageRole).toInt();
    item->setIcon(0, n >= 1 && n <= images_.size() ? images_.at(n - 1) : QIcon());
}

QTreeWidgetItem* TreeView::AddItem(const QString& parentName, const QString& name, const QString& text,
                                   const QVariant& value, int image, int selectedImage, bool sorted) {
    if (byName_.contains(key(name))) return nullptr;
    QTreeWidgetItem* parent = parentName.isEmpty() ? nullptr : GetItem(parentName);
    if (!parentName.isEmpty() && !parent) return nullptr;
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kNameRole, name);
    item->setData(0, kValueRole, value);
    item->setData(0, kImageRole, image);
    item->setData(0, kSelImageRole, selectedImage);
    applyImage(item, false);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    int at = count;
    if (sorted) {
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* sibling = parent ? parent->child(i) : topLevelItem(i);
            if (sibling->text(0).compare(text, Qt::CaseInsensitive) > 0) {
                at = i;
                break;
            }
        }
    }
    if (parent)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
    byName_.insert(key(name), item);
    return item;
}

QTreeWidgetItem* TreeView::GetItem(const QString& name) const { return byName_.value(key(name)); }

void TreeView::forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
    byName_.remove(key(ItemName(item)));
}

bool TreeView::DeleteItem(const QString& name) {
    return onItem(GetItem(name), [this](QTreeWidgetItem* item) {
        forget(item);
        delete item;
    });
}

void TreeView::DeleteAll() {
    byName_.clear();
    clear();
}

QString TreeView::ItemName(const QTreeWidgetItem* item) {
    return item ? item->data(0, kNameRole).toString() : QString();
}
QVariant TreeView::ItemValue(const QTreeWidgetItem* item) { return item ? item->data(0, kValueRole) : QVariant(); }
void TreeView::SetItemValue(QTreeWidgetItem* item, const QVariant& value) { item->setData(0, kValueRole, value); }

bool TreeView::Expand(const QString& name) {
    return onItem(GetItem(name), [this](QTreeWidgetItem* item) {
        if (!item->isExpanded()) expandItem(item);
    });
}

bool TreeView::SelectItem(const QString& name) {
    return onItem(GetItem(name), [this](QTreeWidgetItem* item) { setCurrentItem(item); });
}

}  // namespace platform::gui
