/*
 * Gives a test outside the program a way to read and drive its windows, through members added to
 * the application object. Each handler looks up the shell or the widget again on every call, so no
 * widget pointer is kept between calls. State goes out as lines of tab-separated fields built by
 * shellState, while actions are handed to driveWidget, which reports whether all of them
 * succeeded. Single controls are read by class and object name.
 */
#include "app/testing/shell_test_probe.h"

#include "app/testing/widget_driver.h"

#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "platform/com/automation_object.h"
#include "platform/gui/class_name.h"
#include "platform/gui/menu.h"
#include "platform/gui/screenshots.h"
#include "platform/gui/status_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

namespace marovelion {

using namespace marovelion;

using platform::Result;
using platform::com::CallContext;
using platform::com::Variant;

namespace {

// A tab inside a text would split a field and a line break would split a record, so both are
// written out as two visible characters. The parameter is a copy, so the caller's text stays as it
// was.
QString escaped(QString text) {
    return text.replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\t', QStringLiteral("\\t"));
}

// Escapes each field before joining, so the tabs left in the result are the separators alone.
QString line(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields) out << escaped(f);
    return out.join(u'\t');
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

QString shellState() {
    MYSHELLWINDOW* shell = MYSHELLWINDOW::instance();
    QStringList lines;
    // Without a shell the other top-level windows are still listed below.
    if (!shell) lines << QStringLiteral("shell\t0");
    if (shell) {
        lines << line({QStringLiteral("caption"), shell->windowTitle()});
        lines << line({QStringLiteral("visible"), flag(shell->isVisible())});
        // The position includes the window frame and the size does not. That matches move and
        // resize, so the four numbers can be passed back to KVTESTSETGEOMETRY as they are.
        const QRect g = shell->frameGeometry();
        lines << line({QStringLiteral("geometry"), QString::number(g.x()), QString::number(g.y()),
                       QString::number(shell->width()), QString::number(shell->height())});
        // The search goes through all levels of the status bar, and labels without an objectName
        // are left out.
        for (QLabel* label : shell->ShellStatusBar()->findChildren<QLabel*>())
            if (!label->objectName().isEmpty())
                lines << line({QStringLiteral("status"), label->objectName(), label->text()});
        lines << line({QStringLiteral("message"), shell->ShellStatusBar()->Message()});
        const platform::gui::Menu& menu = shell->Menu();
        if (QMenu* datei = shell->Popup(marovelion::kIdDatei)) {
            for (QAction* a : datei->actions()) {
                if (a->isSeparator()) {
                    lines << QStringLiteral("datei\tsep");
                    continue;
                }
                // Looks up the menu entry backwards from its action. An action that no entry owns
                // keeps both fields empty, so the line has the same number of fields either way.
                QString id, command;
                for (const platform::gui::MenuEntry& e : menu.Items())
                    if (menu.Action(e.id) == a) {
                        id = QString::number(e.id);
                        command = e.name;
                    }
                lines << line({QStringLiteral("datei"), id, a->text(), command, flag(a->isEnabled())});
            }
        }
        // Covers the entries of the whole menu, not just the popup above. An entry without an
        // action gets no line.
        for (const platform::gui::MenuEntry& e : menu.Items())
            if (QAction* a = menu.Action(e.id)) lines << line({QStringLiteral("item"), e.name, flag(a->isEnabled())});
    }
    // Leaves out the shell, which has its own lines above, as well as menus, tooltips and the
    // desktop. Hidden windows are listed too, with a 0 at the end.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == shell || w->inherits("QMenu") || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Desktop)
            continue;
        lines << line(
            {QStringLiteral("window"), platform::gui::windowClassName(w), w->windowTitle(), flag(w->isVisible())});
    }
    return lines.join(u'\n');
}

}  // namespace

