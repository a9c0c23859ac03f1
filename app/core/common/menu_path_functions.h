// Finding a menu item by command name and asking the user for a folder.
#pragma once

#include "platform/gui/menu.h"

#include <QString>

namespace marovelion {

// The identifier of the first item of the menu whose command name is `name`, else 0.
int MENUGETID(const platform::gui::Menu& menu, const QString& name);

// The folder the user chose in the folder dialog (no owner, `caption` as its title, opened at
// `startFolder` when one is given), in Windows form; the empty text when cancelled.
QString GETPFAD(const QString& caption, const QString& startFolder = {});

}  // namespace marovelion
