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
    if (!window)
        return;
    if (!offers().contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { offers().remove(window); });
    offers().insert(window, object);
}

platform::com::AutomationObject* automationObjectOf(const QWidget* window) {
    return window ? offers().value(window).data() : nullptr;
}

}  // namespace marovelion
