#include "prefs/wdlg_extras_topobase.h"

#include "app/core/startup/topobase_prototype.h"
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

// An empty template field shows in grey the drawing the display models then take, by the one
// reading of the value; a stored one shows as stored, and the grey text follows the data
// directory.
TEST_F(Preferences, AnEmptyTopobaseTemplateShowsTheDrawingTheDisplayModelsTake) {
    {
        ModalScript script;
        wdlgExtras d(nullptr);
        auto* prototype = find<QLineEdit>(d, "SLETBPROTOTYP");
        EXPECT_EQ(prototype->text(), QString());
        EXPECT_EQ(prototype->placeholderText(), TopobasePrototypeDrawing());
        EXPECT_TRUE(prototype->placeholderText().endsWith(QStringLiteral("\\SYS\\KVTOPOBASE.DWG")))
            << qPrintable(prototype->placeholderText());
    }
    Class_HKCU().WriteString(key(), QStringLiteral("TB-PROTOTYP"), QStringLiteral("Z:\\TB\\EIGEN.DWG"));
    EXPECT_EQ(TopobasePrototypeDrawing(), QStringLiteral("Z:\\TB\\EIGEN.DWG"));
    ModalScript script;
    wdlgExtras d(nullptr);
    EXPECT_EQ(find<QLineEdit>(d, "SLETBPROTOTYP")->text(), QStringLiteral("Z:\\TB\\EIGEN.DWG"));
}

}  // namespace
}  // namespace marovelion
