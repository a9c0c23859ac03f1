/*
 * Checks the shell's menu bar, toolbar and window commands against tables written out in the
 * tests. The fixture enters command rows first, and nearly every test then builds its own
 * MYSHELLWINDOW and reads back what the menu made of those rows. The rows are registered through
 * static functions and so must be in place before a shell is constructed. The tests also rebuild
 * the menu with recent projects, run commands by name, look at the table window's separate menu
 * and save screenshots.
 */
#include "app/core/shell/shell_menu.h"
#include "app/core/common/desktop_open.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/shell/shell_window.h"
#include "app/core/testing/shell_menu_cases.h"
#include "platform/gui/modal_seam.h"
#include "platform/gui/screenshots.h"
#include "platform/testing/layout_check.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using namespace marovelion;

namespace {

// The items the subsystems enter, as small doubles through the same registry: the shell's menu
// places them by their rows. The composition test (app/subsystems_test.cpp) sees the real ones.
void enterSubsystemItems() {
    // The second number of a row decides its place within its popup, whatever the sequence here:
    // 22848 has order 5 and 7723 has order 10, so 22848 comes first in its popup once the option
    // shows it.
    MYSHELLWINDOW::DefineCommands({
        {"DATEIPROJEKTNEU", {kIdDatei, 20, 7717, "Projekt &neu\tSTRG+N", "Neues Projekt anlegen"}},
        {"WDLGPROJEKTLOESCHEN", {kIdDatei, 30, 7718, "Projekt &löschen\tSTRG+L", "Löschen eines Projektes"}},
        {"EXTRASFESTSETZUNGEN", {kIdObjektverwaltung, 5, 22848, "Festsetzungen überarbeiten", {}, false, true}},
        {"EXTRASOBJEKTVERWALTUNG", {kIdObjektverwaltung, 10, 7723, "&Aktuelles Profil bearbeiten\tSTRG+O"}},
        {"OBJEKTPROFILE", {kIdObjektverwaltung, 20, 7725, "&Objektprofile verwalten", {}, true}},
        {"OBJVERWSECURITY", {kIdObjektverwaltung, 30, 7727, "&Sicherheit", {}, true}},
        {"EXTRASVOREINSTELLUNGEN", {kIdExtras, 10, 7733, "&Voreinstellungen\tSTRG+X", "Systemverzeichnisse festlegen"}},
        {"EXTRASFLBIL", {kIdExtras, 20, 7735, "&Flächenbilanzen verwalten", {}, true}},
    });
}

class ShellMenu : public ::testing::Test {
protected:
    // Runs before each test body, so the shell a test constructs finds the rows already entered.
    // The same names are entered again for every test that runs in one process.
    void SetUp() override {
        enterSubsystemItems();
        RegisterShellCommands();
    }
};

}  // namespace

TEST_F(ShellMenu, TreeOfTheEmptyShellMenu) {
    MYSHELLWINDOW shell;
    EXPECT_EQ(marovelion::testing::menuTree(shell), marovelion::testing::expectedMenuTree(false));
    EXPECT_EQ(shell.Popup(kIdAnwendungen)->title(), QStringLiteral("&Anwendungen"));
    // The popup is there with its caption but greyed out; its enabled state sits on the
    // menuAction, not on the QMenu's own entries.
    EXPECT_FALSE(shell.Popup(kIdAnwendungen)->menuAction()->isEnabled());
}

TEST_F(ShellMenu, IdsCommandsAndStatusTexts) {
    MYSHELLWINDOW shell;
    marovelion::testing::expectMenuItems(shell, false);
    // The popups carry ids of their own.
    for (const ShellPopup& p : EmptyShellMenuPopups()) EXPECT_EQ(shell.Popup(p.id)->title(), p.caption) << p.id;
}

