/*
 * Checks small helpers on menus, folder choice, list views and file dialogs through what a caller
 * can observe. Tests that ask the user something queue the answers in a ModalScript first, and the
 * calls then use them up in order. Each test builds its own objects, so none relies on another.
 */
#include "app/core/common/control_extensions.h"
#include "app/core/common/menu_path_functions.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <tuple>

using namespace marovelion;

using namespace platform::gui;

TEST(MenuPathFunctions, MenuGetIdFindsTheFirstItemOfTheName) {
    Menu m;
    m.AddPopup("", "&Ansicht");
    m.AddItem("&Ansicht", 7758, "AUTOCADANZEIGEN", "&AutoCAD anzeigen");
    m.AddItem("&Ansicht", 7759, "AutoCADAnzeigen", "noch einmal");
    // The two item names differ only in case, so 7758 shows that the lookup ignores case and stops
    // at the first match.
    EXPECT_EQ(MENUGETID(m, "AutoCADAnzeigen"), 7758);
    EXPECT_EQ(MENUGETID(m, "NIEMAND"), 0);
}

TEST(MenuPathFunctions, GetPfadAnswersTheChosenFolderOrNothing) {
    ModalScript script;
    script.push(ModalAnswer::folder("C:\\PROJEKTE\\NORD"));
    EXPECT_EQ(GETPFAD("Bitte Verzeichnis wählen"), "C:\\PROJEKTE\\NORD");
    // The one queued answer is used up, so this call gets an empty path, yet it still counts as
    // the second request below.
    EXPECT_EQ(GETPFAD("Bitte Verzeichnis wählen"), "");
    ASSERT_EQ(script.requests(ModalKind::Folder).size(), 2u);
    EXPECT_EQ(script.requests(ModalKind::Folder)[0].caption, "Bitte Verzeichnis wählen");
    EXPECT_FALSE(script.requests(ModalKind::Folder)[0].hadOwner);
}

TEST(ControlExtensions, AddExStyleOnlySetsBits) {
    ListView lv(nullptr);
    QAbstractItemDelegate* plain = lv.itemDelegate();
    // The look of the bits: movable headers, whole rows selected, grid lines drawn.
    const auto look = [&] {
        return std::tuple(lv.header()->sectionsMovable(), lv.selectionBehavior() == QAbstractItemView::SelectRows,
                          lv.itemDelegate() != plain);
    };
    ADDEXSTYLE(lv, 0);
    EXPECT_EQ(lv.ExtendedStyle(), 0);
    EXPECT_EQ(look(), std::tuple(false, false, false));
    // A bit set before stays, with its look.
    lv.SetExtendedStyle(LVS_EX_GRIDLINES);
    ADDEXSTYLE(lv, LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    // The repeat shows that bits are or-ed in: 1 + 16 + 32 stays 49, where adding 48 again would
    // give 97.
    ADDEXSTYLE(lv, LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(lv.ExtendedStyle(), 49);
    EXPECT_EQ(look(), std::tuple(true, true, true));
    ADDEXSTYLE(lv, 0x4);
    EXPECT_EQ(lv.ExtendedStyle(), 49 | 0x4);
    EXPECT_EQ(look(), std::tuple(true, true, true));
    ADDEXSTYLE(lv, 0);
    EXPECT_EQ(lv.ExtendedStyle(), 49 | 0x4);
    EXPECT_EQ(look(), std::tuple(true, true, true));
}

TEST(ControlExtensions, IndexIsTheFilterChosen) {
    ModalScript script;
    StandardFileDialog dialog(nullptr, StandardFileDialog::Mode::Save, "Export");
    dialog.SetFilters({{"ZIP-Archiv", "*.zip"}, {"dBASE-Tabelle", "*.dbf"}});
    script.push(ModalAnswer::file("C:\\EXPORT.DBF", 2));
    ASSERT_TRUE(dialog.Show());
    // Filters count from 1, so 2 is the dBASE entry.
    EXPECT_EQ(INDEX(dialog), 2);
    EXPECT_EQ(dialog.FileName(), "C:\\EXPORT.DBF");
    script.push(ModalAnswer::file("C:\\EXPORT.ZIP", 1));
    ASSERT_TRUE(dialog.Show());
    EXPECT_EQ(INDEX(dialog), 1);
}
