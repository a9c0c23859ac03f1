/*
 * Paints the program's icons at run time instead of loading them. Each icon class only passes its
 * colour and letter to iconFrom, which has paintedIcon draw both sizes.
 */
#include "app/core/common/program_icons.h"

#include <QPainter>

namespace marovelion {

namespace {

QPixmap paintedIcon(const QColor& back, const QString& letter, int size = 32) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(back);
    p.setPen(Qt::NoPen);
    // The square is inset by one pixel on each side: at size 32 it is 30 wide with a corner radius
    // of about 5.3.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    QFont f = p.font();
    // Multiplied before the integer division: 32 gives 21 and 16 gives 10, whereas 2 / 3 alone
    // would be 0.
    f.setPixelSize(size * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    return pm;
}

QIcon iconFrom(const QColor& back, const QString& letter) {
    QIcon icon;
    icon.addPixmap(paintedIcon(back, letter, 16));
    icon.addPixmap(paintedIcon(back, letter, 32));
    return icon;
}

}  // namespace

AAAAPPICO::AAAAPPICO() : QIcon(iconFrom(QColor(0, 110, 60), QStringLiteral("M"))) {}
ICOINFO::ICOINFO() : QIcon(iconFrom(QColor(0, 64, 200), QStringLiteral("i"))) {}
ICONEU_Gen::ICONEU_Gen() : QIcon(iconFrom(QColor(230, 150, 0), QStringLiteral("+"))) {}
ICOQUESTION::ICOQUESTION() : QIcon(iconFrom(QColor(0, 120, 180), QStringLiteral("?"))) {}

}  // namespace marovelion
