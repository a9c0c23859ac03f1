// The context menu of the project window's file lists: one popup "X" that is never shown as
// a menu of its own and carries the items. Each item bears the name of the page method it
// runs; a page runs the item's method when it has one and ignores the item otherwise.
//
//   1431 "Ö&ffnen" PB_BEARBEITEN, 1433 "&Neu..." PB_NEU, 1435 "&Löschen..." PB_LOESCHEN,
//   popup "&Ansicht": 1438 VIEWICONS, 1439 VIEWSMALLICONS, 1440 VIEWLIST, 1441 VIEWDETAIL,
//   1443 "Zeichnung &importieren..." LOADDWG; separators between the groups.
#pragma once

#include "platform/gui/menu.h"

class QMenu;
class QWidget;

namespace marovelion {

class PM_MENU : public platform::gui::Menu {
public:
    PM_MENU();

    // The carrying popup's items as a Qt menu for a right click in `list`; the handler gets the
    // chosen item's id and method name.
    QMenu* BuildContextMenu(QWidget* list, Handler handler);
};

// Shows `menu`'s context menu at a right click into `list` and runs the chosen item's method on
// `page` through its member names (DataWindow::InvokeMember).
void attachContextMenu(QWidget* list, PM_MENU& menu, QWidget* page);

}  // namespace marovelion
