// The geometry encodings of the Topobase store: well-known binary (WKB, little endian, 2D) as
// PostGIS takes it, and the GeoPackage binary form that wraps it (no envelope, srs_id -1).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>

namespace marovelion {

QByteArray geoPackageGeometry(const QByteArray& wkb);
QByteArray wkbPoint(double x, double y);
QByteArray wkbLineString(const QList<QPointF>& points);
// One ring, closed by the caller.
QByteArray wkbPolygon(const QList<QPointF>& ring);

}  // namespace marovelion
