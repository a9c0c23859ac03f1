#include "platform/gui/tab_control.h"

#include "platform/gui/dialog_window.h"

#include <QTabBar>

namespace platform::gui {

TabControl::TabControl(QWidget* owner, int id) : QTabWidget(owner) { setControlId(this, id); }

int TabControl::AppendTab(const QString& name, const QString& caption, QWidget* page, const QString& tooltip,
                          const QIcon& image) {
    page->setProperty("kvTabName", name.toUpper());
    const int at = addTab(page, image, caption);
    setTabToolTip(at, tooltip);
    return at + 1;
}

int TabControl::TabPosition(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->property("kvTabName").toString() == name.toUpper()) return i + 1;
    return 0;
}

QWidget* TabControl::GetPage(const QString& name) const {
    const int pos = TabPosition(name);
    return pos ? widget(pos - 1) : nullptr;
}

bool TabControl::SelectTab(const QString& name) {
    const int pos = TabPosition(name);
    if (pos) setCurrentIndex(pos - 1);
    return pos != 0;
}

QString TabControl::CurrentTabName() const {
    return currentWidget() ? currentWidget()->property("kvTabName").toString() : QString();
}

}  // namespace platform::gui