// The shortcuts are compared in both directions: each bound one must stand in the table, and the
// count must match the table's size. With distinct item ids, seven listed bindings leave no row of
// the table unbound.
TEST_F(ShellMenu, AcceleratorsAreBoundToTheirItems) {
    MYSHELLWINDOW shell;
    const std::pair<QKeySequence, int> table[] = {
        {QKeySequence(QStringLiteral("Ctrl+P")), 7716}, {QKeySequence(QStringLiteral("Ctrl+N")), 7717},
        {QKeySequence(QStringLiteral("Ctrl+L")), 7718}, {QKeySequence(QStringLiteral("Ctrl+F4")), 7719},
        {QKeySequence(QStringLiteral("Alt+F4")), 7721}, {QKeySequence(QStringLiteral("Ctrl+O")), 7723},
        {QKeySequence(QStringLiteral("Ctrl+X")), 7733},
    };
    // A row added to the accelerators without one here stops the test at once, before the loop
    // reports single items.
    ASSERT_EQ(EmptyShellMenuAccelerators().size(), std::size(table));
    int bound = 0;
    for (const platform::gui::MenuEntry& e : shell.Menu().Items()) {
        const QKeySequence keys = shell.Menu().Action(e.id)->shortcut();
        if (keys.isEmpty()) continue;
        ++bound;
        bool listed = false;
        // Keys and id must match in the same row: Ctrl+X found on 7717 stays unlisted, because the
        // row of Ctrl+X names 7733.
        for (const auto& [k, id] : table) listed |= (k == keys && id == e.id);
        EXPECT_TRUE(listed) << e.id << " " << keys.toString().toStdString();
    }
    EXPECT_EQ(bound, 7);
}

TEST_F(ShellMenu, ToolbarButtonsImagesAndTooltips) {
    MYSHELLWINDOW shell;
    QStringList seen;
    // Each button is written as its object name, which holds the item id, and its tooltip.
    // Separators are kept one by one, so two in a row appear twice in the expected list.
    for (QAction* a : shell.ToolBar()->actions())
        seen << (a->isSeparator() ? QStringLiteral("sep") : a->objectName() + u' ' + a->toolTip());
    const QStringList expected{
        "7721 Korvalin Marovelion beenden",
        "sep",
        "7717 Neues Projekt",
        "7716 Projektexplorer",
        "7718 Projekt löschen",
        "sep",
        "7733 Korvalin Marovelion Voreinstellungen",
        "7723 Objekte verwalten",
        "sep",
        "7735 Flächenbilanzen verwalten",
        "sep",
        "7737 Datenreorganisation",
        "sep",
        "7719 Projekt schließen",
        "sep",
        "7760 Info über Korvalin Marovelion",
        "sep",
        "sep",
        "7758 Zu AutoCAD Map umschalten",
        "sep",
        "sep",
        "7753 Email an das Korvalin-Supportteam",
        "7751 Korvalin-Homepage",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(shell.ToolBar()->iconSize(), QSize(16, 16));
    // Pairs of menu item and image number, counted from 1 as in the strip.
    const std::pair<int, int> images[] = {{7721, 5},   {7717, 102}, {7716, 4},  {7718, 123}, {7733, 106},
                                          {7723, 15},  {7735, 1},   {7737, 37}, {7719, 6},   {7760, 110},
                                          {7758, 126}, {7753, 125}, {7751, 72}};
    const BMPTOOLBAR_EMPTYSHELLMENU strip;
    EXPECT_EQ(strip.size(), QSize(16 * 135, 16));
    for (const auto& [item, image] : images) {
        // Both sides are brought to one format because QImage's comparison also fails when only
        // the formats differ.
        const QImage shown =
            shell.ToolButton(item)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, strip.image(image).toImage().convertToFormat(QImage::Format_ARGB32)) << item;
    }
}

TEST_F(ShellMenu, ToolButtonFollowsItsMenuItem) {
    MYSHELLWINDOW shell;
    // The state is changed at the menu item only and read at the button, in both directions, so
    // the button has to take it over from the item.
    shell.Menu().DisableItem(7758);
    EXPECT_FALSE(shell.ToolButton(7758)->isEnabled());
    shell.Menu().EnableItem(7758);
    EXPECT_TRUE(shell.ToolButton(7758)->isEnabled());
}

