/*
 * Paints the catalogue's images with QPainter and hands them out by resource name, in any letter
 * case. The 16 x 16 icons are painted together at the first catalogueIcon call and kept in a
 * static table; the 64 x 64 images are painted anew for every request. Pixmaps need a running
 * QGuiApplication, so no lookup may come before it exists. The tree's name list stands apart from
 * the icon table, so a tree icon added to one has to be added to the other too.
 */
#include "app/core/common/catalogue_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace marovelion {

namespace {

// The ellipse spans 2.5 to 13.5, so it is centred on the 16-pixel square, and its one-pixel
// outline ends on whole pixels at 2 and 14.
QPixmap disc(const QColor& colour) {
    QPixmap p(16, 16);
    // A new pixmap's content is undefined, so it is filled before anything is painted.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(colour.darker(160));
    g.setBrush(colour);
    g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return p;
}

// A small plate in the group's colour with a mark on it.
QPixmap plate(const QColor& colour, const QString& mark) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(colour.darker(170));
    g.setBrush(colour);
    g.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = g.font();
    // Two characters such as "12" or "Mö" fit the plate only in the smaller size.
    f.setPixelSize(mark.size() > 1 ? 8 : 11);
    f.setBold(true);
    g.setFont(f);
    // The mark contrasts with the plate: the group colours have a lightness of about 162 and take
    // black, the blue of ICOFS2 has 100 and takes white.
    g.setPen(colour.lightness() > 150 ? Qt::black : Qt::white);
    g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark);
    return p;
}

QPixmap kindImage(const QString& name) {
    QPixmap p(64, 64);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2));
    if (name == u"BMPOVFLAECHE1") {
        g.setBrush(QBrush(QColor(180, 210, 140), Qt::SolidPattern));
        g.drawPolygon(QPolygonF({QPointF(8, 12), QPointF(50, 6), QPointF(58, 44), QPointF(22, 58)}));
        // The hatch brush paints only its lines, so the light green of the first polygon shows
        // between them.
        g.setBrush(QBrush(Qt::darkGreen, Qt::BDiagPattern));
        g.drawPolygon(QPolygonF({QPointF(8, 12), QPointF(50, 6), QPointF(58, 44), QPointF(22, 58)}));
    } else if (name == u"BMPOBJVERWLINIE") {
        QPainterPath path(QPointF(4, 50));
        path.cubicTo(QPointF(20, 4), QPointF(40, 60), QPointF(60, 12));
        g.setPen(QPen(Qt::darkBlue, 4));
        g.drawPath(path);
    } else {
        // Any name but the two above ends here; catalogueBitmap lets only ICOOBJVERWPUNKT through.
        g.setBrush(Qt::darkRed);
        g.drawEllipse(QPointF(32, 32), 8, 8);
        g.drawLine(QPointF(32, 8), QPointF(32, 56));
        g.drawLine(QPointF(8, 32), QPointF(56, 32));
    }
    return p;
}

QHash<QString, QPixmap> drawIcons() {
    QHash<QString, QPixmap> icons;
    icons.insert(QStringLiteral("ICOOVRED"), disc(QColor(220, 30, 30)));
    icons.insert(QStringLiteral("ICOOVGREEN"), disc(QColor(30, 170, 50)));
    icons.insert(QStringLiteral("ICOFS2"), plate(QColor(40, 80, 160), QStringLiteral("F")));
    for (int group = 1; group <= 15; ++group) {
        // Hues lie 24 degrees apart; the modulo turns group 15's 360 into 0, as a hue must stay
        // below 360.
        const QColor colour = QColor::fromHsv((group * 24) % 360, 150, 230);
        icons.insert(QStringLiteral("ICOPLANZV%1").arg(group, 2, 10, QLatin1Char('0')),
                     plate(colour, QString::number(group)));
    }
    const std::pair<const char*, std::pair<QColor, const char*>> others[] = {
        {"ICOMAROV", {QColor(40, 80, 160), "M"}},         {"ICOHAUS", {QColor(200, 90, 60), "H"}},
        {"ICOBAUM", {QColor(40, 140, 60), "B"}},          {"ICOAUTO", {QColor(90, 90, 90), "A"}},
        {"ICOLEUCHTE", {QColor(240, 210, 60), "L"}},      {"ICOMOEBEL", {QColor(150, 110, 70), "Mö"}},
        {"ICOMENSCH", {QColor(230, 170, 140), "P"}},      {"ICOSCHLEPPKURVE", {QColor(120, 120, 200), "S"}},
        {"ICOWENDEANLAGE", {QColor(160, 160, 160), "W"}}, {"ICOPLANZVUDEF", {QColor(255, 255, 255), "?"}},
    };
    // The marks are read as UTF-8, because "Mö" read as Latin-1 would become three characters.
    for (const auto& [name, look] : others)
        icons.insert(QString::fromLatin1(name), plate(look.first, QString::fromUtf8(look.second)));
    return icons;
}

}  // namespace

QIcon catalogueIcon(const QString& resourceName) {
    static const QHash<QString, QPixmap> icons = drawIcons();
    const auto it = icons.constFind(resourceName.toUpper());
    if (it != icons.constEnd()) return QIcon(*it);
    // The point icon is not in the table of small icons; it comes from the 64 x 64 images.
    if (resourceName.compare(QLatin1String("ICOOBJVERWPUNKT"), Qt::CaseInsensitive) == 0)
        return QIcon(catalogueBitmap(resourceName));
    return {};
}

QPixmap catalogueBitmap(const QString& resourceName) {
    const QString name = resourceName.toUpper();
    if (name == u"BMPOVFLAECHE1" || name == u"BMPOBJVERWLINIE" || name == u"ICOOBJVERWPUNKT") return kindImage(name);
    return {};
}

// The list holds 26 names: group n stands at position n + 1, counted from 1, and ICOMAROV follows
// at 17. Changing the order shifts the positions of the tree's images.
const QStringList& treeIconNames() {
    static const QStringList names = [] {
        QStringList n{QStringLiteral("ICOFS2")};
        for (int group = 1; group <= 15; ++group)
            n << QStringLiteral("ICOPLANZV%1").arg(group, 2, 10, QLatin1Char('0'));
        n << QStringLiteral("ICOMAROV") << QStringLiteral("ICOHAUS") << QStringLiteral("ICOBAUM")
          << QStringLiteral("ICOAUTO") << QStringLiteral("ICOLEUCHTE") << QStringLiteral("ICOMOEBEL")
          << QStringLiteral("ICOMENSCH") << QStringLiteral("ICOSCHLEPPKURVE") << QStringLiteral("ICOWENDEANLAGE")
          << QStringLiteral("ICOPLANZVUDEF");
        return n;
    }();
    return names;
}

}  // namespace marovelion
