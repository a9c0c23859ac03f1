// The shell: a main window whose client area holds the system's child windows, with a menu
// bar built from a Menu, a toolbar, a status bar with a progress bar and accelerators.
//
// A chosen menu item, toolbar button or accelerator calls InvokeCommand() with the item's
// command name; the handler given to SetCommandHandler decides (the shell calls its member
// of that name or opens the window class of that name). A menu item's status text shows in
// the status bar while the item is highlighted.
#pragma once

#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"

#include <QKeySequence>
#include <QMainWindow>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace platform::gui {

class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    using CommandHandler = std::function<bool(int id, const QString& name)>;

    explicit ShellWindow(QWidget* owner = nullptr);

    void SetCommandHandler(CommandHandler handler) { handler_ = std::move(handler); }
    // Builds the menu bar from the menu (kept by the caller).
    void SetMenu(Menu* menu);
    Menu* CurrentMenu() const { return menu_; }
    // Appends a toolbar button that sends a command; answers its action.
    QAction* AddToolBarButton(int id, const QString& name, const QIcon& icon, const QString& tooltip);
    // A key that sends a command wherever the focus is in the shell.
    void AddAccelerator(const QKeySequence& key, int id, const QString& name);

    // Calls the command handler; false when nobody handled it.
    bool InvokeCommand(int id, const QString& name);

    QMdiArea* ClientArea() const { return area_; }
    // Shows a window in the client area; answers its sub-window frame.
    QMdiSubWindow* AddChild(QWidget* child);
    StatusBar* Status() const { return status_; }
    QToolBar* ToolBar() const { return toolBar_; }

private:
    QMdiArea* area_;
    StatusBar* status_;
    QToolBar* toolBar_;
    Menu* menu_ = nullptr;
    CommandHandler handler_;
};

}  // namespace platform::gui