TEST_F(ShellMenu, RecentProjectItemsAndFestsetzungen) {
    struct Case {
        QStringList recent;
        bool festsetzungen;
        QStringList datei;  // captions of "&Datei", "-" for separators
        int firstObjekt;    // first item id of "&Objektverwaltung"
    };
    // The entries in front of the recent projects, which are the same in all cases; the recent
    // items and "&Beenden" follow them.
    const QString base[] = {"&Projektexplorer\tSTRG+P", "Projekt &neu\tSTRG+N", "Projekt &löschen\tSTRG+L",
                            "Projekt &schließen\tSTRG+F4", "-"};
    // Empty texts leave gaps that are not closed up: with "B" at position 2 and "E" at position 5
    // the items are "&2 B" and "&5 E". The separator after the recent items comes only when there
    // is at least one of them.
    const Case cases[] = {
        {{}, false, {}, 7723},
        {{"A", "", "", "", ""}, false, {"&1 A", "-"}, 7723},
        {{"Plan Nord", "Weg 1", "Müller", "", ""}, true, {"&1 Plan Nord", "&2 Weg 1", "&3 Müller", "-"}, 22848},
        {{"", "B", "", "", "E"}, false, {"&2 B", "&5 E", "-"}, 7723},
    };
    for (const Case& c : cases) {
        MYSHELLWINDOW shell;
        // Disabled before SetMenuOptions, since that call builds the menu anew and the check below
        // needs a state to carry over.
        shell.Menu().DisableItem(7758);
        ShellMenuOptions options;
        options.recentProjects = c.recent;
        options.festsetzungen = c.festsetzungen;
        shell.SetMenuOptions(options);
        QStringList datei;
        for (QAction* a : shell.Popup(kIdDatei)->actions())
            datei << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QStringList expected(std::begin(base), std::end(base));
        expected << c.datei << QStringLiteral("&Beenden\tALT+F4");
        EXPECT_EQ(datei, expected);
        // The state of existing items survives the rebuild.
        EXPECT_FALSE(shell.Menu().Action(7758)->isEnabled());
        EXPECT_FALSE(shell.Popup(kIdAnwendungen)->menuAction()->isEnabled());
        // Taken after the rebuild, so the entries are those of the new menu.
        const auto& items = shell.Menu().Items();
        EXPECT_EQ(shell.Popup(kIdObjektverwaltung)->actions().first()->text(),
                  c.firstObjekt == 22848 ? QStringLiteral("Festsetzungen überarbeiten")
                                         : QStringLiteral("&Aktuelles Profil bearbeiten\tSTRG+O"));
        for (int i = 0; i < c.recent.size(); ++i) {
            if (c.recent[i].isEmpty()) continue;
            // Item ids of the recent projects start at 2, while command names count from 1: index
            // 4 has id 6 and the name OPENPROJECT5, and OPENPROJECT(5) reads index 4 again.
            const int id = i + 2;
            bool found = false;
            for (const auto& e : items) found |= e.id == id && e.name == QStringLiteral("OPENPROJECT%1").arg(i + 1);
            EXPECT_TRUE(found) << id;
            // The words around the name are the defaults of ShellMenuOptions, so "E" gives
            // "Projekt E öffnen".
            EXPECT_EQ(shell.Menu().StatusText(id),
                      QStringLiteral("Projekt ") + c.recent[i] + QStringLiteral(" öffnen"));
        }
    }
}

