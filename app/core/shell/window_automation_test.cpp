#include "app/core/shell/window_automation.h"

#include "app/core/shell/shell_window.h"
#include "app/core/shell/window_handles.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

using namespace marovelion;
using platform::com::AutomationObject;
using platform::com::CallKind;
using platform::com::Variant;

TEST(WindowAutomation, TheShellAnswersAWindowsOfferedObjectElseItsHandle) {
    MYSHELLWINDOW shell;
    auto* offering = new QWidget(&shell);
    offering->setWindowTitle(QStringLiteral("Plan Nord"));
    auto* object = new AutomationObject(offering);
    offerAutomationObject(offering, object);
    auto* plain = new QWidget(&shell);
    plain->setWindowTitle(QStringLiteral("Ohne"));
    shell.REGISTERPROJECT(offering).REGISTERPROJECT(plain);

    AutomationObject* projects = shell.Automation()->dispatch("OPENPROJECTS", CallKind::Get, {})->object().local();
    ASSERT_NE(projects, nullptr);
    auto item = [&](const char* key) { return projects->dispatch("ITEM", CallKind::Method, {key}).value(); };
    EXPECT_EQ(item("PLAN_NORD").object().local(), object);
    EXPECT_EQ(item("OHNE").integer(), qint64(WindowHandle(plain)));
    EXPECT_TRUE(item("KEINS").isNothing());

    shell.setACTIVEDOCUMENTNAME(QStringLiteral("Plan Nord"));
    EXPECT_EQ(shell.Automation()->dispatch("ACTIVEDOCUMENT", CallKind::Get, {})->object().local(), object);

    // The offer goes with the window.
    QPointer<AutomationObject> gone = object;
    const QWidget* key = offering;
    shell.UNREGISTERPROJECT(offering);
    delete offering;
    EXPECT_FALSE(gone);
    EXPECT_EQ(automationObjectOf(key), nullptr);
}
