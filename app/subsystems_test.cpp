#include "app/subsystems.h"

#include "app/core/application/server_registration.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/startup/startup_steps.h"
#include "app/core/testing/data_dir_fixture.h"
#include "app/core/testing/shell_menu_cases.h"
#include "platform/com/automation_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/mvserver/my_server.h"
#include "platform/testing/process_harness.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <map>

using namespace marovelion;

namespace {

// What a person sees an item do, here without a project, AutoCAD or a network.
enum class Effect {
    Window,    // a window of the class `what` opens (inside the shell or on its own)
    Box,       // a box or dialog captioned `what` asks or tells
    Arranges,  // the shell's windows take other places
    Outside,   // starts an outside program or acts on what is not here (`what` says which)
};

struct ItemEffect {
    Effect effect;
    const char* what;
};

const std::map<QString, ItemEffect>& itemEffects() {
    static const std::map<QString, ItemEffect> effects{
        {"DATEIPROJEKTEXPLORER", {Effect::Window, "marovelion::PROJEKTEXPLORER"}},
        {"DATEIPROJEKTNEU", {Effect::Window, "marovelion::WDTAPROJEKTNEU"}},
        {"WDLGPROJEKTLOESCHEN", {Effect::Box, "Projekt laden"}},
        {"CLOSEPROJEKT", {Effect::Outside, "no project is open"}},
        {"EXTRASFESTSETZUNGEN", {Effect::Window, "marovelion::WDTAFESTSETZ"}},
        {"EXTRASOBJEKTVERWALTUNG", {Effect::Box, "Objektverwaltung starten"}},
        {"OBJEKTPROFILE", {Effect::Window, "marovelion::WDTAOBJEKTPROFIL"}},
        {"OBJVERWSECURITY", {Effect::Box, "Objektverwaltung - Sicherheit"}},
        {"GESETZEBAUGB", {Effect::Box, "BauGB"}},
        {"GESETZEBAUNVO", {Effect::Box, "BauNVO"}},
        {"GESETZEBNATSCHG", {Effect::Box, "BNatSchG"}},
        {"EXTRASVOREINSTELLUNGEN", {Effect::Box, "Voreinstellungen"}},
        {"EXTRASFLBIL", {Effect::Window, "marovelion::wdtaFlBilDef"}},
        {"EXTRASREORGANISATION", {Effect::Box, "Datenreorganisation"}},
        {"SHOWLIZENZ", {Effect::Box, "Korvalin Marovelion 5 Lizenzbestimmungen"}},
        {"PUNKTIMPORT", {Effect::Box, "Punkte importieren"}},
        {"ANWENDUNGEN_SICAD", {Effect::Outside, "the SICAD converter"}},
        {"EXPLORER", {Effect::Outside, "the file manager"}},
        {"ONLINEUPDATE", {Effect::Box, "Online-Update"}},
        // No browser is named for web addresses on a test machine: the box says where to go.
        {"GOWWW", {Effect::Box, "Korvalin Homepage"}},
        {"MAILTOSUPPORT", {Effect::Box, "Support-Email"}},
        {"WINDOWCASCADE", {Effect::Arranges, ""}},
        {"WINDOWTILE", {Effect::Arranges, ""}},
        {"AUTOCADANZEIGEN", {Effect::Outside, "AutoCAD"}},
        {"SHOWPROGRAMHELP", {Effect::Box, "Hilfe"}},
        {"OVRA_INFO", {Effect::Window, "marovelion::wdtaInfo"}},
        // With its layout and the dictionary's structure table in the data directory: the
        // print's preview.
        {"PRINTKVNTSTRUCTURE", {Effect::Box, "Drucken"}},
        {"SHOWMEMORY", {Effect::Box, "Speicherinformationen"}},
    };
    return effects;
}

// The windows the shell shows, inside it and on their own, with where each is.
std::map<QWidget*, QRect> shownWindows(MYSHELLWINDOW& shell) {
    std::map<QWidget*, QRect> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &shell) out[w] = w->geometry();
    for (QMdiArea* area : shell.findChildren<QMdiArea*>())
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->widget()) out[sub->widget()] = sub->geometry();
    return out;
}

}  // namespace

