// Where the shell opens on its first start, when the registry keeps no size of it yet: most of
// the screen's free area (what panels and docks leave), centred on it, and never smaller than
// the least size the shell keeps (640 x 480) unless the screen itself is. The size is the
// window's inside, without its frame; the frame's title bar still fits below the free area's
// top. Once the shell closes, its size is remembered and taken from the registry instead.
#pragma once

#include <QRect>

namespace marovelion {

QRect ShellDefaultGeometry(const QRect& available);

// Where the shell opens with the geometry the registry keeps (`stored`: the frame's top left and
// the inside's size, a size below 640 x 480 raised to that): a width or height larger than the
// screen's free area, as a larger screen leaves it, takes the size and place a first start takes
// there; a window reaching past the free area's right or bottom edge moves up and left onto it,
// never before its left or top edge. A stored geometry that lies on the free area is kept.
QRect ShellStoredGeometry(const QRect& stored, const QRect& available);

}  // namespace marovelion
