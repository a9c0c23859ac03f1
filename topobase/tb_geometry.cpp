/*
 * Builds the byte strings that geometry columns take. The wkb functions write a byte-order mark, a
 * type number (1 point, 2 line, 3 polygon), any counts and the coordinate pairs.
 * geoPackageGeometry() puts an eight-byte header in front, so a point of 21 bytes becomes 29.
 */
#include "topobase/tb_geometry.h"

#include <cstring>

namespace marovelion {

namespace {

// Shifting the bytes out one by one gives little endian on any machine, as the leading 1 of each
// geometry promises.
void appendLe32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void appendLeDouble(QByteArray& b, double d) {
    quint64 v;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray wkbPoint(double x, double y) {
    QByteArray b;
    b.append(char(1));
    appendLe32(b, 1);
    appendLeDouble(b, x);
    appendLeDouble(b, y);
    return b;
}

QByteArray wkbLineString(const QList<QPointF>& points) {
    QByteArray b;
    b.append(char(1));
    appendLe32(b, 2);
    appendLe32(b, quint32(points.size()));
    for (const QPointF& p : points) {
        appendLeDouble(b, p.x());
        appendLeDouble(b, p.y());
    }
    return b;
}

QByteArray wkbPolygon(const QList<QPointF>& ring) {
    QByteArray b;
    b.append(char(1));
    appendLe32(b, 3);
    appendLe32(b, 1);
    appendLe32(b, quint32(ring.size()));
    for (const QPointF& p : ring) {
        appendLeDouble(b, p.x());
        appendLeDouble(b, p.y());
    }
    return b;
}

QByteArray geoPackageGeometry(const QByteArray& wkb) {
    QByteArray b("GP");
    b.append(char(0));     // version 1
    b.append(char(0x01));  // little endian, no envelope, not empty, standard WKB
    appendLe32(b, quint32(-1));
    b.append(wkb);
    return b;
}

}  // namespace marovelion
