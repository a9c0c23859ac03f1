/*
 * Exercises the shell frame alone and checks two things: the entries it keeps at the end of
 * "&Fenster" for child and owned windows, and the order of questions when it closes. The list
 * tests open plain widgets, turn the entries into strings and compare whole lists, so a wrong
 * order, number or check mark shows at once. The closing test lets its callbacks and a recording
 * child write into one event list, whose order is the result. Each shell lives on the stack of its
 * test or loop pass, because only one may exist at a time.
 */
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "platform/gui/status_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

using namespace marovelion;

namespace {

// Puts "* " before the text of a checked entry, so that one string carries both caption and active
// state.
QStringList listed(const MYSHELLWINDOW& shell) {
    QStringList out;
    for (QAction* a : shell.WindowListEntries()) out << (a->isChecked() ? QStringLiteral("* ") : QString()) + a->text();
    return out;
}

// The title is set before AddChild(), so the window already has its caption when it enters the
// frame. show() goes to the frame that AddChild() answers, not to the widget itself.
QWidget* openChild(MYSHELLWINDOW& shell, const QString& title) {
    auto* w = new QWidget;
    w->setWindowTitle(title);
    shell.AddChild(w)->show();
    return w;
}

}  // namespace

TEST(ShellWindowList, FensterListsTheOpenChildWindowsAndChecksTheActiveOne) {
    MYSHELLWINDOW shell;
    shell.show();
    EXPECT_TRUE(listed(shell).isEmpty());
    QMenu* fenster = shell.Popup(kIdFenster);
    ASSERT_NE(fenster, nullptr);
    // Counted before the first child opens, so the checks below are relative: two windows make
    // fixedEntries + 3 (separator and two entries), and the count must return to fixedEntries once
    // all are closed.
    const int fixedEntries = fenster->actions().size();

    openChild(shell, QStringLiteral("Projekt 1"));
    QWidget* second = openChild(shell, QStringLiteral("Daten & Fakten"));
    // A single "&" in an action's text marks the shortcut key, so the one in the caption has to be
    // doubled to show as a character, while the one before the number makes the digit the
    // shortcut. The window opened last is the active one.
    EXPECT_EQ(listed(shell), (QStringList{"&1 Projekt 1", "* &2 Daten && Fakten"}));
    // The list stands at the end, behind a separator of its own.
    ASSERT_EQ(fenster->actions().size(), fixedEntries + 3);
    EXPECT_TRUE(fenster->actions().at(fixedEntries)->isSeparator());
    EXPECT_EQ(fenster->actions().at(fixedEntries + 1)->text(), "&1 Projekt 1");

    // Choosing an entry activates its window.
    shell.WindowListEntries().at(0)->trigger();
    EXPECT_EQ(shell.MdiArea()->activeSubWindow()->windowTitle(), "Projekt 1");
    EXPECT_EQ(listed(shell), (QStringList{"* &1 Projekt 1", "&2 Daten && Fakten"}));

    // The renamed window is not the active one: its entry must follow the new title while the
    // check mark stays on the other.
    second->setWindowTitle(QStringLiteral("Umbenannt"));
    EXPECT_EQ(listed(shell), (QStringList{"* &1 Projekt 1", "&2 Umbenannt"}));

    // A closed window leaves the list, and the last one takes the separator with it.
    shell.MdiArea()->subWindowList().at(1)->close();
    QApplication::processEvents();
    // processEvents() does not deliver deferred deletions posted at this level, so they are sent
    // by hand; without this a closed window could still exist when the list is read. The
    // processEvents() after it runs what the deletion itself queued.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(listed(shell), (QStringList{"* &1 Projekt 1"}));
    shell.MdiArea()->closeAllSubWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(listed(shell).isEmpty());
    EXPECT_EQ(fenster->actions().size(), fixedEntries);
}

TEST(ShellWindowList, TheListStaysWhenTheMenuIsBuiltAgain) {
    MYSHELLWINDOW shell;
    shell.show();
    openChild(shell, QStringLiteral("Projekt 1"));
    ShellMenuOptions options;
    // A recent project gives the second build other contents than the first.
    options.recentProjects = QStringList{"Alt"};
    shell.SetMenuOptions(options);
    EXPECT_EQ(listed(shell), (QStringList{"* &1 Projekt 1"}));
    // The popup is asked for again after the rebuild instead of being kept from before. Its last
    // action must be the last window entry, so new menu items may not end up behind the list.
    EXPECT_EQ(shell.Popup(kIdFenster)->actions().last(), shell.WindowListEntries().last());
}

