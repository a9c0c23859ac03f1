#include "lib/my_list_view.h"

#include "lib/my_data_window.h"
#include "lib/text_order.h"
#include "platform/gui/modal_seam.h"

#include <QDate>
#include <QDateTime>

namespace {

// -1, 0 or 1 comparing two values of the same kind; values of different kinds order by kind
// so that the sort always sees a strict order.
int compareValues(const QVariant& a, const QVariant& b) {
    if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString) {
        const int c = compareRuntimeText(a.toString(), b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const auto ordering = QVariant::compare(a, b);
    if (ordering == QPartialOrdering::Less) return -1;
    if (ordering == QPartialOrdering::Greater) return 1;
    if (ordering == QPartialOrdering::Equivalent) return 0;
    const int ta = a.metaType().id(), tb = b.metaType().id();
    if (ta != tb) return ta < tb ? -1 : 1;
    const QString sa = a.toString(), sb = b.toString();
    return sa < sb ? -1 : (sb < sa ? 1 : 0);
}

bool hasValue(const QVariant& v) { return v.isValid(); }

}  // namespace

MyListView::MyListView(QWidget* owner, int id) : ListView(owner, id) {
    captions_.clear();
    EnableSort(
        [this](const platform::gui::ListViewItem* a, const platform::gui::ListViewItem* b) { return SortLV(a, b); });
}

MyListView& MyListView::SaveCaption() {
    captions_.clear();
    for (int i = 1; i <= ColumnCount(); ++i) captions_ << Caption(i);
    return *this;
}

MyListView& MyListView::RestoreCaption() {
    for (int i = 1; i <= captions_.size(); ++i) SetCaption(i, captions_.at(i - 1));
    return *this;
}

int MyListView::SortLV(const platform::gui::ListViewItem* a, const platform::gui::ListViewItem* b) const {
    if (!a || !b) return 0;
    const int d = (Style() & platform::gui::LVS_SORTDESCENDING) ? -1 : 1;
    const MyDataWindow* owner = nullptr;
    for (QWidget* p = parentWidget(); p && !owner; p = p->parentWidget()) owner = dynamic_cast<const MyDataWindow*>(p);
    if (!owner) {
        platform::gui::WarningBox(nullptr, QStringLiteral("Listen-Sortierung"),
                                  QStringLiteral("Sortierung nicht möglich, 'symLVClicked' fehlt!"));
        return 0;
    }
    const QVariant va = a->GetValue(this, owner->symLVClicked());
    const QVariant vb = b->GetValue(this, owner->symLVClicked());
    // Rows without a value go last in either direction; treating them as equal to every row,
    // as a plain comparison would, is no order at all and leaves the sort's result undefined.
    if (!hasValue(va) || !hasValue(vb)) {
        if (hasValue(va) == hasValue(vb)) return 0;
        return hasValue(va) ? -1 : 1;
    }
    const int c = compareValues(va, vb);
    if (c > 0) return -d;
    if (c < 0) return d;
    return 0;
}

MyListView& MyListView::AutoSize() {
    for (int i = 1; i <= ColumnCount(); ++i) AutoSizeColumn(i);
    return *this;
}
