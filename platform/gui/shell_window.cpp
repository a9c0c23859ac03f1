#include "platform/gui/shell_window.h"

#include "platform/gui/screenshots.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

namespace platform::gui {

ShellWindow::ShellWindow(QWidget* owner)
    : QMainWindow(owner), area_(new QMdiArea(this)), status_(new StatusBar(this)), toolBar_(new QToolBar(this)) {
    setCentralWidget(area_);
    setStatusBar(status_);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void ShellWindow::SetMenu(Menu* menu) {
    menu_ = menu;
    if (QMenuBar* old = menuBar())
        old->deleteLater();
    if (!menu)
        return;
    setMenuBar(menu->BuildMenuBar(this, [this](int id, const QString& name) { InvokeCommand(id, name); }));
}

QAction* ShellWindow::AddToolBarButton(int id, const QString& name, const QIcon& icon, const QString& tooltip) {
    QAction* a = toolBar_->addAction(icon, tooltip);
    a->setToolTip(tooltip);
    a->setData(id);
    const QString upper = name.toUpper();
    connect(a, &QAction::triggered, this, [this, id, upper] { InvokeCommand(id, upper); });
    return a;
}

void ShellWindow::AddAccelerator(const QKeySequence& key, int id, const QString& name) {
    auto* s = new QShortcut(key, this);
    s->setContext(Qt::WindowShortcut);
    const QString upper = name.toUpper();
    connect(s, &QShortcut::activated, this, [this, id, upper] { InvokeCommand(id, upper); });
}

bool ShellWindow::InvokeCommand(int id, const QString& name) { return handler_ && handler_(id, name.toUpper()); }

QMdiSubWindow* ShellWindow::AddChild(QWidget* child) {
    QMdiSubWindow* sub = area_->addSubWindow(child);
    sub->show();
    screenshotWhenShown(this);
    return sub;
}

}  // namespace platform::gui
