#include "app/catalogue/my_tab_control.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace marovelion {

namespace {

// A bar on the left whose tabs are as long as their captions written across: each tab has the
// size it would have in a row above the pages, and its caption is drawn as there.
class SideTabBar : public QTabBar {
public:
    explicit SideTabBar(QWidget* parent) : QTabBar(parent) {}

protected:
    QSize tabSizeHint(int index) const override { return QTabBar::tabSizeHint(index).transposed(); }

    void paintEvent(QPaintEvent* /*event*/) override {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, tab);
            tab.shape = QTabBar::RoundedNorth;
            painter.drawControl(QStyle::CE_TabBarTabLabel, tab);
        }
    }
};

}  // namespace

MyTabControl::MyTabControl(QWidget* owner, int id) : TabControl(owner, id) {
    setTabBar(new SideTabBar(this));
    setTabPosition(QTabWidget::West);
    setElideMode(Qt::ElideNone);
}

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
    if (pos == 0) return false;
    setTabToolTip(pos - 1, tip);
    return true;
}

bool MyTabControl::SetTabImage(const QString& symbol, int image) {
    const int pos = TabPosition(symbol);
    if (pos == 0) return false;
    QWidget* page = widget(pos - 1);
    if (page->property("kvTabImage").toInt() == image) return true;  // unchanged: no repaint once a second
    page->setProperty("kvTabImage", image);
    setTabIcon(pos - 1, imageAt(image));
    return true;
}

int MyTabControl::TabImage(const QString& symbol) const {
    const int pos = TabPosition(symbol);
    return pos ? widget(pos - 1)->property("kvTabImage").toInt() : 0;
}

}  // namespace marovelion