TEST(ShellWindowList, HighlightingFensterShowsItsStatusText) {
    MYSHELLWINDOW shell;
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QMenu* fenster = shell.Popup(kIdFenster);
    ASSERT_NE(fenster, nullptr);
    EXPECT_EQ(fenster->menuAction()->statusTip(), "Fenster anordnen");
    const QRect r = shell.menuBar()->actionGeometry(fenster->menuAction());
    // The move event is made by hand and sent straight to the menu bar, so the real mouse pointer
    // is not needed. It aims at the centre of the title, whose geometry is read only after the
    // window is exposed.
    QMouseEvent move(QEvent::MouseMove, QPointF(r.center()), shell.menuBar()->mapToGlobal(QPointF(r.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(shell.menuBar(), &move);
    // Polls for at most 50 x 20 ms, about one second, and stops as soon as a message appears.
    for (int i = 0; i < 50 && shell.ShellStatusBar()->Message().isEmpty(); ++i) QTest::qWait(20);
    EXPECT_EQ(shell.ShellStatusBar()->Message(), "Fenster anordnen");
}

// Two windows of one caption (two balances, each "Bilanz") are told apart in "&Fenster" by what
// each names as its own (its drawing); the caption stays as it is.
TEST(ShellWindowList, WindowsOfOneCaptionAreToldApartByWhatTheyName) {
    MYSHELLWINDOW shell;
    shell.show();
    QStringList drawings{"BESTAND.DWG", "PLAN.DWG"};
    // Declared after the shell and therefore destroyed before it; the test owns these windows, as
    // the shell does not take over owned ones.
    std::vector<std::unique_ptr<QWidget>> balances;
    for (const QString& drawing : drawings) {
        auto balance = std::make_unique<QWidget>();
        balance->setWindowTitle(QStringLiteral("Bilanz"));
        balance->setProperty(kWindowListDetailProperty, drawing);
        // The drawing is part of the key, so the two windows have different keys although their
        // captions are equal.
        shell.AddOwnedWindow(balance.get(), QStringLiteral("Z:\\P\\SACHDAT\\FL_") + drawing);
        balance->show();
        balances.push_back(std::move(balance));
    }
    QApplication::processEvents();
    QStringList texts;
    for (QAction* a : shell.WindowListEntries())
        if (!a->isSeparator()) texts << a->text();
    // With no child window open, the owned windows are numbered from 1.
    EXPECT_EQ(texts, (QStringList{"&1 Bilanz - BESTAND.DWG", "&2 Bilanz - PLAN.DWG"}));
    EXPECT_EQ(balances[0]->windowTitle(), QStringLiteral("Bilanz"));
}

namespace {

// A child window that records its close and may refuse it (its save question's Cancel).
class ClosingChild : public QWidget {
public:
    ClosingChild(QStringList* events, bool refuses) : events_(events), refuses_(refuses) {}

protected:
    // Records before deciding, so a refused close is in the list too. A close event is accepted
    // unless ignored, so the agreeing case needs no further step.
    void closeEvent(QCloseEvent* event) override {
        *events_ << QStringLiteral("window");
        if (refuses_) event->ignore();
    }

private:
    QStringList* events_;
    bool refuses_;
};

}  // namespace

// The frame's close asks the exit question before the windows inside get theirs: declined, every
// window stays with its edits; agreed, the windows close, and the close question that follows
// finds the question answered (BEENDENOHNEFRAGE) instead of asking again.
TEST(ShellWindowList, TheExitQuestionComesBeforeTheWindowsCloseAndIsAskedOnce) {
    struct Case {
        const char* name;
        bool endAgreed;
        bool windowRefuses;
        QStringList events;
        bool closed;
    };
    // In the first row "window" is missing because no child may be asked once the exit question is
    // declined. In the second the child refuses, so the close question is not reached and the
    // frame stays visible.
    const std::vector<Case> cases = {
        {"declined", false, false, {"question"}, false},
        {"agreed, the window kept open", true, true, {"question", "window"}, false},
        {"agreed", true, false, {"question", "window", "close question without asking"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MYSHELLWINDOW shell;
        QStringList events;
        shell.setEndQuestion([&](MYSHELLWINDOW&) {
            events << QStringLiteral("question");
            return c.endAgreed;
        });
        // Notes the state of the flag at the moment of the call: were it not set yet, the text
        // would be "close question asking" and the comparison would fail. It agrees in each case,
        // so the outcome depends on the exit question and the child alone.
        shell.setQueryClose([&](MYSHELLWINDOW& s) {
            events << (s.BEENDENOHNEFRAGE() ? QStringLiteral("close question without asking")
                                            : QStringLiteral("close question asking"));
            return true;
        });
        shell.show();
        auto* child = new ClosingChild(&events, c.windowRefuses);
        shell.AddChild(child)->show();
        shell.close();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(shell.isVisible(), !c.closed);
    }
}