// The handlers capture nothing, so they depend on no local of this function once it has returned.
void AddShellTestProbe(platform::com::AutomationObject& application) {
    application.addProperty(QStringLiteral("KVTESTSHELLSTATE"),
                            [](CallContext&) -> Result<Variant> { return Variant(shellState()); });
    application.addMethod(
        QStringLiteral("KVTESTSETGEOMETRY"),
        [](CallContext& c) -> Result<Variant> {
            MYSHELLWINDOW* shell = MYSHELLWINDOW::instance();
            if (!shell) return Variant(false);
            // move places the outer frame while resize sets the area inside it. The casts drop any
            // fraction.
            shell->move(static_cast<int>(c.arg(0).number()), static_cast<int>(c.arg(1).number()));
            shell->resize(static_cast<int>(c.arg(2).number()), static_cast<int>(c.arg(3).number()));
            return Variant(true);
        },
        4, 4);
    application.addMethod(
        QStringLiteral("KVTESTDRIVE"),
        [](CallContext& c) -> Result<Variant> {
            const QString cls = c.arg(0).text();
            QWidget* target = MYSHELLWINDOW::instance();
            if (!cls.isEmpty()) {
                // Cleared so that a class nobody matches makes the call fail instead of driving
                // the shell.
                target = nullptr;
                // The loop does not stop at a match, so among several visible windows of one class
                // the last in Qt's list is taken.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && platform::gui::windowClassName(w).compare(cls, Qt::CaseInsensitive) == 0)
                        target = w;
                // A child window of the shell (the project explorer) is no top-level window.
                if (!target)
                    for (QWidget* w : QApplication::allWidgets())
                        if (w->isVisible() && platform::gui::windowClassName(w).compare(cls, Qt::CaseInsensitive) == 0)
                            target = w;
            }
            // A missing target answers false before driveWidget is called. Empty lines are
            // dropped, and a target with no actions answers true. driveWidget stops at the first
            // action that fails, and what the earlier ones did stays done.
            return Variant(target && driveWidget(target, c.arg(1).text().split(u'\n', Qt::SkipEmptyParts)));
        },
        2, 2);
    // What a control of a window shows: an edit's or a memo's text, a combo box's current text,
    // "1" or "0" for a check or radio button, a list's rows one a line (the current one after
    // "> "), the current tab's caption of a tab control, the
    // current item's text of a tree; "<NAME>/enabled" answers "1" or "0" for whether the
    // control takes input. The window is found by class as KVTESTDRIVE does.
    // "<NAME>/images" of a tab control answers a line "<caption>=<image>" per tab, the image
    // number its page carries (property kvTabImage: 1 red, 2 green), 0 for none.
    application.addMethod(
        QStringLiteral("KVTESTCONTROL"),
        [](CallContext& c) -> Result<Variant> {
            const QString cls = c.arg(0).text();
            QWidget* target = nullptr;
            // Top-level windows and child widgets are searched in one pass, and the last visible
            // match counts. An empty class has no special case here.
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible() && platform::gui::windowClassName(w).compare(cls, Qt::CaseInsensitive) == 0)
                    target = w;
            QString name = c.arg(1).text();
            // The suffixes come off before the name is split, or "TABS/images" would look for a
            // control "images" inside TABS. "PAGE/EDIT/enabled" leaves "PAGE/EDIT", which is EDIT
            // inside PAGE.
            const bool images = name.endsWith(QLatin1String("/images"));
            if (images) name.chop(7);
            const bool enabled = name.endsWith(QLatin1String("/enabled"));
            if (enabled) name.chop(8);
            // "<OUTER>/<NAME>": the control NAME inside the widget OUTER.
            QWidget* scope = target;
            const QStringList parts = name.split(u'/');
            // Walks through every part but the last. An outer widget that is not found ends the
            // walk with a null scope, and then there is no control either.
            for (qsizetype i = 0; scope && i + 1 < parts.size(); ++i) scope = scope->findChild<QWidget*>(parts[i]);
            QWidget* control = scope ? scope->findChild<QWidget*>(parts.last()) : nullptr;
            // Has to come before the type checks, or an edit would answer its text instead. A
            // control inside a disabled parent counts as disabled.
            if (control && enabled) return Variant(flag(control->isEnabled()));
            if (auto* edit = qobject_cast<QLineEdit*>(control)) return Variant(edit->text());
            if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return Variant(memo->toPlainText());
            if (auto* combo = qobject_cast<QComboBox*>(control)) return Variant(combo->currentText());
            // Only checkable buttons answer here; a plain push button falls through to the empty
            // Variant at the end.
            if (auto* box = qobject_cast<QAbstractButton*>(control); box && box->isCheckable())
                return Variant(flag(box->isChecked()));
            // Two tabs A and B, where only the page of A has the property set to 1, give the lines
            // "A=1" and "B=0", since an unset property converts to 0.
            if (auto* tabs = qobject_cast<QTabWidget*>(control); tabs && images) {
                QStringList lines;
                for (int i = 0; i < tabs->count(); ++i)
                    lines << tabs->tabText(i) + u'=' + QString::number(tabs->widget(i)->property("kvTabImage").toInt());
                return Variant(lines.join(u'\n'));
            }
            // With no tabs the current index is -1, and tabText answers an empty text for it.
            if (auto* tabs = qobject_cast<QTabWidget*>(control)) return Variant(tabs->tabText(tabs->currentIndex()));
            if (auto* list = qobject_cast<QListWidget*>(control)) {
                QStringList rows;
                for (int i = 0; i < list->count(); ++i)
                    rows << (list->item(i) == list->currentItem() ? QStringLiteral("> ") : QString()) +
                                list->item(i)->text();
                return Variant(rows.join(u'\n'));
            }
            if (auto* tree = qobject_cast<QTreeWidget*>(control))
                return Variant(tree->currentItem() ? tree->currentItem()->text(0) : QString());
            // Reached when the window or the control was not found, as the casts of a null pointer
            // all give null, or when the control is of a type not handled above.
            return Variant();
        },
        2, 2);
    application.addMethod(
        QStringLiteral("KVTESTSCREENSHOT"),
        [](CallContext& c) -> Result<Variant> {
            MYSHELLWINDOW* shell = MYSHELLWINDOW::instance();
            return Variant(shell ? platform::gui::saveScreenshot(shell, c.arg(0).text()) : QString());
        },
        1, 1);
}

}  // namespace marovelion
