#include "app/projects/project_window_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace marovelion {

namespace {

using Drawing = std::function<void(QPainter&, qreal u)>;

QIcon drawnIcon(const Drawing& draw) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        draw(p, size / 16.0);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void sheet(QPainter& p, qreal u, const QColor& fill) {
    p.setPen(QPen(QColor(60, 60, 60), u * 0.75));
    p.setBrush(fill);
    p.drawRect(QRectF(3 * u, 1.5 * u, 10 * u, 13 * u));
}

}  // namespace

ICOPROJEKTOPEN::ICOPROJEKTOPEN()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          p.setPen(QPen(QColor(150, 110, 0), u * 0.75));
          p.setBrush(QColor(230, 180, 40));
          p.drawRoundedRect(QRectF(1 * u, 3 * u, 13 * u, 10 * u), u, u);
          // The front of the folder tilted open.
          QPainterPath front;
          front.moveTo(3 * u, 7 * u);
          front.lineTo(15.5 * u, 7 * u);
          front.lineTo(13 * u, 13.5 * u);
          front.lineTo(0.5 * u, 13.5 * u);
          front.closeSubpath();
          p.setBrush(QColor(255, 220, 100));
          p.drawPath(front);
      })) {}

ICOPROJEKTLADEN_Gen::ICOPROJEKTLADEN_Gen() : QIcon(ICOPROJEKTOPEN()) {}

ICOACADMAP::ICOACADMAP()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          sheet(p, u, QColor(235, 245, 255));
          p.setPen(QPen(QColor(200, 30, 30), u));
          p.drawLine(QPointF(4.5 * u, 12 * u), QPointF(11.5 * u, 4 * u));
          p.setPen(QPen(QColor(0, 120, 60), u));
          p.drawRect(QRectF(5 * u, 4 * u, 4 * u, 4 * u));
      })) {}

ICOPM_TEXTE::ICOPM_TEXTE()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          sheet(p, u, Qt::white);
          p.setPen(QPen(QColor(30, 60, 160), u * 0.8));
          for (qreal y : {4.5, 7.0, 9.5, 12.0}) p.drawLine(QPointF(5 * u, y * u), QPointF(11 * u, y * u));
      })) {}

ICOPM_TABELLEN::ICOPM_TABELLEN()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          p.setPen(QPen(QColor(0, 110, 40), u * 0.75));
          p.setBrush(QColor(225, 245, 225));
          p.drawRect(QRectF(1.5 * u, 2.5 * u, 13 * u, 11 * u));
          for (qreal y : {6.0, 9.5}) p.drawLine(QPointF(1.5 * u, y * u), QPointF(14.5 * u, y * u));
          for (qreal x : {6.0, 10.5}) p.drawLine(QPointF(x * u, 2.5 * u), QPointF(x * u, 13.5 * u));
      })) {}

ICOPM_SACHDATEN::ICOPM_SACHDATEN()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          p.setPen(QPen(QColor(90, 60, 20), u * 0.75));
          p.setBrush(QColor(240, 210, 150));
          p.drawRect(QRectF(3 * u, 4 * u, 10 * u, 9 * u));
          p.drawEllipse(QRectF(3 * u, 11 * u, 10 * u, 3.5 * u));
          p.drawEllipse(QRectF(3 * u, 2.5 * u, 10 * u, 3.5 * u));
      })) {}

ICOPM_MULTIMEDIA::ICOPM_MULTIMEDIA()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          p.setPen(Qt::NoPen);
          p.setBrush(QColor(40, 40, 40));
          p.drawRect(QRectF(1 * u, 3 * u, 14 * u, 10 * u));
          p.setBrush(Qt::white);
          for (qreal x = 2; x < 14; x += 3) {
              p.drawRect(QRectF(x * u, 3.8 * u, 1.5 * u, 1.2 * u));
              p.drawRect(QRectF(x * u, 11 * u, 1.5 * u, 1.2 * u));
          }
          p.setBrush(QColor(120, 180, 255));
          p.drawRect(QRectF(3 * u, 5.8 * u, 10 * u, 4.4 * u));
      })) {}

ICOPM_RASTER::ICOPM_RASTER()
    : QIcon(drawnIcon([](QPainter& p, qreal u) {
          for (int row = 0; row < 4; ++row)
              for (int col = 0; col < 4; ++col) {
                  p.setPen(Qt::NoPen);
                  p.setBrush((row + col) % 2 ? QColor(90, 150, 90) : QColor(200, 220, 170));
                  p.drawRect(QRectF((2 + 3 * col) * u, (2 + 3 * row) * u, 3 * u, 3 * u));
              }
      })) {}

QList<QIcon> projectWindowImages() {
    return {ICOACADMAP(), ICOPM_TEXTE(), ICOPM_TABELLEN(), ICOPM_SACHDATEN(), ICOPM_MULTIMEDIA(), ICOPM_RASTER()};
}

QIcon projectWindowImage(const QList<QIcon>& images, int number) {
    if (number < 1 || number > images.size()) return {};
    return images[number - 1];
}

}  // namespace marovelion
