// Where a window of its own that the program opens beside the shell goes (the about window, the
// balance window): over its owner, on the owner's screen.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace marovelion {

// Centred over its owner's frame `owner`, and moved, or shrunk where it is larger, as far as it
// needs for its frame (its inside `inside` with the borders `frame` around it) to lie on the
// free area. Answers the frame's top left and the inside's size.
QRect WindowOnTheScreen(const QSize& inside, const QMargins& frame, const QRect& owner, const QRect& available);

// Places the window, not yet shown, so: over its owner's frame on the owner's screen, the
// borders taken as the owner's (the same window system draws both); without an owner, centred
// on the first screen.
void PlaceOnTheOwnersScreen(QWidget* window, QWidget* owner);

}  // namespace marovelion
