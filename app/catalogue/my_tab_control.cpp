#include "app/catalogue/my_tab_control.h"

namespace marovelion {

MyTabControl::MyTabControl(QWidget* owner, int id) : TabControl(owner, id) {}

QIcon MyTabControl::imageAt(int image) const {
    return image >= 1 && image <= images_.size() ? images_[image - 1] : QIcon();
}

bool MyTabControl::APPENDTAB(const QString& symbol, const QString& caption, QWidget* page, int image) {
    bool appended = false;
    if (page) {
        page->setProperty("kvTabImage", image);
        appended = AppendTab(symbol, caption, page, QString(), imageAt(image)) > 0;
    }
    pages_.append(page);
    symbols_.append(symbol.toUpper());
    return appended;
}

bool MyTabControl::AddTipText(const QString& symbol, const QString& tip) {
    const int pos = TabPosition(symbol);
    if (pos == 0)
        return false;
    setTabToolTip(pos - 1, tip);
    return true;
}

bool MyTabControl::SetTabImage(const QString& symbol, int image) {
    const int pos = TabPosition(symbol);
    if (pos == 0)
        return false;
    QWidget* page = widget(pos - 1);
    if (page->property("kvTabImage").toInt() == image)
        return true;  // unchanged: no repaint once a second
    page->setProperty("kvTabImage", image);
    setTabIcon(pos - 1, imageAt(image));
    return true;
}

int MyTabControl::TabImage(const QString& symbol) const {
    const int pos = TabPosition(symbol);
    return pos ? widget(pos - 1)->property("kvTabImage").toInt() : 0;
}

}  // namespace marovelion
