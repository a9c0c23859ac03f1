#include "app/balances/balance_icons.h"

#include <QPainter>
#include <QPixmap>

namespace marovelion {

QIcon balanceIcon(const QString& name) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QString n = name.toUpper();
    if (n == QLatin1String("ICOFLAECHE") || n == QLatin1String("ICOFLBILFLAECHE")) {
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(120, 200, 110));
        p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(5, 3), QPoint(13, 2), QPoint(14, 13)}));
    } else if (n == QLatin1String("ICOLINIE")) {
        p.setPen(QPen(QColor(30, 60, 180), 2));
        p.drawPolyline(QPolygon({QPoint(1, 13), QPoint(6, 5), QPoint(10, 10), QPoint(15, 2)}));
    } else if (n == QLatin1String("ICOPUNKT")) {
        p.setPen(QPen(QColor(150, 20, 20), 1));
        p.setBrush(QColor(220, 60, 50));
        p.drawEllipse(QPoint(8, 8), 4, 4);
    } else if (n == QLatin1String("ICOFLBILGRUPPE")) {
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 2);
    } else {  // ICOFLPULI: area, line and point together
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(120, 200, 110));
        p.drawRect(1, 1, 8, 8);
        p.setPen(QPen(QColor(30, 60, 180), 2));
        p.drawLine(2, 14, 14, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 60, 50));
        p.drawEllipse(QPoint(12, 12), 3, 3);
    }
    return QIcon(pm);
}

}  // namespace marovelion
