// The shell's menu as a person sees it with every subsystem entered, for the shell's own cases
// (which enter small doubles of the subsystems' items) and for the composition's (which enter
// the real ones): the tree of captions and the items with their ids, commands and status texts.
// For tests only (GoogleTest).
#pragma once

#include "app/core/shell/shell_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <vector>

namespace marovelion::testing {

// One line per entry, "-" for a separator, ">" for a popup, "~" for a disabled entry, indented
// by depth.
inline void describeMenu(const QMenu* menu, int depth, QStringList& out) {
    // Walks depth first: a popup's own line comes out before its entries, which are indented two
    // blanks more. An entry at depth 2 thus starts with four blanks.
    for (QAction* a : menu->actions()) {
        QString line = QString(depth * 2, u' ');
        // Handled first because a separator is written as a bare dash, without markers or text.
        if (a->isSeparator()) {
            out << line + QStringLiteral("-");
            continue;
        }
        // The popup marker precedes the disabled marker, so a disabled popup at depth 1 reads "  >
        // ~&Anwendungen".
        line += (a->menu() ? QStringLiteral("> ") : QString()) + (a->isEnabled() ? QString() : QStringLiteral("~")) +
                a->text();
        out << line;
        // Entered even when the popup itself is disabled, so its entries are compared as well.
        if (a->menu()) describeMenu(a->menu(), depth + 1, out);
    }
}

// The menu bar's own entries are written here rather than by describeMenu(), so a disabled one
// would carry no "~". Each of them must own a menu, because describeMenu() dereferences the
// pointer it gets.
inline QStringList menuTree(MYSHELLWINDOW& shell) {
    QStringList out;
    for (QAction* a : shell.menuBar()->actions()) {
        out << QStringLiteral("> ") + a->text();
        describeMenu(a->menu(), 1, out);
    }
    return out;
}

// With `festsetzungen`, item 22848 heads "&Objektverwaltung" (ShellMenuOptions).
inline QStringList expectedMenuTree(bool festsetzungen) {
    // The text after a tab is the shortcut shown in the menu and belongs to the action's text, as
    // do the "&" marks; changing either in the shell means changing it here. Blanks at the start
    // of a line stand for the depth.
    QStringList tree{
        "> &Datei",
        "  &Projektexplorer\tSTRG+P",
        "  Projekt &neu\tSTRG+N",
        "  Projekt &löschen\tSTRG+L",
        "  Projekt &schließen\tSTRG+F4",
        "  -",
        "  &Beenden\tALT+F4",
        "> &Objektverwaltung",
        "  &Aktuelles Profil bearbeiten\tSTRG+O",
        "  -",
        "  &Objektprofile verwalten",
        "  -",
        "  &Sicherheit",
        "> &Gesetzestexte",
        "  &BauGB",
        "  Bau&NVO",
        "  BNat&SchG",
        "> &Extras",
        "  &Voreinstellungen\tSTRG+X",
        "  -",
        "  &Flächenbilanzen verwalten",
        "  -",
        "  &Datenreorganisation",
        "  -",
        "  &Lizenzbestimmungen",
        "  -",
        "  &Punktimport",
        "  -",
        "  > ~&Anwendungen",
        "    &SICAD-Konvertierung",
        "    &Windows-Explorer",
        "  -",
        "> &Internet",
        "  Online - Update",
        "  -",
        "  Korvalin &Homepage",
        "  -",
        "  Email an den Korvalin-Support",
        "> &Fenster",
        "  &Überlappend",
        "  &Nebeneinander",
        "  -",
        "  &AutoCAD anzeigen",
        "> &Hilfe",
        "  &Hilfethemen\tF1",
        "  -",
        "  Über &Korvalin Marovelion",
        "  > &Technische Informationen",
        "    Objektdatenbankstruktur drucken",
        "    Speicher&informationen",
    };
    // Placed directly after the heading, which makes it the popup's first entry. The heading is
    // looked up by its full text: if that line of the list is reworded without this one, indexOf()
    // gives -1 and the entry lands at the top of the tree.
    if (festsetzungen)
        tree.insert(tree.indexOf(QStringLiteral("> &Objektverwaltung")) + 1,
                    QStringLiteral("  Festsetzungen überarbeiten"));
    return tree;
}

// One expected item. The pointers refer to string literals, so copies of a case stay valid after
// the list is gone.
struct MenuItemCase {
    int id;
    const char* command;
    const char* status;
};

// The items in menu order.
inline std::vector<MenuItemCase> expectedMenuItems(bool festsetzungen) {
    // Order counts, since expectMenuItems() compares by position. It follows the menu and not the
    // ids: 7764 stands before 7760. Separators and popups have no row, and an empty status means
    // that the item must have none.
    std::vector<MenuItemCase> rows{
        {7716, "DATEIPROJEKTEXPLORER", "Projektmanager starten"},
        {7717, "DATEIPROJEKTNEU", "Neues Projekt anlegen"},
        {7718, "WDLGPROJEKTLOESCHEN", "Löschen eines Projektes"},
        {7719, "CLOSEPROJEKT", ""},
        {7721, "AUSIS", "Korvalin Marovelion beenden"},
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
    // The five items of "&Datei" (7716 to 7721) come first, so offset 5 puts this row just before
    // 7723, the first of "&Objektverwaltung". A new item under "&Datei" needs a larger offset.
    if (festsetzungen) rows.insert(rows.begin() + 5, {22848, "EXTRASFESTSETZUNGEN", ""});
    return rows;
}

// Checks the shell's items against expectedMenuItems(), each with its status text on its action.
inline void expectMenuItems(MYSHELLWINDOW& shell, bool festsetzungen) {
    const std::vector<MenuItemCase> rows = expectedMenuItems(festsetzungen);
    const auto& items = shell.Menu().Items();
    // Equal sizes are required before the loop, which indexes both lists with one counter. A
    // failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_EQ(items.size(), rows.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // Names the expected id in each failure message of this round.
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(items[i].id, rows[i].id);
        // The command names are plain ASCII, so Latin-1 reads them correctly; the status texts
        // contain umlauts and need UTF-8.
        EXPECT_EQ(items[i].name, QString::fromLatin1(rows[i].command));
        EXPECT_EQ(shell.Menu().StatusText(rows[i].id), QString::fromUtf8(rows[i].status));
        // The text is checked twice, in the menu's own table and on the action. The action is
        // looked up by the expected id and must exist, as its pointer is used unchecked.
        EXPECT_EQ(shell.Menu().Action(rows[i].id)->statusTip(), QString::fromUtf8(rows[i].status));
    }
}

}  // namespace marovelion::testing
