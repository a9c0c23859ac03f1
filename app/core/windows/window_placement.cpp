/*
 * Works out a window's place from plain rectangles first, then applies it to the widget with
 * measurements taken from the owner and its screen.
 */
#include "app/core/windows/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace marovelion {

QRect WindowOnTheScreen(const QSize& inside, const QMargins& frame, const QRect& owner, const QRect& available) {
    const QSize borders(frame.left() + frame.right(), frame.top() + frame.bottom());
    // Limits the size borders included: 1400 wide plus 8 of borders becomes 1280 on a 1280-wide
    // area, leaving 1272 inside.
    const QSize outer = (inside + borders).boundedTo(available.size());
    const QPoint middle(owner.x() + owner.width() / 2, owner.y() + owner.height() / 2);
    QRect placed(middle - QPoint(outer.width() / 2, outer.height() / 2), outer);
    // QRect::right() is x + width - 1, hence the + 1. The outer max lets the left edge win.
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
    // With a hidden owner the borders stay zero and the window is centred on the free area of that
    // owner's screen.
    if (level && level->isVisible()) {
        const QRect outer = level->frameGeometry(), inner = level->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
        over = outer;
    }
    const QRect placed = WindowOnTheScreen(window->size(), frame, over, available);
    // resize() excludes the frame while move() includes it, matching the mixed rectangle returned.
    window->resize(placed.size());
    window->move(placed.topLeft());
}

}  // namespace marovelion