// With every subsystem entered, every item of the menu reaches a member or a window class of
// the shell, and does what a person sees it do. The windows they open make their tables where the program works, so the
// case works in a data directory of its own, which is also the directory of the program's start that some commands
// return to.
TEST(Subsystems, EveryMenuItemDispatches) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    ASSERT_TRUE(data.copyShippedTables({"STRUCTURE"}).ok());
    ASSERT_TRUE(QFile::copy(testing_env::sourceDir() + QStringLiteral("/data/reports/kvnt.rpt"),
                            data.dataDir() + QStringLiteral("/kvnt.rpt")));
    gcStartDrive = QString(platform::fs::currentDrive()) + QStringLiteral(":\\");
    gcStartDir = QStringLiteral("\\") + platform::fs::currentDirectory().mid(3);
    registerSubsystems();
    RegisterShellCommands();  // as the start-up enters them before it makes the shell
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    ShellMenuOptions options;
    options.festsetzungen = true;
    shell.SetMenuOptions(options);
    for (const platform::gui::MenuEntry& e : shell.Menu().Items()) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_TRUE(shell.HasCommand(e.name) || MYSHELLWINDOW::IsWindowClass(e.name));
        if (e.name == QLatin1String("AUSIS")) continue;  // would close the shell
        const auto expected = itemEffects().find(e.name);
        ASSERT_NE(expected, itemEffects().end()) << "an item whose effect no row names";
        shell.Menu().EnableItem(e.id);
        const qsizetype before = shell.DispatchLog().size();
        const std::map<QWidget*, QRect> windowsBefore = shownWindows(shell);
        script.clearRequests();
        shell.Menu().Action(e.id)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(shell.DispatchLog().size(), before + 1);
        EXPECT_EQ(shell.DispatchLog().last(), e.name);
        const std::map<QWidget*, QRect> windowsAfter = shownWindows(shell);
        const QString what = QString::fromUtf8(expected->second.what);
        QStringList opened, captions;
        bool moved = false;
        for (const auto& [w, place] : windowsAfter) {
            const auto was = windowsBefore.find(w);
            if (was == windowsBefore.end())
                opened << QString::fromLatin1(w->metaObject()->className());
            else
                moved = moved || was->second != place;
        }
        for (const platform::gui::ModalRequest& r : script.requests()) captions << r.caption;
        switch (expected->second.effect) {
        case Effect::Window: EXPECT_TRUE(opened.contains(what)) << "opened: " << opened.join(u' ').toStdString(); break;
        case Effect::Box:
            EXPECT_TRUE(captions.contains(what)) << "asked: " << captions.join(u'|').toStdString();
            EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
            break;
        case Effect::Arranges:
            EXPECT_GT(windowsBefore.size(), 1u);
            EXPECT_TRUE(moved);
            EXPECT_TRUE(opened.isEmpty() && captions.isEmpty());
            break;
        case Effect::Outside:
            // Nothing of ours shows; what it starts is not here.
            EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
            EXPECT_TRUE(captions.isEmpty()) << captions.join(u'|').toStdString();
            break;
        }
    }
    // Commands compare without regard to case.
    shell.MENUCOMMAND(QStringLiteral("windowCascade"));
    EXPECT_EQ(shell.DispatchLog().last(), QStringLiteral("WINDOWCASCADE"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &shell) w->close();
    gcStartDrive.clear();
    gcStartDir.clear();
}

// The explorer and the load dialog share one slot of the shell: a command that names their
// class, as an automation client may send it, brings the open one forward and makes no second.
TEST(Subsystems, ACommandNamingTheExplorersClassMakesNoSecondOne) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    registerSubsystems();
    RegisterShellCommands();
    platform::gui::ModalScript script;
    MYSHELLWINDOW shell;
    const auto explorers = [&] {
        int n = 0;
        for (QWidget* w : shell.findChildren<QWidget*>())
            if (QString::fromLatin1(w->metaObject()->className()) == u"marovelion::PROJEKTEXPLORER" && !w->isHidden())
                ++n;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QString::fromLatin1(w->metaObject()->className()) == u"marovelion::PROJEKTEXPLORER" && !w->isHidden() &&
                !shell.isAncestorOf(w))
                ++n;
        return n;
    };
    shell.DATEIPROJEKTEXPLORER();
    QApplication::processEvents();
    ASSERT_EQ(explorers(), 1);
    const quint64 slot = shell.NPROJEKTLADEN();
    ASSERT_GT(slot, 0u);
    for (const char* name : {"PROJEKTEXPLORER", "projektexplorer", "DATEIPROJEKTEXPLORER"}) {
        SCOPED_TRACE(name);
        shell.MENUCOMMAND(QString::fromLatin1(name));
        QApplication::processEvents();
        EXPECT_EQ(explorers(), 1);
        EXPECT_EQ(shell.NPROJEKTLADEN(), slot);
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &shell) w->close();
}

