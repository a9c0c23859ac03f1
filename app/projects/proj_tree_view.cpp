#include "app/projects/proj_tree_view.h"

#include <QDragMoveEvent>
#include <QMouseEvent>
#include <QPointer>

namespace marovelion {

using platform::gui::TreeView;

PROJTREEVIEW::PROJTREEVIEW(QWidget* owner, int id) : TreeView(owner, id) {
    // The framework's drag of tree items stays on; the explorer only highlights drop targets.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::IgnoreAction);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void PROJTREEVIEW::SetDropTarget(QTreeWidgetItem* item) {
    if (dropTarget_ == item) return;
    if (dropTarget_) dropTarget_->setData(0, Qt::BackgroundRole, QVariant());
    dropTarget_ = item;
    if (dropTarget_) dropTarget_->setBackground(0, palette().brush(QPalette::Highlight));
}

void PROJTREEVIEW::mousePressEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    TreeView::mousePressEvent(event);
    if (item && onMouseButtonDown) onMouseButtonDown(item);
}

void PROJTREEVIEW::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (!item) return;  // nothing, the base's handling included
    // The base's handling first (it expands or collapses a project), then the explorer's; the
    // item may be gone after the base's handling.
    QPointer<PROJTREEVIEW> self(this);
    TreeView::mouseDoubleClickEvent(event);
    item = self ? itemAt(event->position().toPoint()) : nullptr;
    if (item && onMouseButtonDoubleClick) onMouseButtonDoubleClick(item);
}

void PROJTREEVIEW::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton && onMouseDrag) onMouseDrag(event->position().toPoint(), false);
    TreeView::mouseMoveEvent(event);
}

void PROJTREEVIEW::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PROJTREEVIEW::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    if (onMouseDrag) onMouseDrag(event->position().toPoint(), true);
    event->acceptProposedAction();
}

void PROJTREEVIEW::dragLeaveEvent(QDragLeaveEvent* event) {
    SetDropTarget(nullptr);
    event->accept();
}

void PROJTREEVIEW::dropEvent(QDropEvent* event) {
    // A drop changes nothing.
    SetDropTarget(nullptr);
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

}  // namespace marovelion
