// Controls that follow a window or page larger than its layout. The window's anchored
// controls (DynAlignMent, lib/dyn_control.h) are taken as they are laid out, with the layout's
// size (the anchors' reference size), when the follower is made; follow() then places each
// for the window's new size: an X control keeps its distance to the right edge, a Y control to
// the bottom edge, a WIDTH or HEIGHT control grows by what the window has beyond its layout.
// A size below the layout's leaves every control as laid out (the window is then scrolled or
// cut by what holds it, never squeezed). follow() computes from the laid-out places, so any
// number of resizes in any order ends where the last size puts it.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class MyDataWindow;

namespace marovelion {

class LayoutFollower {
public:
    explicit LayoutFollower(const MyDataWindow& window);

    void follow(QSize size) const;
    QSize layoutSize() const { return layoutSize_; }

private:
    struct Laid {
        QPointer<QWidget> control;
        QRect geometry;
        bool x = false, y = false, width = false, height = false;
    };
    std::vector<Laid> controls_;
    QSize layoutSize_;
};

}  // namespace marovelion
