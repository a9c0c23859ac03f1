/*
 * Turns layers, text keys, coordinates and numbers into the names, angles and statements of the
 * export, without any state that changes between calls. A class name comes from classNameOfLayer()
 * or textClassOf() and is inserted into the statement's text, so it has to pass
 * isStatementClassName() before a statement is built. Keys, texts and feature numbers travel
 * beside the text as bound values, in the order of their question marks.
 */
#include "topobase/tb_export_rules.h"

#include <cmath>
#include <numbers>

namespace marovelion {

// The first seven entries reappear inside the class names of textClassOf(), such as leg_ueber in
// KV_leg_ueber_T; the last one differs there in case. The list is built at the first call and the
// reference stays valid.
const QStringList& textCategories() {
    static const QStringList categories = {QStringLiteral("leg_ueber"),  QStringLiteral("leg_text"),
                                           QStringLiteral("bem_text"),   QStringLiteral("nutz_text"),
                                           QStringLiteral("fs_text"),    QStringLiteral("flgr_text"),
                                           QStringLiteral("flnum_text"), QStringLiteral("NUR_TEXT")};
    return categories;
}

// A segment and its reverse give the same angle, because only the quotient of the differences
// counts: (1, 1) and (-1, -1) both give 45. Points after the second are ignored.
double GetWinkel(const QList<double>& c) {
    if (c.size() < 4) return 0;
    const double dx = c[2] - c[0];
    const double dy = c[3] - c[1];
    // Tested first, so two equal points give 0 as well and the division below never meets a zero
    // dy.
    if (dy == 0) return 0;
    if (dx == 0) return 90;
    // The arc tangent of dx / dy is the angle from the y axis, between -90 and 90; taking it from
    // 90 moves it to the x axis. For (1, -1) it is -45, which gives 135.
    return 90 - std::atan(dx / dy) / std::numbers::pi * 180;
}

// Same as 100 - degrees * 10 / 9: for 45 degrees, 315 / 9 * 10 is 350, less 300 is 50. Directions
// above 90 give negative values, which are not wrapped.
double gonFromDegrees(double degrees) { return (360 - degrees) / 9 * 10 - 300; }

QString textClassOf(QString& key) {
    key = key.toUpper();
    static const QList<QPair<QString, QString>> classes = {
        {QStringLiteral("LEG_1"), QStringLiteral("KV_leg_ueber_T")},
        {QStringLiteral("LEG_2"), QStringLiteral("KV_leg_text_T")},
        {QStringLiteral("BEM"), QStringLiteral("KV_bem_text_T")},
        {QStringLiteral("NS"), QStringLiteral("KV_nutz_text_T")},
        {QStringLiteral("FS"), QStringLiteral("KV_fs_text_T")},
        {QStringLiteral("FLGR_TEXT"), QStringLiteral("KV_flgr_text_T")},
        {QStringLiteral("FLNUM_TEXT"), QStringLiteral("KV_flnum_text_T")}};
    // The whole key must match: "LEG_10" is not LEG_1 and ends as NUR_TEXT.
    for (const auto& [k, cls] : classes)
        if (key == k) return cls;
    key = QStringLiteral("NUR_TEXT");
    return QStringLiteral("KV_nur_text_T");
}

// Other characters stay as they are, so layer "A B" gives "KV_A B", which isStatementClassName()
// refuses.
QString classNameOfLayer(const QString& layer) {
    QString l = layer;
    l.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("KV_") + l;
}

// The name stands unquoted in the statement, so a space, quote or semicolon would change its
// meaning. Letters such as "ä" pass.
bool isStatementClassName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) return false;
    // Digits of other scripts and letters outside the BMP would fold differently in databases.
    for (const QChar c : name)
        if (c.isNumber() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) return false;
    return true;
}

// Rounds to six decimals, then trims: 100 becomes "100.000000", "100." and at last "100". The
// zeros before the point survive because the loop stops at it.
QString decimalText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString t = QString::number(value, 'f', 6);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    // A tiny negative number such as -0.0000001 rounds to "-0.000000", and trimming leaves the
    // sign behind.
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}

// arg() sees only the fixed text and the class name, so a "%1" inside the key is not taken for a
// placeholder.
Statement keyStatement(const QString& cls, qint64 fid, const QString& key) {
    return {QStringLiteral("update %1 set schluesselnummer = ? where fid = ?").arg(cls), {key, fid}};
}
Statement blockNameStatement(const QString& cls, qint64 fid, const QString& blockName) {
    return {QStringLiteral("update %1 set blockname = ? where fid = ?").arg(cls), {blockName, fid}};
}
Statement textStatement(const QString& cls, qint64 fid, const QString& text) {
    return {QStringLiteral("update %1 set kv_text = ? where fid = ?").arg(cls), {text, fid}};
}
Statement textBlockStatement(const QString& cls, qint64 fid) {
    return {QStringLiteral("update %1 set blockname = 'KVTEXTPUNKT' where fid = ?").arg(cls), {fid}};
}
// The suffix is added here, so the caller passes the plain class name; the row is found by its
// parent's fid, not its own.
Statement labelKeyStatement(const QString& cls, qint64 fid, const QString& key) {
    return {QStringLiteral("update %1_TBL set schluesselnummer = ? where fid_parent = ?").arg(cls), {key, fid}};
}
// Only the row with seq 0 is changed; other rows of the same fid keep their orientation.
Statement orientationStatement(const QString& cls, qint64 fid, double orientation) {
    return {QStringLiteral("update %1_GEO set orientation = ? where fid = ? and seq = 0").arg(cls), {orientation, fid}};
}

}  // namespace marovelion
