#include "app/projects/project_icons.h"

#include <QHash>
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

// A folder in the colour of its category, open (the front tilted down) or closed, with the
// category's mark on its front; a sheet without the folder for a file of the category.
struct IconLook {
    QColor colour;
    QChar mark;
};

QPixmap categoryPicture(int size, const IconLook& look, bool open, bool sheet) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal u = size / 16.0;
    const QColor edge = look.colour.darker(170);
    p.setPen(QPen(edge, u * 0.75));
    if (sheet) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3 * u, 1 * u, 10 * u, 14 * u));
        p.setBrush(look.colour);
        p.drawRect(QRectF(4.5 * u, 3 * u, 7 * u, 5 * u));
    } else {
        p.setBrush(look.colour.darker(115));
        p.drawRoundedRect(QRectF(1.5 * u, 3 * u, 5.5 * u, 3 * u), u, u);
        p.drawRoundedRect(QRectF(1 * u, 4.5 * u, 14 * u, 9.5 * u), u, u);
        p.setBrush(look.colour);
        if (open) {
            const QPointF front[] = {QPointF(3 * u, 7.5 * u), QPointF(15.5 * u, 7.5 * u), QPointF(13.5 * u, 14 * u),
                                     QPointF(1 * u, 14 * u)};
            p.drawPolygon(front, 4);
        } else {
            p.drawRoundedRect(QRectF(1 * u, 6 * u, 14 * u, 8 * u), u, u);
        }
    }
    if (!look.mark.isNull()) {
        QFont font;
        font.setPixelSize(static_cast<int>(6 * u));
        font.setBold(true);
        p.setFont(font);
        p.setPen(edge.darker(150));
        p.drawText(QRectF(3 * u, sheet ? 8 * u : 7.5 * u, 10 * u, 6 * u), Qt::AlignCenter, QString(look.mark));
    }
    return pm;
}

}  // namespace

QIcon registerIcon(const QString& name) {
    static const QHash<QString, IconLook> looks{
        {QStringLiteral("PROJEKT"), {QColor(250, 205, 70), QChar()}},
        {QStringLiteral("ZEICHNUNG"), {QColor(120, 170, 230), u'Z'}},
        {QStringLiteral("RASTER"), {QColor(140, 200, 120), u'R'}},
        {QStringLiteral("TEXTE"), {QColor(230, 230, 230), u'T'}},
        {QStringLiteral("TABELLEN"), {QColor(120, 210, 200), u'K'}},
        {QStringLiteral("SACHDAT"), {QColor(230, 150, 100), u'S'}},
        {QStringLiteral("MM"), {QColor(200, 140, 220), u'M'}},
        {QStringLiteral("PM_EXPLORER"), {QColor(250, 205, 70), u'P'}},
    };
    const QString upper = name.toUpper();
    if (!upper.startsWith(QLatin1String("ICO"))) return {};
    if (upper == QLatin1String("ICOPROJEKTCLOSED")) return ICOPROJEKTCLOSED();
    QString base = upper.mid(3);
    bool open = false;
    bool sheet = false;
    if (base.endsWith(QLatin1String("GESCHLOSSEN"))) {
        base.chop(11);
    } else if (base.endsWith(QLatin1String("OFFEN"))) {
        base.chop(5);
        open = true;
    } else if (base == QLatin1String("PROJEKTOPEN")) {
        base = QStringLiteral("PROJEKT");
        open = true;
    } else if (base != QLatin1String("PM_EXPLORER")) {
        sheet = true;
    }
    if (base == QLatin1String("ZEICHNUNGEN")) base = QStringLiteral("ZEICHNUNG");
    const auto look = looks.constFind(base);
    if (look == looks.constEnd()) return {};
    QIcon icon;
    icon.addPixmap(categoryPicture(16, *look, open, sheet));
    icon.addPixmap(categoryPicture(32, *look, open, sheet));
    return icon;
}

ICOPROJEKTCLOSED::ICOPROJEKTCLOSED() {
    addPixmap(closedFolder(16));
    addPixmap(closedFolder(32));
}

}  // namespace marovelion
