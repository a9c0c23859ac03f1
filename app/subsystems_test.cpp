#include "app/subsystems.h"

#include "app/core/application/server_registration.h"
#include "app/core/shell/shell_menu.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "app/core/testing/data_dir_fixture.h"
#include "platform/com/automation_object.h"
#include "platform/com/server_lookup.h"
#include "platform/fs/current_dir.h"
#include "platform/gui/modal_seam.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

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

namespace {

// The menu as a person sees it: one line per entry, "-" for a separator, ">" for a popup,
// "~" for a disabled entry, indented by depth.
void describe(const QMenu* menu, int depth, QStringList& out) {
    for (QAction* a : menu->actions()) {
        QString line = QString(depth * 2, u' ');
        if (a->isSeparator()) {
            out << line + QStringLiteral("-");
            continue;
        }
        line += (a->menu() ? QStringLiteral("> ") : QString()) + (a->isEnabled() ? QString() : QStringLiteral("~")) +
                a->text();
        out << line;
        if (a->menu()) describe(a->menu(), depth + 1, out);
    }
}

}  // namespace

// The rows every subsystem enters make the shell's menu: each item in its place, with its id,
// command and status text, and the members automation clients call by name.
TEST(Subsystems, TheShellMenuHoldsTheItemsOfEverySubsystemInTheirPlaces) {
    registerSubsystems();
    MYSHELLWINDOW shell;
    ShellMenuOptions options;
    options.festsetzungen = true;
    shell.SetMenuOptions(options);
    QStringList tree;
    for (QAction* a : shell.menuBar()->actions()) {
        tree << QStringLiteral("> ") + a->text();
        describe(a->menu(), 1, tree);
    }
    const QStringList expected{
        "> &Datei",
        "  &Projektexplorer\tSTRG+P", "  Projekt &neu\tSTRG+N", "  Projekt &löschen\tSTRG+L",
        "  Projekt &schließen\tSTRG+F4", "  -", "  &Beenden\tALT+F4",
        "> &Objektverwaltung",
        "  Festsetzungen überarbeiten",
        "  &Aktuelles Profil bearbeiten\tSTRG+O", "  -", "  &Objektprofile verwalten", "  -", "  &Sicherheit",
        "> &Gesetzestexte", "  &BauGB", "  Bau&NVO", "  BNat&SchG",
        "> &Extras",
        "  &Voreinstellungen\tSTRG+X", "  -", "  &Flächenbilanzen verwalten", "  -", "  &Datenreorganisation", "  -",
        "  &Lizenzbestimmungen", "  -", "  &Punktimport", "  -", "  > ~&Anwendungen", "    &SICAD-Konvertierung",
        "    &Windows-Explorer", "  -",
        "> &Internet", "  Online - Update", "  -", "  Korvalin &Homepage", "  -", "  Email an den Korvalin-Support",
        "> &Fenster", "  &Überlappend", "  &Nebeneinander", "  -", "  &AutoCAD anzeigen",
        "> &Hilfe", "  &Hilfethemen\tF1", "  -", "  Über &Korvalin Marovelion", "  > &Technische Informationen",
        "    Objektdatenbankstruktur drucken", "    Speicher&informationen",
    };
    EXPECT_EQ(tree, expected);
    struct Row { int id; const char* command; const char* status; };
    const Row rows[] = {
        {7716, "DATEIPROJEKTEXPLORER", "Projektmanager starten"},
        {7717, "DATEIPROJEKTNEU", "Neues Projekt anlegen"},
        {7718, "WDLGPROJEKTLOESCHEN", "Löschen eines Projektes"},
        {7719, "CLOSEPROJEKT", ""},
        {7721, "AUSIS", "Korvalin Marovelion beenden"},
        {22848, "EXTRASFESTSETZUNGEN", ""},
        {7723, "EXTRASOBJEKTVERWALTUNG", ""},
        {7725, "OBJEKTPROFILE", ""},
        {7727, "OBJVERWSECURITY", ""},
        {7729, "GESETZEBAUGB", "Baugesetzbuch anzeigen"},
        {7730, "GESETZEBAUNVO", "Baunutzungsverordnung anzeigen"},
        {7731, "GESETZEBNATSCHG", "Bundesnaturschutzgesetz anzeigen"},
        {7733, "EXTRASVOREINSTELLUNGEN", "Systemverzeichnisse festlegen"},
        {7735, "EXTRASFLBIL", ""},
        {7737, "EXTRASREORGANISATION", ""},
        {7740, "SHOWLIZENZ", ""},
        {7742, "PUNKTIMPORT", ""},
        {7745, "ANWENDUNGEN_SICAD", ""},
        {7746, "EXPLORER", ""},
        {7749, "ONLINEUPDATE", "Prüft die Verfügbarkeit eines Updates im Internet"},
        {7751, "GOWWW", "Direkter Link auf die Homepage von Korvalin"},
        {7753, "MAILTOSUPPORT", "Schicken Sie eine Email an das Korvalin-Supportteam"},
        {7755, "WINDOWCASCADE", "Fenster überlappend anordnen"},
        {7756, "WINDOWTILE", "Fenster nebeneinander anordnen"},
        {7758, "AUTOCADANZEIGEN", ""},
        {7764, "SHOWPROGRAMHELP", "Die Hilfe zu Korvalin Marovelion anzeigen"},
        {7760, "OVRA_INFO", "Über Korvalin Marovelion"},
        {7762, "PRINTKVNTSTRUCTURE", ""},
        {7763, "SHOWMEMORY", "Aktuelle Speicherinformationen"},
    };
    const auto& items = shell.Menu().Items();
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(items[i].id, rows[i].id);
        EXPECT_EQ(items[i].name, QString::fromLatin1(rows[i].command));
        EXPECT_EQ(shell.Menu().StatusText(rows[i].id), QString::fromUtf8(rows[i].status));
    }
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
