// Dialog units and the class library's lower-left origin.
//
// Layouts are given in dialog units of their 8-point dialog font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height
// (the "base units"). Control positions in the layouts count from the top left of the
// window's canvas (client area).
//
// Code that computes with control positions speaks the class library's coordinates, whose
// origin is the LOWER left corner of the owner's canvas, y growing upwards; canvasOrigin()
// and setCanvasOrigin() translate.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace platform::gui {

// The 8-point dialog font of a layout. "MS Shell Dlg" and "MS Sans Serif" are the dialog
// fonts of the layouts; both map to the sans-serif font of this machine.
QFont dialogFont(const QString& face = QStringLiteral("MS Shell Dlg"), int pointSize = 8);

struct DialogUnits {
    int baseX = 6;   // average character width in pixels
    int baseY = 13;  // character height in pixels

    static DialogUnits of(const QFont& font);

    int x(int units) const { return (units * baseX + 2) / 4; }
    int y(int units) const { return (units * baseY + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const { return QRect(x(left), y(top), x(width), y(height)); }
};

// A control's origin in the class library's coordinates: from the lower left corner of its
// owner's canvas (y = canvas height - top - height).
QPoint canvasOrigin(const QWidget* control);
void setCanvasOrigin(QWidget* control, QPoint origin);

}  // namespace platform::gui
