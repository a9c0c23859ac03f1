#include "app/projects/proj_list_view.h"

#include <QMouseEvent>
#include <QPointer>

namespace marovelion {

using platform::gui::ListViewItem;

PROJLISTVIEW::PROJLISTVIEW(QWidget* owner, int id) : MyListView(owner, id) {
    setRootIsDecorated(false);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void PROJLISTVIEW::mousePressEvent(QMouseEvent* event) {
    auto* item = static_cast<ListViewItem*>(itemAt(event->position().toPoint()));
    QPointer<PROJLISTVIEW> self(this);
    if (onMouseButtonDown) onMouseButtonDown(item);
    if (self) MyListView::mousePressEvent(event);
}

void PROJLISTVIEW::mouseDoubleClickEvent(QMouseEvent* event) {
    auto* item = static_cast<ListViewItem*>(itemAt(event->position().toPoint()));
    QPointer<PROJLISTVIEW> self(this);
    if (onMouseButtonDoubleClick) onMouseButtonDoubleClick(item);
    if (self) MyListView::mouseDoubleClickEvent(event);
}

}  // namespace marovelion
