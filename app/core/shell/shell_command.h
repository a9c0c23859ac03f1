// A shell command as one row of the table of the subsystem that owns it: the item of the
// shell's menu that dispatches it, whether automation clients reach it as a member of the
// shell, and what it runs.
//
// A row runs its member, or, without one, creates a window of its window class with the shell
// as owner and shows it. A row with `automation` is a member of the shell's automation object
// that takes no arguments and answers the shell. Its menu item goes into the popup of the
// shell's menu it names (EmptyShellMenuPopups), among the popup's items and popups by `order`;
// an item with `onlyWithFestsetzungen` is there only when the start-up asks for item 22848
// (ShellMenuOptions). A row without an item id has no menu item.
//
// A subsystem enters its table at its registration with MYSHELLWINDOW::DefineCommands; the
// shell's own rows (shell_window.cpp) come first, and the shell's commands
// (shell/commands) enter theirs the same way.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace marovelion {

class MYSHELLWINDOW;

using ShellCommandMember = std::function<void(MYSHELLWINDOW&)>;
using ShellWindowFactory = std::function<QWidget*(MYSHELLWINDOW& owner)>;

struct ShellMenuItem {
    int popup = 0;  // the id of its popup (ShellMenuId)
    int order = 0;  // its place among the popup's entries, the smallest first
    int id = 0;     // 0: no menu item
    QString caption = {};
    QString statusText = {};
    bool separatorBefore = false;
    bool onlyWithFestsetzungen = false;
};

struct ShellCommand {
    QString name;  // as the menu dispatches it and automation clients call it
    ShellMenuItem item = {};
    bool automation = false;
    ShellCommandMember member = {};
    ShellWindowFactory window = {};  // used when there is no member
};

using ShellCommandTable = std::vector<ShellCommand>;

}  // namespace marovelion
