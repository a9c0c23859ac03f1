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

}  // namespace marovelion
