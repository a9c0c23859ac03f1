// What a user sees of a window's layout, as a test can assert it: on every page of the window
// (each tab of each tab control brought to the front in turn), each visible control lies inside
// the widget that holds it, so nothing is cut at a page's or a group's edge; no two controls of
// one parent lie on each other by more than a pixel's rounding (group boxes and plain frames,
// which frame others, aside); and
// each control's text fits it by Qt's own size hints (labels, check boxes and radio buttons,
// group titles; the caption and icon of a push button, whose hint also holds a least width of
// the style); and every tab of a tab control shows its caption whole, none shortened to fit its
// tab, past the edge of its bar or reached only through the bar's scroll arrows.
//
// layoutFaults answers one line per fault ("page Topologie: FTLIINFO (QLabel) ends at x 520
// past the right edge 498 of FLAECHE"), empty when there is none. Tab controls are left on the
// page that was current. EXPECT_LAYOUT_FITS prints the lines.
#pragma once

#include <QStringList>

class QString;
class QTabBar;
class QWidget;

namespace testing_env {

QStringList layoutFaults(QWidget* window);
// The tab captions alone, as layoutFaults checks them: one line per caption shortened, past the
// bar's edge or behind its scroll arrows.
QStringList tabCaptionFaults(const QTabBar* bar, const QString& where);

}  // namespace testing_env

#define EXPECT_LAYOUT_FITS(window)                                                             \
    do {                                                                                       \
        const QStringList layoutFaultLines_ = ::testing_env::layoutFaults(window);             \
        EXPECT_TRUE(layoutFaultLines_.isEmpty()) << qPrintable(layoutFaultLines_.join(u'\n')); \
    } while (false)
