#include "lib/menu_helpers.h"

#include <gtest/gtest.h>

using platform::gui::Menu;

namespace {
void fill(Menu& m) {
    m.AddPopup("", "&Datei");
    m.AddItem("&Datei", 10, "NEU", "&Neu");
    m.AddItem("&Datei", 11, "OEFFNEN", "&Öffnen");
    m.AddItem("&Datei", 12, "NEU", "N&eu (zweites)");
    m.AddItem("&Datei", 13, "ENDE", "&Beenden");
}
}  // namespace

TEST(MenuHelpers, MenuGetIDFindsTheFirstItemOfAName) {
    Menu m;
    fill(m);
    EXPECT_EQ(MenuGetID(m, "neu"), 10);
    EXPECT_EQ(MenuGetID(m, "ENDE"), 13);
    EXPECT_EQ(MenuGetID(m, "GIBTESNICHT"), 0);
}

TEST(MenuHelpers, MenuAktivierenHandlesTheSecondListLast) {
    Menu m;
    fill(m);
    Menu_aktivieren(m, {"NEU", "OEFFNEN", "FEHLT"}, {"NEU"}, true);
    EXPECT_TRUE(MenuIsEnabled(m, "NEU"));
    EXPECT_FALSE(MenuIsEnabled(m, "OEFFNEN"));
    Menu_aktivieren(m, {"OEFFNEN"}, {"ENDE"}, false);
    EXPECT_TRUE(MenuIsEnabled(m, "OEFFNEN"));
    EXPECT_FALSE(MenuIsEnabled(m, "ENDE"));
}

TEST(MenuHelpers, MenuEnableAllWithListsAndExceptions) {
    Menu m;
    fill(m);
    MenuEnableAll(m, false, std::nullopt, QStringList{"ende"});
    EXPECT_FALSE(MenuIsEnabled(m, "NEU"));
    EXPECT_EQ(m.GetState(12), int(platform::gui::MF_GRAYED));
    EXPECT_TRUE(MenuIsEnabled(m, "ENDE"));
    MenuEnableAll(m, true, QStringList{});  // an empty list changes nothing
    EXPECT_FALSE(MenuIsEnabled(m, "OEFFNEN"));
    MenuEnableAll(m);
    for (int id : {10, 11, 12, 13}) EXPECT_EQ(m.GetState(id), 0) << id;
}

TEST(MenuHelpers, CheckedAndEnabledAnswerOnlyForExactStates) {
    Menu m;
    fill(m);
    m.CheckItem(11);
    EXPECT_TRUE(MenuIsChecked(m, "OEFFNEN"));
    EXPECT_FALSE(MenuIsEnabled(m, "OEFFNEN"));
    m.DisableItem(11);
    EXPECT_FALSE(MenuIsChecked(m, "OEFFNEN"));
    EXPECT_FALSE(MenuIsEnabled(m, "OEFFNEN"));
    EXPECT_FALSE(MenuIsChecked(m, "FEHLT"));
    EXPECT_FALSE(MenuIsEnabled(m, "FEHLT"));
}
