#include "app/catalogue/control_enabling.h"

#include "platform/gui/data_window.h"

namespace marovelion {

namespace {

const QWidget& controlParent(const QWidget& window) {
    if (const auto* data = qobject_cast<const platform::gui::DataWindow*>(&window)) return *data->Surface();
    return window;
}

QList<QWidget*> controlsOf(const QWidget& window) {
    return controlParent(window).findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// Qt marks a control disabled through a disabled parent with WA_Disabled alone; one disabled on
// its own also carries WA_ForceDisabled.
bool ownEnabled(const QWidget* control) { return !control->testAttribute(Qt::WA_ForceDisabled); }

}  // namespace

QWidget& ENABLECONTROLS(QWidget& window) {
    for (QWidget* c : controlsOf(window))
        if (!c->isWindow() && !ownEnabled(c)) c->setEnabled(true);
    return window;
}

QWidget& DISABLECONTROLS(QWidget& window) {
    for (QWidget* c : controlsOf(window))
        if (!c->isWindow() && ownEnabled(c)) c->setEnabled(false);
    return window;
}

bool ALLCONTROLSDISABLED(const QWidget& window) {
    for (QWidget* c : controlsOf(window))
        if (!c->isWindow() && ownEnabled(c)) return false;
    return true;
}

}  // namespace marovelion
