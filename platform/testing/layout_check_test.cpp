// The layout checker itself: a window laid out right passes, and each kind of fault it names
// is caught, on the window itself and on a tab page that is not the current one.
#include "platform/testing/layout_check.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace {

// A small window: a label, an edit and a button side by side in a group, all fitting.
struct Window {
    // Group, label, edit and button go with it as its children by Qt's parent rule, so the raw
    // pointers need no delete.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QGroupBox* group;
    QLabel* label;
    QLineEdit* edit;
    QPushButton* button;
    Window() {
        window->setWindowTitle(QStringLiteral("Prüffenster"));
        window->resize(400, 200);
        group = new QGroupBox(QStringLiteral("Gruppe"), window.get());
        group->setObjectName(QStringLiteral("GRUPPE"));
        group->setGeometry(10, 10, 380, 120);
        label = new QLabel(QStringLiteral("Name:"), group);
        label->setObjectName(QStringLiteral("FTNAME"));
        label->setGeometry(10, 30, 80, 24);
        edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("NAME"));
        // In the group's own coordinates: the label ends at x 90, ten pixels before the edit,
        // which ends at 300 of the group's 380.
        edit->setGeometry(100, 30, 200, 24);
        button = new QPushButton(QStringLiteral("&OK"), window.get());
        button->setObjectName(QStringLiteral("PBOK"));
        button->setGeometry(290, 150, 100, 30);
        window->show();
    }
};

// Whether one of the lines names every part given.
bool named(const QStringList& faults, const QStringList& parts) {
    // One line has to hold all the parts; parts spread over two faults do not count. With no lines
    // the answer is false, even for an empty list of parts.
    for (const QString& line : faults) {
        bool all = true;
        for (const QString& p : parts) all = all && line.contains(p);
        if (all) return true;
    }
    return false;
}

TEST(LayoutCheck, AWindowLaidOutRightPasses) {
    Window w;
    EXPECT_LAYOUT_FITS(w.window.get());
    // One pixel in common, as dialog units round to pixels, hides nothing.
    w.label->setGeometry(10, 30, 91, 24);
    // The label now reaches x 101, one pixel into the edit that starts at 100.
    EXPECT_LAYOUT_FITS(w.window.get());
}

TEST(LayoutCheck, EachPlantedFaultIsCaught) {
    // The numbers behind the geometry cases: an edit from x 100, 300 wide, ends at 400 in a group
    // 380 wide; a button from y 190, 30 high, ends at 220 in a window 200 high; a label from x 10,
    // 120 wide, ends at 130 and so covers 30 pixels of the edit.
    const struct {
        const char* fault;
        std::function<void(Window&)> plant;
        QStringList named;
    } cases[] = {
        {"a control cut at its group's edge",
         [](Window& w) { w.edit->setGeometry(100, 30, 300, 24); },
         {"NAME (QLineEdit)", "past the right edge", "GRUPPE"}},
        {"a control below the window's bottom",
         [](Window& w) { w.button->move(290, 190); },
         {"PBOK (QPushButton)", "below the bottom edge"}},
        {"two controls on each other",
         [](Window& w) { w.label->setGeometry(10, 30, 120, 24); },
         {"FTNAME (QLabel) and NAME (QLineEdit) overlap in 30 x 24"}},
        {"a label's text that does not fit",
         [](Window& w) { w.label->setText(QStringLiteral("Name des Projekts:")); },
         {"FTNAME (QLabel) needs"}},
        {"a button's caption that does not fit",
         [](Window& w) { w.button->setText(QStringLiteral("Alle Zeichnungen übernehmen")); },
         {"PBOK (QPushButton) needs"}},
        {"a check box's text that does not fit",
         [](Window& w) {
             auto* box = new QCheckBox(QStringLiteral("Bestätigung vor dem Beenden"), w.window.get());
             box->setObjectName(QStringLiteral("CHKBEENDEN"));
             box->setGeometry(10, 150, 80, 24);
             // A child added to a window already shown stays hidden until it is shown itself, and
             // a hidden box would not be checked.
             box->show();
         },
         {"CHKBEENDEN (QCheckBox) needs"}},
    };
    for (const auto& c : cases) {
        // A new window for each case, so that no plant carries over.
        Window w;
        c.plant(w);
        const QStringList faults = testing_env::layoutFaults(w.window.get());
        EXPECT_TRUE(named(faults, c.named)) << c.fault << ":\n" << qPrintable(faults.join(u'\n'));
        // The plant must bring its own fault and no other, which also catches a checker that
        // reports too much.
        EXPECT_EQ(faults.size(), 1) << c.fault << ":\n" << qPrintable(faults.join(u'\n'));
    }
}

