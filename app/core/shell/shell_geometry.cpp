#include "app/core/shell/shell_geometry.h"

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

}  // namespace marovelion
