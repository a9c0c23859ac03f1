/*
 * Gives widgets numeric handles and finds the widget again from the number. The handle sits on the
 * widget as a dynamic property, and one hash for the whole process leads back from number to
 * widget. Closing and focusing both start with that lookup, so they reach only windows that
 * WindowHandle has numbered before and that still live.
 */
#include "app/core/shell/window_handles.h"

#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace marovelion {

namespace {
constexpr char kProperty[] = "korvalinWindowHandle";
QHash<quint64, QPointer<QWidget>>& table() {
    static QHash<quint64, QPointer<QWidget>> t;
    return t;
}
quint64 nextHandle = 0x10000;
}  // namespace

quint64 WindowHandle(QWidget* window) {
    if (!window) return 0;
    const QVariant v = window->property(kProperty);
    if (v.isValid()) return v.toULongLong();
    // The counter only grows: the first handle is 0x10004, the next 0x10008, and the number of a
    // destroyed window does not come back.
    const quint64 h = nextHandle += 4;
    window->setProperty(kProperty, h);
    table().insert(h, window);
    QObject::connect(window, &QObject::destroyed, [h] { table().remove(h); });
    return h;
}

QWidget* WindowFromHandle(quint64 handle) {
    auto it = table().constFind(handle);
    return it == table().constEnd() ? nullptr : it.value().data();
}

bool SendCloseMessage(quint64 handle) {
    QWidget* w = WindowFromHandle(handle);
    if (!w) return false;
    // A child window of the frame closes with its MDI sub-window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
    // True says that a window was found, even if it refused to close: the result of close() is not
    // looked at.
    return true;
}

bool FocusWindow(quint64 handle) {
    QWidget* w = WindowFromHandle(handle);
    if (!w) return false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        w->activateWindow();
        w->raise();
    }
    w->setFocus();
    return true;
}

}  // namespace marovelion
