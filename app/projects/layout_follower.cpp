/*
 * Turns the window's anchor list into one record per control, holding its laid-out geometry and a
 * flag for each anchored axis, and places the controls from these records alone. Anchors added
 * after construction are therefore not followed.
 */
#include "app/projects/layout_follower.h"

#include "lib/my_data_window.h"

#include <algorithm>

namespace marovelion {

LayoutFollower::LayoutFollower(const MyDataWindow& window) : layoutSize_(window.Anchors().reference()) {
    for (const AnchorList::Entry& entry : window.Anchors().entries()) {
        if (!entry.control) continue;
        // A control anchored on two axes is listed once for each axis.
        auto it = std::find_if(controls_.begin(), controls_.end(),
                               [&](const Laid& laid) { return laid.control == entry.control; });
        // The iterator then points at the new entry, so the flags below reach it either way.
        if (it == controls_.end())
            it = controls_.insert(controls_.end(), Laid{entry.control, entry.control->geometry()});
        if (entry.axis == QLatin1String("X")) it->x = true;
        if (entry.axis == QLatin1String("Y")) it->y = true;
        if (entry.axis == QLatin1String("WIDTH")) it->width = true;
        if (entry.axis == QLatin1String("HEIGHT")) it->height = true;
    }
}

void LayoutFollower::follow(QSize size) const {
    // With a layout 800 wide and a window of 1000, dx is 200: an X control at 50 goes to 250, a
    // WIDTH control of 300 becomes 500.
    const int dx = std::max(0, size.width() - layoutSize_.width());
    const int dy = std::max(0, size.height() - layoutSize_.height());
    for (const Laid& laid : controls_) {
        // The QPointer is null once its widget has been destroyed.
        if (!laid.control) continue;
        QRect g = laid.geometry;
        if (laid.x) g.translate(dx, 0);
        if (laid.y) g.translate(0, dy);
        if (laid.width) g.setWidth(g.width() + dx);
        if (laid.height) g.setHeight(g.height() + dy);
        laid.control->setGeometry(g);
    }
}

}  // namespace marovelion
