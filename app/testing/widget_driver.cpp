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
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace marovelion {

namespace {

// "\uXXXX" in a step stands for that character, so that a step can carry a control character
// or one outside the test's code page; "\\" for a backslash.
QString unescaped(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size() && text.at(i + 1) == u'\\') {
            out += u'\\';
            ++i;
        } else if (text.at(i) == u'\\' && i + 5 < text.size() && text.at(i + 1) == u'u') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (!ok) {
                out += text.at(i);
                continue;
            }
            out += QChar(code);
            i += 5;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// A control by its objectName; "<OUTER>/<NAME>" looks for NAME inside the widget OUTER, where two
// pages of a window carry controls of one name.
template <class T>
T* findNamed(QWidget* in, const QString& name) {
    const QStringList parts = name.split(u'/');
    QWidget* scope = in;
    for (qsizetype i = 0; scope && i + 1 < parts.size(); ++i) scope = scope->findChild<QWidget*>(parts[i]);
    return scope ? scope->findChild<T*>(parts.last()) : nullptr;
}

// What takes the keys of a control: an editable combo box's edit, else the control itself.
QWidget* keyTarget(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) return combo->lineEdit();
    return control;
}

void sendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

// Gives the control the focus as a click into it would (the window active, the focus events
// sent), so that what leaves it afterwards sees a focus-out.
void focusControl(QWidget* control) {
    control->activateWindow();
    control->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

// Types each character of the text as a key of its own, the way the keyboard delivers it.
void typeInto(QWidget* control, const QString& text) {
    QWidget* to = keyTarget(control);
    for (const QChar c : text) {
        const int key = c.isLetterOrNumber() ? c.toUpper().unicode() : c.unicode();
        sendKey(to, key, Qt::NoModifier, QString(c));
    }
    QApplication::processEvents();
}

// Steps a drop-down list to the entry of that text with the arrow keys, as a user does; the
// list then reports the choice as activated.
bool chooseEntry(QComboBox* combo, const QString& text) {
    const int wanted = combo->findText(text, Qt::MatchExactly);
    if (wanted < 0) return false;
    focusControl(combo);
    for (int guard = 0; combo->currentIndex() != wanted && guard < combo->count() + 2; ++guard)
        sendKey(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier, QString());
    QApplication::processEvents();
    return combo->currentIndex() == wanted;
}

}  // namespace

bool driveWidget(QWidget* window, const QStringList& actions) {
    QPointer<QWidget> target(window);
    for (const QString& action : actions) {
        if (!target) return false;
        const QString verb = action.section(u' ', 0, 0).toLower();
        const QString name = action.section(u' ', 1, 1);
        const QString text = action.section(u' ', 2);
        if (verb == u"set") {
            if (auto* edit = findNamed<QLineEdit>(target.data(), name))
                edit->setText(text);
            else if (auto* memo = findNamed<QPlainTextEdit>(target.data(), name))
                memo->setPlainText(text);
            else
                return false;
        } else if (verb == u"pick") {
            if (auto* tree = findNamed<QTreeWidget>(target.data(), name)) {
                const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
                if (items.size() != 1) return false;
                tree->setCurrentItem(items[0]);
                continue;
            }
            auto* list = findNamed<QListWidget>(target.data(), name);
            auto items = list ? list->findItems(text, Qt::MatchExactly) : QList<QListWidgetItem*>();
            // A list of fixed-width names shows them with their trailing blanks.
            if (items.isEmpty() && list)
                for (QListWidgetItem* item : list->findItems(text, Qt::MatchStartsWith))
                    if (item->text().trimmed() == text) items << item;
            if (items.size() != 1) return false;
            list->setCurrentItem(items[0]);
        } else if (verb == u"click") {
            auto* button = findNamed<QAbstractButton>(target.data(), name);
            if (!button || !button->isEnabled()) return false;
            button->click();
        } else if (verb == u"tab") {
            auto* tabs = findNamed<platform::gui::TabControl>(target.data(), name);
            if (!tabs || !tabs->SelectTab(text)) return false;
            QApplication::processEvents();
        } else if (verb == u"press") {
            auto* list = findNamed<QTreeWidget>(target.data(), name);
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
            auto* holder = findNamed<QWidget>(target.data(), name);
            auto* thumb = holder ? holder->findChild<DwgThumbnailControl*>() : nullptr;
            if (!thumb || thumb->showing() != DwgThumbnailControl::Showing::Preview) return false;
        } else if (verb == u"type" || verb == u"retype") {
            // "retype" first selects what the control shows, so that the typing replaces it.
            // Only what the user can reach takes keys: a control shown and enabled.
            auto* control = findNamed<QWidget>(target.data(), name);
            if (!control || !control->isVisible() || !control->isEnabled()) return false;
            focusControl(keyTarget(control));
            if (verb == u"retype") {
                if (auto* edit = qobject_cast<QLineEdit*>(keyTarget(control)))
                    edit->selectAll();
                else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
                    memo->selectAll();
                else
                    return false;
            }
            typeInto(control, unescaped(text));
        } else if (verb == u"key") {
            // A key by its name (Return, Escape, Tab, Backspace, F1, Ctrl+V) into the control.
            auto* control = findNamed<QWidget>(target.data(), name);
            const QKeySequence sequence = QKeySequence::fromString(text);
            if (!control || !control->isVisible() || sequence.isEmpty()) return false;
            focusControl(keyTarget(control));
            const QKeyCombination combination = sequence[0];
            sendKey(keyTarget(control), combination.key(), combination.keyboardModifiers(), QString());
            QApplication::processEvents();
        } else if (verb == u"leave") {
            // The focus leaves the control, as a click elsewhere takes it.
            auto* control = findNamed<QWidget>(target.data(), name);
            if (!control) return false;
            keyTarget(control)->clearFocus();
            QApplication::processEvents();
        } else if (verb == u"choose") {
            auto* combo = findNamed<QComboBox>(target.data(), name);
            if (!combo || !combo->isVisible() || !combo->isEnabled() || !chooseEntry(combo, text)) return false;
        } else if (verb == u"close") {
            // The window's close box: the frame the window lives in, else the window itself.
            QWidget* frame = target;
            while (frame && !qobject_cast<QMdiSubWindow*>(frame) && !frame->isWindow()) frame = frame->parentWidget();
            if (!frame) return false;
            frame->close();
            QApplication::processEvents();
        } else if (verb == u"action") {
            auto* item = findNamed<QAction>(target.data(), name);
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