TEST_F(ShellMenu, WindowClassOpensWithTheShellAsOwner) {
    MYSHELLWINDOW shell;
    QWidget* created = nullptr;
    MYSHELLWINDOW::RegisterWindowClass(QStringLiteral("WDTATESTFENSTER"), [&created](MYSHELLWINDOW& owner) -> QWidget* {
        // Qt::Window makes it a window of its own although it has a parent; as the shell's child
        // it is deleted together with the shell.
        created = new QWidget(&owner, Qt::Window);
        return created;
    });
    // The class was registered in capitals, so this spelling also checks that case does not
    // matter. The factory never calls show(), so the visibility checked below comes from the
    // command's path.
    shell.MENUCOMMAND(QStringLiteral("wdtaTestFenster"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->parentWidget(), &shell);
    EXPECT_TRUE(created->isVisible());
}

TEST_F(ShellMenu, AnwendungenItemsStayReachableByName) {
    QStringList opened;
    // Records the target instead of handing it to the desktop, so the test starts no program.
    SetDesktopOpener([&opened](const QString& target, const QString&) {
        opened << target;
        return 42;
    });
    MYSHELLWINDOW shell;
    EXPECT_TRUE(shell.HasCommand(QStringLiteral("ANWENDUNGEN_SICAD")));
    shell.MENUCOMMAND(QStringLiteral("EXPLORER"));
    // The opener refers to the local list `opened`, so it is taken out before the list goes out of
    // scope.
    SetDesktopOpener({});
    EXPECT_EQ(opened.size(), 1);
}

// Built without a shell window: the menu and its toolbar table come from free functions. Separator
// buttons are recognised by item 0 here.
TEST_F(ShellMenu, StandardShellMenuOfTheTableWindow) {
    auto menu = BuildStandardShellMenu();
    QStringList items;
    for (const auto& e : menu->Items()) items << QString::number(e.id) + u' ' + e.name;
    EXPECT_EQ(items, (QStringList{"15204 ENDWINDOW", "15206 DS_NEU", "15207 DS_DELETE", "15208 DS_COPY", "15210 GOTOP",
                                  "15211 SKIPPREVIOUS", "15212 SKIPNEXT", "15213 GOBOTTOM", "15215 DDEOBJZEIG",
                                  "15217 VIEWTABLE", "15218 VIEWFORM"}));
    QStringList buttons;
    for (const ShellToolButton& b : StandardShellMenuToolbar())
        buttons << (b.item == 0
                        ? QStringLiteral("sep")
                        : QStringLiteral("%1 %2 %3").arg(QString::number(b.image), QString::number(b.item), b.tooltip));
    EXPECT_EQ(buttons,
              (QStringList{"3 15204 Datei beenden", "100 15206 Neuen Datensatz anlegen",
                           "121 15207 Markierten Datensatz löschen", "sep", "31 15208 Copy", "sep",
                           "129 15210 Zum ersten Datensatz springen", "127 15211 Zum vorherigen Datensatz springen",
                           "128 15212 Zum nächsten Datensatz springen", "130 15213 Zum letzten Datensatz springen",
                           "sep", "131 15217 Datei als Tabelle anzeigen", "132 15218 Eingabemaske anzeigen",
                           "126 15215 Elemente in Zeichnung anzeigen"}));
}

TEST_F(ShellMenu, Screenshot) {
    // Screenshots go to a scratch directory of this case, whatever the environment says.
    const QByteArray before = qgetenv("KORVALIN_SCREENSHOT_DIR");
    // qgetenv gives an empty array both for an unset and for an empty variable; this flag lets the
    // end of the test restore the right one of the two.
    const bool hadDir = qEnvironmentVariableIsSet("KORVALIN_SCREENSHOT_DIR");
    const QString dir = testing_env::freshDir(QStringLiteral("screenshots"));
    qputenv("KORVALIN_SCREENSHOT_DIR", QFile::encodeName(dir));
    MYSHELLWINDOW shell;
    shell.resize(800, 500);
    shell.show();
    QApplication::processEvents();
    QMenu* datei = shell.Popup(kIdDatei);
    // popup() returns at once, where exec() would wait for a choice, so the menu is still open for
    // the screenshots. The point is the lower left corner of the menu bar in screen coordinates.
    datei->popup(shell.mapToGlobal(QPoint(0, shell.menuBar()->height())));
    QApplication::processEvents();
    const QString frame = platform::gui::saveScreenshot(&shell, QStringLiteral("shell-menu"));
    const QString popup = platform::gui::saveScreenshot(datei, QStringLiteral("shell-menu-datei"));
    datei->close();
    if (hadDir)
        qputenv("KORVALIN_SCREENSHOT_DIR", before);
    else
        qunsetenv("KORVALIN_SCREENSHOT_DIR");
    // The checks start only after the environment is restored, because a failing ASSERT leaves the
    // test function at once and would skip the restoring.
    EXPECT_LAYOUT_FITS(&shell);
    for (const auto& [file, widget] : {std::pair<QString, QWidget*>{frame, &shell}, {popup, datei}}) {
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dir).absoluteFilePath());
        QImage image;
        ASSERT_TRUE(image.load(file, "PNG")) << file.toStdString();
        // Sizes are compared in device-independent pixels: at a ratio of 2, an image of 1600 x
        // 1000 stands for the shell's 800 x 500.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), widget->size()) << file.toStdString();
    }
}
