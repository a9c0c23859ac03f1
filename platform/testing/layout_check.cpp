#include "platform/testing/layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace testing_env {

namespace {

QString nameOf(const QWidget* w) {
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(ohne Namen)") : w->objectName();
    return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(w->metaObject()->className()));
}

// The caption as drawn: without the mnemonic marks.
QString shownText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Where the control's text does not fit it, or empty.
QString textFault(const QWidget* w) {
    const QSize have = w->size();
    auto tooSmall = [&](const QSize& need) -> QString {
        if (need.width() <= have.width() && need.height() <= have.height()) return {};
        return QStringLiteral("needs %1 x %2 for its text, has %3 x %4")
            .arg(QString::number(need.width()), QString::number(need.height()), QString::number(have.width()),
                 QString::number(have.height()));
    };
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // A separator line keeps its resource text unseen.
        if (label->frameShape() == QFrame::HLine || label->frameShape() == QFrame::VLine) return {};
        if (label->text().isEmpty() || label->pixmap().isNull() == false) return {};
        if (label->wordWrap()) {
            // The longest word must fit the width, and the wrapped lines the height.
            const int width = qMax(have.width(), label->minimumSizeHint().width());
            return tooSmall(QSize(label->minimumSizeHint().width(), label->heightForWidth(width)));
        }
        return tooSmall(QSize(label->sizeHint().width(), QFontMetrics(label->font()).height()));
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // The hint's width: box or circle, gap and text; its height holds the style's margins
        // around the indicator, of which a one-line control needs only the text's line.
        const auto* button = static_cast<const QAbstractButton*>(w);
        if (button->text().isEmpty()) return {};
        // One that wraps its text needs its longest word across and its lines down.
        if (button->hasHeightForWidth())
            return tooSmall(QSize(button->minimumSizeHint().width(),
                                  button->heightForWidth(qMax(have.width(), button->minimumSizeHint().width()))));
        return tooSmall(QSize(button->sizeHint().width(), QFontMetrics(button->font()).height()));
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty()) return {};
        const QFontMetrics fm(button->font());
        QSize content(fm.horizontalAdvance(shownText(button->text())), fm.height());
        if (!button->icon().isNull()) {
            content.rwidth() += button->iconSize().width() + 4;
            content.setHeight(qMax(content.height(), button->iconSize().height()));
        }
        const int frame = 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return tooSmall(content + QSize(frame, frame));
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        if (group->title().isEmpty()) return {};
        const QFontMetrics fm(group->font());
        return tooSmall(
            QSize(fm.horizontalAdvance(shownText(group->title())) + fm.averageCharWidth() * 2, fm.height()));
    }
    return {};
}

// A control that frames others and so lies under them by design: a group box, a plain frame
// (a rectangle or separator line drawn around or between controls).
bool framesOthers(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w)) return true;
    // What Qt adds by itself (a dialog's size grip) is no control of the layout.
    if (w->objectName().isEmpty() && w->metaObject()->className() == QByteArrayLiteral("QSizeGrip")) return true;
    return w->metaObject() == &QFrame::staticMetaObject;
}

// Two controls of one parent that lie on each other: one hides part of the other.
void checkOverlaps(const QList<QWidget*>& controls, const QString& where, QStringList& faults) {
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (framesOthers(controls[i])) continue;
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (framesOthers(controls[j])) continue;
            // A pixel in common is the rounding of dialog units to pixels at one edge, which
            // hides nothing of either.
            const QRect common = controls[i]->geometry() & controls[j]->geometry();
            if (common.width() < 2 || common.height() < 2) continue;
            faults << QStringLiteral("%1: %2 and %3 overlap in %4 x %5 at %6, %7")
                          .arg(where, nameOf(controls[i]), nameOf(controls[j]), QString::number(common.width()),
                               QString::number(common.height()), QString::number(common.x()),
                               QString::number(common.y()));
        }
    }
}

