#include "platform/gui/window_util.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QToolBar>

#include <algorithm>

namespace platform::gui {

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QWidget* findTopLevelWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

QWidget* levelWidget(QWidget* window) {
    if (!window) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return sub;
    return window;
}

std::vector<QWidget*> windowsOfLevel(QWidget* window) {
    std::vector<QWidget*> out;
    QWidget* level = levelWidget(window);
    if (!level) return out;
    if (level->isWindow()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() != Qt::Desktop && (w->windowFlags() & Qt::Popup) != Qt::Popup) out.push_back(w);
        if (std::find(out.begin(), out.end(), level) == out.end()) out.push_back(level);
        return out;
    }
    for (QObject* o : level->parentWidget()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) out.push_back(w);
    return out;
}

bool isWindowEnabled(const QWidget* window) {
    // The window's own state, as the window system keeps it: a window inside a disabled one
    // still counts as enabled.
    return window && !window->testAttribute(Qt::WA_ForceDisabled);
}

int ownerToolBarHeight(const QWidget* owner) {
    if (!owner) return 0;
    const auto bars = owner->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    for (QToolBar* bar : bars)
        if (bar->isVisibleTo(owner)) return bar->height();
    if (!bars.isEmpty()) return bars.first()->height();
    return 0;
}

}  // namespace platform::gui
