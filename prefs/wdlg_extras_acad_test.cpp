/*
 * Drives the AutoCAD page through the complete preferences dialog, clicking its real buttons and
 * reading its fields by object name. Registry values are set up before the step that reads them,
 * and ModalScript answers the file dialog in place of a user. The checks then compare the fields,
 * the recorded dialog requests and the registry.
 */
#include "prefs/wdlg_extras_acad.h"

#include "app/core/common/acad_preferences.h"
#include "lib/registry_functions.h"
#include "platform/gui/modal_seam.h"
#include "prefs/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace marovelion {
namespace {

using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

TEST_F(Preferences, StandardAndTheTemplateChoiceOfTheAutoCadPage) {
    Class_HKCU reg;
    // Stored in lower case, yet the field must read C:\PLANUNG\SYS\Marovelion.DWT: the path is
    // expected in capitals, with DBK replaced by SYS.
    reg.WriteString(kRegistryRoot, QStringLiteral("WorkDir"), QStringLiteral("c:\\planung\\dbk\\"));
    ModalScript script;
    // One answer is queued for two clicks on the template button; the second click finds none left
    // and counts as cancelled.
    script.push(ModalAnswer::file(QStringLiteral("C:\\VORLAGEN\\Plan.dwt")));
    wdlgExtras d(nullptr);
    find<QPushButton>(d, "PBSTANDARD")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROTOTYP")->text(), QStringLiteral("C:\\PLANUNG\\SYS\\Marovelion.DWT"));
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROFIL")->text(), QStringLiteral("Korvalin Marovelion"));
    EXPECT_FALSE(present(QStringLiteral("ACAD-Prototyp")));  // nothing is written before saving
    // Set while the dialog is open, so the second click has to read StandardProfile afresh; the
    // first click, without it, gave the built-in name.
    reg.WriteString(kRegistryRoot, QStringLiteral("StandardProfile"), QStringLiteral("Korvalin_Marovelion_5"));
    find<QPushButton>(d, "PBSTANDARD")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROFIL")->text(), QStringLiteral("Korvalin_Marovelion_5"));
    find<QPushButton>(d, "PB_PROTOTYP")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROTOTYP")->text(), QStringLiteral("C:\\VORLAGEN\\Plan.dwt"));
    const auto asked = script.requests(ModalKind::OpenFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Zeichnungsvorlagendatei suchen..."));
    EXPECT_EQ(asked[0].initialPath, SystemDirectoryOfWorkDir() + QStringLiteral("*.DWT"));
    EXPECT_TRUE(SystemDirectoryOfWorkDir().endsWith(QStringLiteral("\\SYS\\")));
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0].pattern, QStringLiteral("*.DWT"));
    // A cancelled dialog changes nothing.
    find<QPushButton>(d, "PB_PROTOTYP")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLEPROTOTYP")->text(), QStringLiteral("C:\\VORLAGEN\\Plan.dwt"));
}

// An empty profile field shows in grey the profile AutoCAD then starts with, read by the start's
// own reader; the field stays empty, and OK stores it empty.
TEST_F(Preferences, AnEmptyProfileShowsTheProfileTheStartTakes) {
    ModalScript script;
    wdlgExtras d(nullptr);
    auto* profile = find<QLineEdit>(d, "SLEPROFIL");
    EXPECT_EQ(profile->text(), QString());
    EXPECT_EQ(profile->placeholderText(), AcadPreferences{}.profileInEffect());
    // Pins the text itself, as the comparison above would still hold if page and reader changed
    // together.
    EXPECT_EQ(profile->placeholderText(), QStringLiteral("Korvalin Marovelion 5"));
    d.PBOk();
    EXPECT_EQ(str(QStringLiteral("ACAD-Profil")), QString());
}

}  // namespace
}  // namespace marovelion
