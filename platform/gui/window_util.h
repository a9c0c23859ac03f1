// Small window services: the wait cursor, finding windows, window levels, enabled state.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace platform::gui {

// The hourglass while it lives; the previous pointer comes back afterwards.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A visible top-level window whose title is `title` (exact), or none.
QWidget* findTopLevelWindow(const QString& title);

// The widget that stands for a window at its level: its MDI sub-window frame when it has one,
// else the window itself.
QWidget* levelWidget(QWidget* window);
// The windows of a window's level, the window among them: the sibling child windows of its
// parent (inside the shell: the other windows of the shell's client area), or the top-level
// windows for a top-level window.
std::vector<QWidget*> windowsOfLevel(QWidget* window);

// Whether the window itself is enabled (its own state; a disabled parent does not count).
bool isWindowEnabled(const QWidget* window);

// Height of the owner's toolbar (the first toolbar of a main window), 0 when none.
int ownerToolBarHeight(const QWidget* owner);

}  // namespace platform::gui
