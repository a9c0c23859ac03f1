// Where the shell opens on its first start, when the registry keeps no size of it yet: most of
// the screen's free area (what panels and docks leave), centred on it, and never smaller than
// the least size the shell keeps (640 x 480) unless the screen itself is. The size is the
// window's inside, without its frame; the frame's title bar still fits below the free area's
// top. Once the shell closes, its size is remembered and taken from the registry instead.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace marovelion {

QRect ShellDefaultGeometry(const QRect& available);

// Where the shell opens with the geometry the registry keeps (`stored`: the frame's top left and
// the inside's size, a size below 640 x 480 raised to that): a width or height larger than the
// screen's free area, as a larger screen leaves it, takes the size and place a first start takes
// there; a window reaching past the free area's right or bottom edge moves up and left onto it,
// never before its left or top edge. A stored geometry that lies on the free area is kept.
QRect ShellStoredGeometry(const QRect& stored, const QRect& available);

// Where a window of its own that the program opens beside the shell goes (the about window, the
// balance window): centred over its owner's frame `owner`, and moved, or shrunk where it is
// larger, as far as it needs for its frame (its inside `inside` with the borders `frame` around
// it) to lie on the free area. Answers the frame's top left and the inside's size.
QRect WindowOnTheScreen(const QSize& inside, const QMargins& frame, const QRect& owner, const QRect& available);

// Places the window, not yet shown, so: over its owner's frame on the owner's screen, the
// borders taken as the owner's (the same window system draws both); without an owner, centred
// on the first screen.
void PlaceOnTheOwnersScreen(QWidget* window, QWidget* owner);

}  // namespace marovelion