// The rows every subsystem enters make the shell's menu: each item in its place, with its id,
// command and status text, and the members automation clients call by name.
TEST(Subsystems, TheShellMenuHoldsTheItemsOfEverySubsystemInTheirPlaces) {
    registerSubsystems();
    RegisterShellCommands();  // as the start-up enters them before it makes the shell
    MYSHELLWINDOW shell;
    ShellMenuOptions options;
    options.festsetzungen = true;
    shell.SetMenuOptions(options);
    EXPECT_EQ(marovelion::testing::menuTree(shell), marovelion::testing::expectedMenuTree(true));
    marovelion::testing::expectMenuItems(shell, true);
    // The members of the shell's automation object that run a command without arguments.
    QStringList members = shell.Automation()->memberNames();
    for (const char* name : {"EXTRASVERZEICHNISSE",
                             "EXTRASREORGANISATION",
                             "CHKSYSTEMPATHS",
                             "AUSIS",
                             "DATEIPROJEKTOEFFNEN",
                             "DATEIPROJEKTEXPLORER",
                             "ANWENDUNGEN_SICAD",
                             "ANWENDUNGEN_EDBS",
                             "EXTRASVOREINSTELLUNGEN",
                             "AUTOCADANZEIGEN",
                             "OPENPROJECT1",
                             "OPENPROJECT2",
                             "OPENPROJECT3",
                             "OPENPROJECT4",
                             "OPENPROJECT5",
                             "CLOSEPROJEKT",
                             "GOWWW",
                             "MAILTOSUPPORT",
                             "TEST",
                             "PRINTKVNTSTRUCTURE",
                             "PUNKTIMPORT",
                             "ONLINEUPDATE",
                             "SHOWMEMORY",
                             "OVRA_INFO",
                             "GESETZEBAUGBMASSNAHMENG",
                             "GESETZEBAUGB",
                             "GESETZEBAUNVO",
                             "GESETZEBNATSCHG",
                             "DATEIPROJEKTNEU",
                             "SHOWLIZENZ",
                             "KVNTDDEHLP",
                             "EXTRASFLBIL",
                             "OBJEKTPROFILE",
                             "EXTRASFESTSETZUNGEN",
                             "OBJVERWSECURITY",
                             "DATEIMANAGER",
                             "EXPLORER",
                             "WINDOWCASCADE",
                             "WINDOWTILE",
                             "EXTRASOBJEKTVERWALTUNG"})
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

// Every window the shell holds inside it closes with its frame, whichever of its own buttons
// closes it: each of them (the balance definitions' "Ok", the catalogue's "Abbrechen", ...)
// closes the window itself, as here. No empty frame stays behind and "&Fenster" lists none.
TEST(Subsystems, EveryWindowInsideTheShellClosesWithItsFrame) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    ASSERT_TRUE(
        data.copyShippedTables({QStringLiteral("KVNT"), QStringLiteral("KVNT0000"), QStringLiteral("OBJPROF")}).ok());
    gcStartDrive = QString(platform::fs::currentDrive()) + QStringLiteral(":\\");
    gcStartDir = QStringLiteral("\\") + platform::fs::currentDirectory().mid(3);
    registerSubsystems();
    RegisterShellCommands();
    ASSERT_TRUE(registeredStartupSteps().chkProjektDb && registeredStartupSteps().chkProjektDb());
    {
        MyServer projects(QStringLiteral("PROJEKTE"));
        ASSERT_TRUE(projects.Used());
        ASSERT_TRUE(projects.Append());
        ASSERT_TRUE(projects.FieldPut(QStringLiteral("P_NR"), platform::xbase::Value(1)));
        ASSERT_TRUE(projects.FieldPut(QStringLiteral("P_NAME"), platform::xbase::Value(QStringLiteral("Nord"))));
        ASSERT_TRUE(projects.SaveRecord());
    }
    platform::gui::ModalScript script;
    // A table dropped on the shell opens in a window of its own.
    struct DropTarget : MYSHELLWINDOW {
        using MYSHELLWINDOW::dropEvent;
    } shell;
    ShellMenuOptions options;
    options.festsetzungen = true;
    shell.SetMenuOptions(options);
    shell.show();
    QStringList closed;
    const auto closeEachFromInside = [&](const char* how) {
        SCOPED_TRACE(how);
        QApplication::processEvents();
        const QList<QMdiSubWindow*> frames = shell.MdiArea()->subWindowList();
        QStringList asked;
        for (const platform::gui::ModalRequest& r : script.requests()) asked << r.caption + u':' + r.text;
        script.clearRequests();
        EXPECT_FALSE(frames.isEmpty()) << "nothing opened inside the shell; asked: " << asked.join(u'|').toStdString();
        for (QMdiSubWindow* sub : frames) {
            QPointer<QMdiSubWindow> frame(sub);
            QPointer<QWidget> inner(sub->widget());
            ASSERT_TRUE(inner);
            closed << QString::fromLatin1(inner->metaObject()->className());
            SCOPED_TRACE(closed.last().toStdString());
            EXPECT_TRUE(inner->close());
            EXPECT_TRUE(testing_env::waitFor([&] { return !frame && !inner; })) << "an empty frame stays on the shell";
        }
        QApplication::processEvents();
        EXPECT_TRUE(shell.MdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(shell.WindowListEntries().isEmpty()) << "\"&Fenster\" lists a closed window";
    };
    // The windows the menu opens inside the shell.
    for (const char* command :
         {"DATEIPROJEKTEXPLORER", "EXTRASFLBIL", "OBJEKTPROFILE", "EXTRASFESTSETZUNGEN", "EXTRASOBJEKTVERWALTUNG"}) {
        shell.MENUCOMMAND(QString::fromLatin1(command));
        closeEachFromInside(command);
    }
    // A project's window.
    shell.DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
    closeEachFromInside("project window");
    // A table dropped on the shell.
    {
        const platform::Result<QString> table =
            platform::fs::nativePath(data.windowsDataDir() + QStringLiteral("KVNT.DBF"));
        ASSERT_TRUE(table);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(*table)});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        shell.dropEvent(&drop);
        closeEachFromInside("table window");
    }
    EXPECT_EQ(closed.size(), 7) << closed.join(u' ').toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &shell) w->close();
    gcStartDrive.clear();
    gcStartDir.clear();
}
