#include "prefs/wdlg_extras_zusatz.h"

#include "app/core/common/raster_program.h"

#include "platform/fs/file_ops.h"
#include "platform/gui/modal_seam.h"
#include "prefs/preferences_test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace marovelion {
namespace {

using platform::gui::ModalAnswer;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

TEST_F(Preferences, EachRasterProgramKeepsItsOwnFile) {
    Class_HKCU reg;
    reg.WriteString(key(), QStringLiteral("Zusatz-Rasterprogramm"), QStringLiteral("Autodesk (CAD Overlay)"));
    reg.WriteString(key(), QStringLiteral("Zusatz-CADRaster"), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
    reg.WriteString(key(), QStringLiteral("Zusatz-CADOverlay"), QStringLiteral("C:\\OVERLAY\\OVL.ARX"));
    ModalScript script;
    wdlgExtras d(nullptr);
    auto* list = find<QComboBox>(d, "CBRASTER");
    auto* path = find<QLineEdit>(d, "SLERASTER");
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(path->text(), QStringLiteral("C:\\OVERLAY\\OVL.ARX"));
    path->setText(QStringLiteral("getippt"));
    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_EQ(path->text(), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(path->text(), QStringLiteral("C:\\OVERLAY\\OVL.ARX"));
    path->setText(QStringLiteral("C:\\NEU\\OVL.ARX"));
    d.PBOk();
    EXPECT_EQ(str(QStringLiteral("Zusatz-CADOverlay")), QStringLiteral("C:\\NEU\\OVL.ARX"));
    EXPECT_EQ(str(QStringLiteral("Zusatz-CADRaster")), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
}

TEST_F(Preferences, AnUnknownRasterProgramLeavesNoChoiceAndNoPath) {
    Class_HKCU reg;
    reg.WriteString(key(), QStringLiteral("Zusatz-Rasterprogramm"), QStringLiteral("tessel (cad raster pro)"));
    reg.WriteString(key(), QStringLiteral("Zusatz-CADRaster"), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
    ModalScript script;
    wdlgExtras d(nullptr);
    EXPECT_EQ(find<QComboBox>(d, "CBRASTER")->currentIndex(), -1);
    EXPECT_TRUE(find<QLineEdit>(d, "SLERASTER")->text().isEmpty());
    d.PBOk();
    EXPECT_EQ(str(QStringLiteral("Zusatz-Rasterprogramm")), QString());
    EXPECT_TRUE(present(QStringLiteral("Zusatz-Rasterprogramm")));
    EXPECT_EQ(str(QStringLiteral("Zusatz-CADRaster")), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
}

// The page chooses the raster program as a drawing's start loads it: a stored text that holds
// "Autodesk" is CAD Overlay, else one that holds "Tessel" CAD Raster PRO (as older versions
// stored them). So the page shows the module the program loads, and OK keeps loading it.
TEST_F(Preferences, ThePageChoosesTheRasterProgramTheDrawingsStartLoads) {
    const struct {
        const char* stored;
        int shown;  // the entry chosen, -1 none
        const char* path;
        RasterProgram loaded;
    } cases[] = {
        {"Tessel", 0, "C:\\RASTER\\CRASTER.ARX", RasterProgram::CadRaster},
        {"Tessel (CAD Raster PRO)", 0, "C:\\RASTER\\CRASTER.ARX", RasterProgram::CadRaster},
        {"Autodesk CAD Overlay 2000", 1, "C:\\OVERLAY\\OVL.ARX", RasterProgram::CadOverlay},
        {"Tessel oder Autodesk", 1, "C:\\OVERLAY\\OVL.ARX", RasterProgram::CadOverlay},
        {"tessel (cad raster pro)", -1, "", RasterProgram::None},
        {"", -1, "", RasterProgram::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Class_HKCU reg;
        reg.WriteString(key(), QStringLiteral("Zusatz-Rasterprogramm"), QString::fromUtf8(c.stored));
        reg.WriteString(key(), QStringLiteral("Zusatz-CADRaster"), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
        reg.WriteString(key(), QStringLiteral("Zusatz-CADOverlay"), QStringLiteral("C:\\OVERLAY\\OVL.ARX"));
        EXPECT_EQ(rasterProgramOf(QString::fromUtf8(c.stored)), c.loaded);
        ModalScript script;
        wdlgExtras d(nullptr);
        EXPECT_EQ(find<QComboBox>(d, "CBRASTER")->currentIndex(), c.shown);
        EXPECT_EQ(find<QLineEdit>(d, "SLERASTER")->text(), QString::fromUtf8(c.path));
        d.PBOk();
        EXPECT_EQ(rasterProgramOf(str(QStringLiteral("Zusatz-Rasterprogramm"))), c.loaded);
    }
}

TEST_F(Preferences, TheProgramChoicesOfferTheirFiltersAnswerUpperCaseAndRestoreTheWorkingDirectory) {
    const QString elsewhere = platform::fs::windowsPath(testing_env::freshDir(QStringLiteral("anderswo")));
    ModalScript script;
    script.push(ModalAnswer::file(QStringLiteral("c:\\raster\\craster.arx")));
    script.push(ModalAnswer::file(QStringLiteral("c:\\sicad\\konv.exe")));
    wdlgExtras d(nullptr);
    ASSERT_TRUE(platform::fs::setCurrentDirectory(elsewhere).ok());
    find<QPushButton>(d, "PBRASTER")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLERASTER")->text(), QStringLiteral("C:\\RASTER\\CRASTER.ARX"));
    EXPECT_EQ(platform::fs::currentDirectory().toUpper(), dbk_.toUpper());
    ASSERT_TRUE(platform::fs::setCurrentDirectory(elsewhere).ok());
    find<QPushButton>(d, "PBSICAD")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLESICAD")->text(), QStringLiteral("C:\\SICAD\\KONV.EXE"));
    EXPECT_EQ(platform::fs::currentDirectory().toUpper(), dbk_.toUpper());
    const auto asked = script.requests(ModalKind::OpenFile);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("CAD Raster suchen..."));
    EXPECT_EQ(asked[0].text + asked[0].initialPath, QStringLiteral("*.ARX"));
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0].name, QStringLiteral("ARX-Datei"));
    EXPECT_EQ(asked[1].caption, QStringLiteral("SICAD-Konvertierungsprogramm suchen..."));
    QStringList patterns;
    for (const auto& f : asked[1].filters) patterns << f.pattern;
    EXPECT_EQ(patterns, (QStringList{"*.EXE", "*.BAT", "*.COM", "*.*"}));
    // Cancelled: the field keeps its text.
    find<QPushButton>(d, "PBSICAD")->click();
    EXPECT_EQ(find<QLineEdit>(d, "SLESICAD")->text(), QStringLiteral("C:\\SICAD\\KONV.EXE"));
}

}  // namespace
}  // namespace marovelion
