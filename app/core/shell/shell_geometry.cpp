#include "app/core/shell/shell_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace marovelion {

QRect ShellDefaultGeometry(const QRect& available) {
    // A tenth of the free area stays free, which leaves room for the frame around the inside.
    const int width = std::min(std::max(available.width() * 9 / 10, 640), available.width());
    const int height = std::min(std::max(available.height() * 9 / 10, 480), available.height());
    return QRect(available.x() + (available.width() - width) / 2, available.y() + (available.height() - height) / 2,
                 width, height);
}

QRect ShellStoredGeometry(const QRect& stored, const QRect& available) {
    const QRect first = ShellDefaultGeometry(available);
    QRect geometry(stored.topLeft(), QSize(std::max(stored.width(), 640), std::max(stored.height(), 480)));
    // The frame is not known before the window is shown: what is too large for the free area
    // takes the first start's size and place, which leave room for it.
    if (geometry.width() > available.width()) {
        geometry.setLeft(first.left());
        geometry.setWidth(first.width());
    }
    if (geometry.height() > available.height()) {
        geometry.setTop(first.top());
        geometry.setHeight(first.height());
    }
    geometry.moveLeft(std::max(std::min(geometry.x(), available.right() + 1 - geometry.width()), available.x()));
    geometry.moveTop(std::max(std::min(geometry.y(), available.bottom() + 1 - geometry.height()), available.y()));
    return geometry;
}

QRect WindowOnTheScreen(const QSize& inside, const QMargins& frame, const QRect& owner, const QRect& available) {
    const QSize borders(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize outer = (inside + borders).boundedTo(available.size());
    const QPoint middle(owner.x() + owner.width() / 2, owner.y() + owner.height() / 2);
    QRect placed(middle - QPoint(outer.width() / 2, outer.height() / 2), outer);
    placed.moveLeft(std::max(std::min(placed.x(), available.right() + 1 - outer.width()), available.x()));
    placed.moveTop(std::max(std::min(placed.y(), available.bottom() + 1 - outer.height()), available.y()));
    return QRect(placed.topLeft(), outer - borders);
}

void PlaceOnTheOwnersScreen(QWidget* window, QWidget* owner) {
    QWidget* level = owner ? owner->window() : nullptr;
    const QScreen* screen = level ? level->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QMargins frame;
    QRect over = available;
    if (level && level->isVisible()) {
        const QRect outer = level->frameGeometry(), inner = level->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
        over = outer;
    }
    const QRect placed = WindowOnTheScreen(window->size(), frame, over, available);
    window->resize(placed.size());
    window->move(placed.topLeft());
}

}  // namespace marovelion
