// Acts on the controls of a window of the test variant the way a person would, for process
// tests that drive the program from outside. One action a line:
//   "set <NAME> <text>"   puts the text into the edit control named NAME (replacing it), as a
//                         program does: no edit signal, no keys
//   "type <NAME> <text>"  gives NAME the focus and types the text key by key at its caret, as
//                         the keyboard does (an editable combo box into its edit); "\uXXXX"
//                         stands for that character, "\\" for a backslash
//   "retype <NAME> <text>" the same after selecting what NAME shows, so that the typing replaces it
//   "key <NAME> <key>"    presses one key into NAME by its name: Return, Escape, Tab, Backspace, Ctrl+V
//   "leave <NAME>"        takes the focus from NAME, as a click elsewhere does
//   "choose <NAME> <text>" steps the drop-down list NAME to the entry of that text with the arrow
//                         keys, which reports it as activated
//   "close"               closes the window as its close box does (its frame in the shell)
//   "pick <NAME> <text>"  makes the entry of exactly that text current in the list NAME (in a
//                         tree or a list view, the one item of that text at any level)
//   "click <NAME>"        clicks the button NAME (push, radio or check button)
//   "tab <NAME> <page>"   brings the page of that name up in the tab control NAME
//   "press <NAME> <text>" presses the mouse on the row of the list NAME whose first column
//                         shows exactly that text
//   "member <NAME>"       runs the window's member NAME, as its context menu's item does
//   "preview <NAME>"      succeeds when the drawing thumbnail in the container NAME shows a
//                         drawing's preview
//   "action <NAME>"       triggers the window's menu action NAME (a context menu's item)
//   "menu <id>"           runs the shell's menu item with that id
// Keys and choices reach only a control that is shown (and enabled, but for "key"), as a user's
// do. Controls are found by their objectName, "<OUTER>/<NAME>" inside the widget OUTER. Answers false (and stops) at
// the first action that finds nothing to act on.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace marovelion {

bool driveWidget(QWidget* window, const QStringList& actions);

}  // namespace marovelion
