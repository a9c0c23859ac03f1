// The rules of the Topobase export that do not need a drawing or a database: the feature classes
// of texts, angles and orientations, and the statements that fill a feature's attributes. What
// the export reads from the CAD program's answers (the designation key of an entity, the texts
// of its values) is in tb_export_values.h.
//
// Statements carry every value from the drawing or the designation server as a bound value
// (tb_sql_text.h); a class name goes into a statement only when isStatementClassName() allows
// it, and the caller leaves the statements out otherwise.
#pragma once

#include "topobase/tb_sql_text.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace marovelion {

// The eight text categories, in the order the export creates their classes.
const QStringList& textCategories();

// The direction of a polyline's first segment in degrees, 0 up to 180, from its coordinate
// list (x1, y1, x2, y2, ...); 0 for a list of fewer than two points.
double GetWinkel(const QList<double>& coordinates);

// Orientation in gon for a direction in degrees counter-clockwise from the x axis.
double gonFromDegrees(double degrees);

// The text class of a text's key; `key` is upper-cased and becomes "NUR_TEXT" for a key of no
// category.
QString textClassOf(QString& key);

// "KV_" + layer with every "-" replaced by "_".
QString classNameOfLayer(const QString& layer);

// Letters, digits and underscores only (and not empty).
bool isStatementClassName(const QString& name);

// A number with a decimal point, without a thousands separator and without trailing zeros.
QString decimalText(double value);

Statement keyStatement(const QString& className, qint64 fid, const QString& key);
Statement blockNameStatement(const QString& className, qint64 fid, const QString& blockName);
Statement textStatement(const QString& className, qint64 fid, const QString& text);
Statement textBlockStatement(const QString& className, qint64 fid);
Statement labelKeyStatement(const QString& className, qint64 fid, const QString& key);
Statement orientationStatement(const QString& className, qint64 fid, double orientation);

}  // namespace marovelion
