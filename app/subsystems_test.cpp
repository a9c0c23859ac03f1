#include "app/subsystems.h"

#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

using namespace marovelion;

// With every subsystem entered, every item of the menu reaches a member or a window class of
// the shell.
TEST(Subsystems, EveryMenuItemDispatches) {
    registerSubsystems();
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    ShellMenuOptions options;
    options.festsetzungen = true;
    shell.SetMenuOptions(options);
    for (const platform::gui::MenuEntry& e : shell.Menu().Items()) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_TRUE(shell.HasCommand(e.name) || MYSHELLWINDOW::IsWindowClass(e.name));
        if (e.name == QLatin1String("AUSIS"))
            continue;  // would close the shell
        shell.Menu().EnableItem(e.id);
        const qsizetype before = shell.DispatchLog().size();
        shell.Menu().Action(e.id)->trigger();
        ASSERT_EQ(shell.DispatchLog().size(), before + 1);
        EXPECT_EQ(shell.DispatchLog().last(), e.name);
    }
    // Commands compare without regard to case.
    shell.MENUCOMMAND(QStringLiteral("windowCascade"));
    EXPECT_EQ(shell.DispatchLog().last(), QStringLiteral("WINDOWCASCADE"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &shell)
            w->close();
}
