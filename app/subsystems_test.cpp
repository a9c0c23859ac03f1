#include "app/subsystems.h"

#include "app/core/application/server_registration.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/testing/shell_menu_cases.h"
#include "platform/com/automation_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

using namespace marovelion;

// With every subsystem entered, every item of the menu reaches a member or a window class of
// the shell. The windows they open make their tables where the program works, so the case works
// in a data directory of its own, which is also the directory of the program's start that
// some commands return to.
TEST(Subsystems, EveryMenuItemDispatches) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    gcStartDrive = QString(platform::fs::currentDrive()) + QStringLiteral(":\\");
    gcStartDir = QStringLiteral("\\") + platform::fs::currentDirectory().mid(3);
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
    gcStartDrive.clear();
    gcStartDir.clear();
}

// The rows every subsystem enters make the shell's menu: each item in its place, with its id,
// command and status text, and the members automation clients call by name.
TEST(Subsystems, TheShellMenuHoldsTheItemsOfEverySubsystemInTheirPlaces) {
    registerSubsystems();
    MYSHELLWINDOW shell;
    ShellMenuOptions options;
    options.festsetzungen = true;
    shell.SetMenuOptions(options);
    EXPECT_EQ(marovelion::testing::menuTree(shell), marovelion::testing::expectedMenuTree(true));
    marovelion::testing::expectMenuItems(shell, true);
    // The members of the shell's automation object that run a command without arguments.
    QStringList members = shell.Automation()->memberNames();
    for (const char* name :
         {"EXTRASVERZEICHNISSE", "EXTRASREORGANISATION", "CHKSYSTEMPATHS", "AUSIS", "DATEIPROJEKTOEFFNEN",
          "DATEIPROJEKTEXPLORER", "ANWENDUNGEN_SICAD", "ANWENDUNGEN_EDBS", "EXTRASVOREINSTELLUNGEN", "AUTOCADANZEIGEN",
          "OPENPROJECT1", "OPENPROJECT2", "OPENPROJECT3", "OPENPROJECT4", "OPENPROJECT5", "CLOSEPROJEKT", "GOWWW",
          "MAILTOSUPPORT", "TEST", "PRINTKVNTSTRUCTURE", "PUNKTIMPORT", "ONLINEUPDATE", "SHOWMEMORY", "OVRA_INFO",
          "GESETZEBAUGBMASSNAHMENG", "GESETZEBAUGB", "GESETZEBAUNVO", "GESETZEBNATSCHG", "DATEIPROJEKTNEU",
          "SHOWLIZENZ", "KVNTDDEHLP", "EXTRASFLBIL", "OBJEKTPROFILE", "EXTRASFESTSETZUNGEN", "OBJVERWSECURITY",
          "DATEIMANAGER", "EXPLORER", "WINDOWCASCADE", "WINDOWTILE", "EXTRASOBJEKTVERWALTUNG"})
        EXPECT_TRUE(members.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;
    for (const char* name : {"SHOWPROGRAMHELP", "WDLGPROJEKTLOESCHEN", "ENDWINDOW"})
        EXPECT_FALSE(members.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;
}

// The program registers the Topobase control at its start as it registers its own server, so that
// an installation needs no step of its own for it.
TEST(Subsystems, TheProgramsRegistrationCarriesTheTopobaseControl) {
    registerSubsystems();
    const auto& components = componentRegistrations();
    ASSERT_TRUE(components.contains(QStringLiteral("TOPOBASEX.OCX")));
    const QString progId = QStringLiteral("TOPOBASEX.Topobasex1Ctrl.1");
    EXPECT_FALSE(platform::com::classIdOfProgId(progId));
    ASSERT_TRUE(components.value(QStringLiteral("TOPOBASEX.OCX")).add());
    EXPECT_TRUE(platform::com::classIdOfProgId(progId));
    ASSERT_TRUE(components.value(QStringLiteral("TOPOBASEX.OCX")).remove());
    EXPECT_FALSE(platform::com::classIdOfProgId(progId));
}
