#include "app/testing/widget_driver.h"

#include "app/core/shell/shell_window.h"
#include "lib/dwg_thumbnail_control.h"
#include "platform/gui/data_window.h"
#include "platform/gui/menu.h"
#include "platform/gui/tab_control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace marovelion {

bool driveWidget(QWidget* window, const QStringList& actions) {
    QPointer<QWidget> target(window);
    for (const QString& action : actions) {
        if (!target) return false;
        const QString verb = action.section(u' ', 0, 0).toLower();
        const QString name = action.section(u' ', 1, 1);
        const QString text = action.section(u' ', 2);
        if (verb == u"set") {
            if (auto* edit = target->findChild<QLineEdit*>(name))
                edit->setText(text);
            else if (auto* memo = target->findChild<QPlainTextEdit*>(name))
                memo->setPlainText(text);
            else
                return false;
        } else if (verb == u"pick") {
            if (auto* tree = target->findChild<QTreeWidget*>(name)) {
                const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
                if (items.size() != 1) return false;
                tree->setCurrentItem(items[0]);
                continue;
            }
            auto* list = target->findChild<QListWidget*>(name);
            auto items = list ? list->findItems(text, Qt::MatchExactly) : QList<QListWidgetItem*>();
            // A list of fixed-width names shows them with their trailing blanks.
            if (items.isEmpty() && list)
                for (QListWidgetItem* item : list->findItems(text, Qt::MatchStartsWith))
                    if (item->text().trimmed() == text) items << item;
            if (items.size() != 1) return false;
            list->setCurrentItem(items[0]);
        } else if (verb == u"click") {
            auto* button = target->findChild<QAbstractButton*>(name);
            if (!button || !button->isEnabled()) return false;
            button->click();
        } else if (verb == u"tab") {
            auto* tabs = target->findChild<platform::gui::TabControl*>(name);
            if (!tabs || !tabs->SelectTab(text)) return false;
            QApplication::processEvents();
        } else if (verb == u"press") {
            auto* list = target->findChild<QTreeWidget*>(name);
            const auto rows = list ? list->findItems(text, Qt::MatchExactly, 0) : QList<QTreeWidgetItem*>();
            if (rows.size() != 1) return false;
            const QPointF at = list->visualItemRect(rows[0]).center();
            QWidget* viewport = list->viewport();
            const QPointF global = viewport->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &release);
        } else if (verb == u"member") {
            auto* window = qobject_cast<platform::gui::DataWindow*>(target.data());
            if (!window || !window->InvokeMember(name)) return false;
        } else if (verb == u"preview") {
            auto* holder = target->findChild<QWidget*>(name);
            auto* thumb = holder ? holder->findChild<DwgThumbnailControl*>() : nullptr;
            if (!thumb || thumb->showing() != DwgThumbnailControl::Showing::Preview) return false;
        } else if (verb == u"action") {
            auto* item = target->findChild<QAction*>(name);
            if (!item || !item->isEnabled()) return false;
            item->trigger();
        } else if (verb == u"menu") {
            MYSHELLWINDOW* shell = MYSHELLWINDOW::instance();
            QAction* item = shell ? shell->Menu().Action(name.toInt()) : nullptr;
            if (!item) return false;
            item->trigger();
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace marovelion
