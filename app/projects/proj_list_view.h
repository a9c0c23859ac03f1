// PROJLISTVIEW: the project explorer's list pane (projekt_explorer.h). It passes mouse presses
// (before its own handling) and double clicks on to its explorer; the window may be gone after
// either.
#pragma once

#include "lib/my_list_view.h"

#include <functional>

namespace marovelion {

class PROJLISTVIEW : public MyListView {
    Q_OBJECT
public:
    explicit PROJLISTVIEW(QWidget* owner, int id = 0);

    std::function<void(platform::gui::ListViewItem*)> onMouseButtonDown;
    std::function<void(platform::gui::ListViewItem*)> onMouseButtonDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace marovelion