// A fault on a page that is not in front is found, and the page in front stays in front.
TEST(LayoutCheck, EveryPageOfATabControlIsChecked) {
    QWidget window;
    window.resize(400, 300);
    auto* tabs = new QTabWidget(&window);
    tabs->setGeometry(0, 0, 400, 300);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, QStringLiteral("&Allgemein"));
    tabs->addTab(second, QStringLiteral("&Darstellung"));
    auto* fine = new QLabel(QStringLiteral("Kurz"), first);
    fine->setObjectName(QStringLiteral("FTKURZ"));
    fine->setGeometry(10, 10, 100, 24);
    auto* cut = new QLineEdit(second);
    cut->setObjectName(QStringLiteral("FARBE"));
    // Ends at x 500, while the page is no wider than the 400 of its tab control.
    cut->setGeometry(300, 10, 200, 24);
    window.show();
    tabs->setObjectName(QStringLiteral("TABCONTROL"));
    const QStringList faults = testing_env::layoutFaults(&window);
    // The page goes by its caption without the mnemonic's ampersand.
    EXPECT_TRUE(named(faults, {"page Darstellung", "FARBE (QLineEdit)", "past the right edge"}))
        << qPrintable(faults.join(u'\n'));
    EXPECT_EQ(faults.size(), 1) << qPrintable(faults.join(u'\n'));
    // The first tab added is the current one, so the checker, having turned to the second, must
    // come back to 0.
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// Tab captions: each is shown whole, or the bar is named with the tab it cuts.
TEST(LayoutCheck, ATabCaptionCutOrBehindScrollArrowsIsCaught) {
    const QStringList captions = {QStringLiteral("Topologie"), QStringLiteral("Randsignaturen"),
                                  QStringLiteral("versetzte Polylinien"), QStringLiteral("Legende/Bilanz")};
    const struct {
        const char* fault;
        int width;
        Qt::TextElideMode elide;
        bool scrollArrows;
        QStringList named;
    } cases[] = {
        {"every caption fits", 800, Qt::ElideRight, true, {}},
        {"captions shortened to fit", 200, Qt::ElideRight, false, {"TABCONTROL (QTabWidget) needs"}},
        {"tabs behind scroll arrows",
         200,
         Qt::ElideNone,
         true,
         {"TABCONTROL (QTabWidget) shows its tabs behind scroll arrows"}},
        {"tabs past the bar", 200, Qt::ElideNone, false, {"of TABCONTROL (QTabWidget) lies past the edge of its bar"}},
    };
    for (const auto& c : cases) {
        QWidget window;
        // Ten pixels stay free on either side, so the tab control itself is not cut: at width 200
        // it spans x 10 to 210 in a window of 220.
        window.resize(c.width + 20, 200);
        auto* tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("TABCONTROL"));
        tabs->setGeometry(10, 10, c.width, 180);
        // Left unset, both would follow the style, and the case would depend on the platform.
        tabs->setElideMode(c.elide);
        tabs->setUsesScrollButtons(c.scrollArrows);
        for (const QString& caption : captions) tabs->addTab(new QWidget, caption);
        window.show();
        const QStringList faults = testing_env::layoutFaults(&window);
        // A case without parts expects no line at all, which named cannot tell, as it answers
        // false when there are no lines.
        if (c.named.isEmpty()) {
            EXPECT_TRUE(faults.isEmpty()) << c.fault << ":\n" << qPrintable(faults.join(u'\n'));
        } else {
            EXPECT_TRUE(named(faults, c.named)) << c.fault << ":\n" << qPrintable(faults.join(u'\n'));
        }
    }
}

}  // namespace
