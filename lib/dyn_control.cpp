#include "lib/dyn_control.h"

#include "platform/gui/dialog_units.h"

#include <QSet>

QStringList DynAxesOfMode(const QString& mode) {
    const QString m = mode.trimmed().toUpper();
    if (m == QLatin1String("X")) return {QStringLiteral("X")};
    if (m == QLatin1String("Y")) return {QStringLiteral("Y")};
    if (m == QLatin1String("X_AND_Y")) return {QStringLiteral("X"), QStringLiteral("Y")};
    if (m == QLatin1String("X_AND_HEIGHT")) return {QStringLiteral("X"), QStringLiteral("HEIGHT")};
    if (m == QLatin1String("Y_AND_WIDTH")) return {QStringLiteral("Y"), QStringLiteral("WIDTH")};
    if (m == QLatin1String("WIDTH")) return {QStringLiteral("WIDTH")};
    if (m == QLatin1String("HEIGHT")) return {QStringLiteral("HEIGHT")};
    if (m == QLatin1String("WIDTH_AND_HEIGHT")) return {QStringLiteral("WIDTH"), QStringLiteral("HEIGHT")};
    return {};
}

void DynAlignMent(QWidget* control, const QString& mode) {
    if (!control) return;
    // The owner is the window holding the control: data windows keep their controls on an
    // inner form surface, so look past it to the first ancestor that keeps an anchor list,
    // but never beyond the control's own window.
    DynControlOwner* owner = nullptr;
    for (QWidget* p = control->parentWidget(); p && !owner; p = p->isWindow() ? nullptr : p->parentWidget())
        owner = dynamic_cast<DynControlOwner*>(p);
    if (!owner) return;
    for (const QString& axis : DynAxesOfMode(mode)) owner->RegisterDynControl(control, axis);
}

namespace {
// The control's top-left in its owner's canvas, from the class library's lower-left origin.
QPoint clientTopLeft(const QWidget* control) {
    const QPoint origin = platform::gui::canvasOrigin(control);
    const int canvasHeight = control->parentWidget() ? control->parentWidget()->height() : 0;
    return QPoint(origin.x(), canvasHeight - origin.y() - control->height());
}
}  // namespace

QWidget* SetDynXPos(QWidget* control, int n) {
    if (control) control->move(clientTopLeft(control) + QPoint(n, 0));
    return control;
}

QWidget* SetDynYPos(QWidget* control, int n) {
    if (control) control->move(clientTopLeft(control) + QPoint(0, n));
    return control;
}

QWidget* SetDynWidth(QWidget* control, int n) {
    if (control) control->resize(control->width() + n, control->height());
    return control;
}

QWidget* SetDynHeight(QWidget* control, int n) {
    if (control) control->resize(control->width(), control->height() + n);
    return control;
}

void AnchorList::resize(QSize newCanvas, bool minimised, QWidget* drawingOwner) {
    if (!reference_.isValid()) return;
    const int dx = newCanvas.width() - reference_.width() - 5;
    const int dy = newCanvas.height() - reference_.height();
    if (minimised) return;
    reference_ = QSize(newCanvas.width() - 5, newCanvas.height());
    const bool drew = drawingOwner && drawingOwner->updatesEnabled();
    if (drew) drawingOwner->setUpdatesEnabled(false);
    for (const Entry& e : entries_) {
        if (!e.control) continue;
        if (e.axis == QLatin1String("X"))
            SetDynXPos(e.control, dx);
        else if (e.axis == QLatin1String("Y"))
            SetDynYPos(e.control, dy);
        else if (e.axis == QLatin1String("WIDTH"))
            SetDynWidth(e.control, dx);
        else if (e.axis == QLatin1String("HEIGHT"))
            SetDynHeight(e.control, dy);
    }
    if (drew) drawingOwner->setUpdatesEnabled(true);
}

void AnchorList::destroyControls() {
    QSet<QWidget*> done;
    for (const Entry& e : entries_) {
        QWidget* c = e.control;
        if (!c || done.contains(c)) continue;
        done.insert(c);
        c->hide();
        c->deleteLater();
    }
    entries_.clear();
}
