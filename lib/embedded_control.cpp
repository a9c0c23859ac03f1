#include "lib/embedded_control.h"

#include <QPainter>

platform::Status announceAndRegister(const platform::com::ControlClass& controlClass) {
    platform::com::addControlClass(controlClass);
    return platform::com::registerControlLibrary(controlClass.library);
}

bool logicalArgument(const platform::com::Variant& argument) {
    if (argument.isLogical()) return argument.logical();
    if (argument.isNumeric()) return argument.number() != 0;
    const QString t = argument.text().trimmed().toUpper();
    return t == QLatin1String("TRUE") || t == QLatin1String(".T.") || t == QLatin1String("1");
}

QString textArgument(const platform::com::Variant& argument) {
    return argument.isText() ? argument.text() : argument.toDisplayText();
}

void drawControlFrame(QPainter& painter, const QRect& area, const QColor& colour) {
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}
