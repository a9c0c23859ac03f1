// Tab controls whose pages are found by name, with a tooltip and an image per tab.
#pragma once

#include <QIcon>
#include <QTabWidget>

namespace platform::gui {

class TabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* owner, int id = 0);

    // Appends a page; answers its 1-based position.
    int AppendTab(const QString& name, const QString& caption, QWidget* page, const QString& tooltip = {},
                  const QIcon& image = {});
    QWidget* GetPage(const QString& name) const;
    int TabPosition(const QString& name) const;  // 1-based, 0 when none
    bool SelectTab(const QString& name);
    QString CurrentTabName() const;
};

}  // namespace platform::gui