void checkChildren(const QWidget* parent, const QString& where, QStringList& faults) {
    const QRect inside(QPoint(0, 0), parent->size());
    QList<QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible()) continue;
        shown << w;
        const QRect g = w->geometry();
        if (!inside.contains(g)) {
            QStringList edges;
            if (g.left() < 0) edges << QStringLiteral("begins at x %1 before the left edge").arg(g.left());
            if (g.top() < 0) edges << QStringLiteral("begins at y %1 above the top edge").arg(g.top());
            if (g.right() > inside.right())
                edges << QStringLiteral("ends at x %1 past the right edge %2")
                             .arg(QString::number(g.right()), QString::number(inside.right()));
            if (g.bottom() > inside.bottom())
                edges << QStringLiteral("ends at y %1 below the bottom edge %2")
                             .arg(QString::number(g.bottom()), QString::number(inside.bottom()));
            faults << QStringLiteral("%1: %2 %3 of %4")
                          .arg(where, nameOf(w), edges.join(QStringLiteral(", ")), nameOf(parent));
        }
        if (const QString t = textFault(w); !t.isEmpty())
            faults << QStringLiteral("%1: %2 %3").arg(where, nameOf(w), t);
        // The pages of a tab control are checked one by one (checkWindow); what a scroll area
        // holds may reach past it by design.
        if (!qobject_cast<QTabWidget*>(w) && !qobject_cast<QAbstractScrollArea*>(w)) checkChildren(w, where, faults);
    }
    // The parts of one of Qt's own controls (a spin box's edit and arrows, a tab control's bar
    // and pages) are laid out by the control; what a surface, a group or a window of ours holds
    // is placed by its layout.
    const QByteArray parentClass = parent->metaObject()->className();
    const bool placedByALayout = !parentClass.startsWith('Q') || parentClass == "QWidget" || parentClass == "QFrame" ||
                                 parentClass == "QGroupBox";
    if (placedByALayout) checkOverlaps(shown, where, faults);
}

// Every caption of a tab bar shown whole in its row: no tab past the bar's edge or behind its
// scroll arrows, and no caption shortened to fit its tab. A tab's text runs along its longer
// side, whichever side the bar stands on and whether the text is turned or not.
void checkTabBar(const QTabBar* bar, const QString& where, QStringList& faults) {
    const QString name = nameOf(bar->parentWidget());
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (arrow->isVisible()) {
            faults << QStringLiteral("%1: %2 shows its tabs behind scroll arrows").arg(where, name);
            break;
        }
    const QRect inside = bar->rect();
    const QFontMetrics fm(bar->font());
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QString caption = shownText(bar->tabText(i));
        const QRect tab = bar->tabRect(i);
        if (!inside.contains(tab)) {
            faults << QStringLiteral(
                          "%1: the tab \"%2\" of %3 lies past the edge of its bar (%4 x %5 at %6, %7 of %8 x %9)")
                          .arg(where, caption, name, QString::number(tab.width()), QString::number(tab.height()),
                               QString::number(tab.x()), QString::number(tab.y()), QString::number(inside.width()),
                               QString::number(inside.height()));
            continue;
        }
        int need = fm.horizontalAdvance(caption) + space;
        if (!bar->tabIcon(i).isNull()) need += bar->iconSize().width() + 4;
        const int length = qMax(tab.width(), tab.height());
        if (need > length)
            faults << QStringLiteral("%1: the tab \"%2\" of %3 needs %4 for its caption, has %5")
                          .arg(where, caption, name, QString::number(need), QString::number(length));
    }
}

void checkWindow(QWidget* root, const QString& where, QStringList& faults) {
    checkChildren(root, where, faults);
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        // A tab control on a page of another one is checked from that page.
        bool nested = false;
        for (QWidget* p = tabs->parentWidget(); p && p != root; p = p->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(p);
        if (nested || !tabs->isVisible()) continue;
        if (tabs->tabBar()->isVisible()) checkTabBar(tabs->tabBar(), where, faults);
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            QWidget* page = tabs->widget(i);
            const QString name = QStringLiteral("%1, page %2").arg(where, shownText(tabs->tabText(i)));
            // The page itself within the tab control's page area, then what it holds.
            checkChildren(page->parentWidget(), name, faults);
            checkWindow(page, name, faults);
        }
        tabs->setCurrentIndex(current);
        QApplication::processEvents();
    }
}

}  // namespace

QStringList layoutFaults(QWidget* window) {
    QStringList faults;
    QApplication::processEvents();
    const QString where =
        window->windowTitle().isEmpty() || !window->isWindow() ? nameOf(window) : window->windowTitle();
    // A page asked for by itself: first that it lies inside what holds it.
    if (!window->isWindow() && window->parentWidget()) {
        const QRect inside(QPoint(0, 0), window->parentWidget()->size());
        if (!inside.contains(window->geometry()))
            faults << QStringLiteral("%1 (%2 x %3 at %4, %5) reaches past %6 (%7 x %8)")
                          .arg(where, QString::number(window->width()), QString::number(window->height()),
                               QString::number(window->x()), QString::number(window->y()),
                               nameOf(window->parentWidget()), QString::number(inside.width()),
                               QString::number(inside.height()));
    }
    checkWindow(window, where, faults);
    faults.removeDuplicates();
    return faults;
}

QStringList tabCaptionFaults(const QTabBar* bar, const QString& where) {
    QStringList faults;
    checkTabBar(bar, where, faults);
    return faults;
}

}  // namespace testing_env
