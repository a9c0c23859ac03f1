/*
 * Keeps one process-wide map from window to offered object, searched by key or by value; a
 * window's destruction removes its entry.
 */
#include "app/core/shell/window_automation.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace marovelion {

namespace {
QHash<const QWidget*, QPointer<platform::com::AutomationObject>>& offers() {
    static QHash<const QWidget*, QPointer<platform::com::AutomationObject>> map;
    return map;
}
}  // namespace

void offerAutomationObject(QWidget* window, platform::com::AutomationObject* object) {
    if (!window) return;
    // Offering again finds the entry still there, so no second destroyed handler is connected.
    if (!offers().contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { offers().remove(window); });
    offers().insert(window, object);
}

platform::com::AutomationObject* automationObjectOf(const QWidget* window) {
    return window ? offers().value(window).data() : nullptr;
}

QWidget* windowOfAutomationObject(const platform::com::AutomationObject* object) {
    // Null would otherwise match an entry whose object has died, since its QPointer then reads
    // null.
    if (!object) return nullptr;
    for (auto it = offers().cbegin(); it != offers().cend(); ++it)
        if (it.value() == object) return const_cast<QWidget*>(it.key());
    // For a widget embedded in another, window() gives the outer top-level one.
    for (QObject* o = object->parent(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o)) return w->window();
    return nullptr;
}

}  // namespace marovelion
