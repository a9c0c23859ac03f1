#include "platform/gui/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

namespace platform::gui {

QFont dialogFont(const QString& face, int pointSize) {
    QFont font;
    font.setFamilies(
        {face, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    font.setPointSize(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogUnits DialogUnits::of(const QFont& font) {
    const QFontMetrics m(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogUnits u;
    u.baseX = (m.horizontalAdvance(letters) / 26 + 1) / 2;
    u.baseY = m.height();
    if (u.baseX <= 0) u.baseX = 6;
    if (u.baseY <= 0) u.baseY = 13;
    return u;
}

QPoint canvasOrigin(const QWidget* control) {
    const QWidget* owner = control->parentWidget();
    const int canvasHeight = owner ? owner->height() : 0;
    return QPoint(control->x(), canvasHeight - control->y() - control->height());
}

void setCanvasOrigin(QWidget* control, QPoint origin) {
    const QWidget* owner = control->parentWidget();
    const int canvasHeight = owner ? owner->height() : 0;
    control->move(origin.x(), canvasHeight - origin.y() - control->height());
}

}  // namespace platform::gui
