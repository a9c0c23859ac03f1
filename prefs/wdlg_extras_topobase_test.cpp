#include "prefs/wdlg_extras_topobase.h"

#include "platform/gui/modal_seam.h"
#include "prefs/preferences_test_support.h"
#include "prefs/wdlg_extras_acad.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace marovelion {
namespace {

using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

TEST_F(Preferences, TheTopobaseTemplateChoiceStartsInTheSystemDirectory) {
    ModalScript script;
    script.push(ModalAnswer::file(QStringLiteral("C:\\TB\\KVTOPOBASE.DWG")));
    wdlgExtras d(nullptr);
    find<QPushButton>(d, "PBPROTOTYP")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLETBPROTOTYP")->text(), QStringLiteral("C:\\TB\\KVTOPOBASE.DWG"));
    const auto asked = script.requests(ModalKind::OpenFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Zeichnungsvorlagendatei suchen..."));
    EXPECT_EQ(asked[0].initialPath, SystemDirectoryOfWorkDir() + QStringLiteral("KVTOPOBASE.DWG"));
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0].name, QStringLiteral("Zeichnungsdatei"));
    find<QPushButton>(d, "PBPROTOTYP")->click();  // cancelled
    EXPECT_EQ(find<QLineEdit>(d, "SLETBPROTOTYP")->text(), QStringLiteral("C:\\TB\\KVTOPOBASE.DWG"));
}

}  // namespace
}  // namespace marovelion
