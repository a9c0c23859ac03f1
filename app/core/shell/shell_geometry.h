// Where the shell opens on its first start, when the registry keeps no size of it yet: most of
// the screen's free area (what panels and docks leave), centred on it, and never smaller than
// the least size the shell keeps (640 x 480) unless the screen itself is. The size is the
// window's inside, without its frame; the frame's title bar still fits below the free area's
// top. Once the shell closes, its size is remembered and taken from the registry instead.
#pragma once

#include <QRect>

namespace marovelion {

QRect ShellDefaultGeometry(const QRect& available);

}  // namespace marovelion
