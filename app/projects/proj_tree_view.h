// PROJTREEVIEW: the project explorer's tree pane (projekt_explorer.h). It passes mouse presses,
// double clicks and drag moves on to its explorer (after its own handling of a press); the
// framework's drag of tree items stays on, the explorer only highlights a drop target, and a
// drop changes nothing.
#pragma once

#include "platform/gui/tree_view.h"

#include <functional>

class QTreeWidgetItem;

namespace marovelion {

class PROJTREEVIEW : public platform::gui::TreeView {
    Q_OBJECT
public:
    explicit PROJTREEVIEW(QWidget* owner, int id = 0);

    std::function<void(QTreeWidgetItem*)> onMouseButtonDown;
    std::function<void(QTreeWidgetItem*)> onMouseButtonDoubleClick;
    std::function<void(const QPoint&, bool dragging)> onMouseDrag;

    // The item shown as drop target during a drag; none otherwise.
    QTreeWidgetItem* DropTarget() const { return dropTarget_; }
    void SetDropTarget(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* dropTarget_ = nullptr;
};

}  // namespace marovelion
