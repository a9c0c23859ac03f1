#include "app/projects/project_icons.h"

#include <QPainter>
#include <QPixmap>

namespace marovelion {

namespace {

QPixmap closedFolder(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal u = size / 16.0;
    p.setPen(QPen(QColor(150, 110, 0), u * 0.75));
    // The tab at the back, then the closed front of the folder over it.
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(1.5 * u, 3 * u, 5.5 * u, 3 * u), u, u);
    p.setBrush(QColor(250, 205, 70));
    p.drawRoundedRect(QRectF(1 * u, 4.5 * u, 14 * u, 9.5 * u), u, u);
    // A sheet of the project in the folder's front, so that it reads as a project, not a folder.
    p.setPen(QPen(QColor(0, 90, 50), u * 0.75));
    p.drawLine(QPointF(4 * u, 8 * u), QPointF(12 * u, 8 * u));
    p.drawLine(QPointF(4 * u, 10.5 * u), QPointF(10 * u, 10.5 * u));
    return pm;
}

}  // namespace

ICOPROJEKTCLOSED::ICOPROJEKTCLOSED() {
    addPixmap(closedFolder(16));
    addPixmap(closedFolder(32));
}

}  // namespace marovelion
