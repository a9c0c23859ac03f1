#include "app/catalogue/pages/block_choice.h"

#include "app/core/testing/data_dir_fixture.h"
#include "lib/dwg_thumbnail_control.h"
#include "lib/my_list_view.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/test_env.h"
#include "tools/acadsim/sim_drawing_file.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace marovelion {
namespace {

QString directory(const QString& name, const QStringList& files) {
    const QString native = testing_env::freshDir(name);
    for (const QString& f : files) EXPECT_TRUE(testing_env::writeFile(native + "/" + f, acadsim::drawingFileBytes(f)));
    return platform::fs::windowsPath(native);
}

TEST(BlockFile, TheFirstDirectoryHoldingTheDrawingIsTakenAsGiven) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    const QString a = directory("a", {"PLAN1.DWG"});
    const QString b = directory("b", {"PLAN1.DWG", "ZAUN.DWG", "Baum.dwg"});
    ASSERT_EQ(a.left(2), "Z:");
    const QString bWithoutDrive = b.mid(2);  // "\...\b": completed against the current drive
    struct Case {
        QStringList dirs;
        const char* file;
        QString found;
    };
    const Case cases[] = {
        {{a, b}, "PLAN1.DWG", a},
        {{b, a}, "PLAN1.DWG", b},
        {{"Z:\\NIRGENDS", bWithoutDrive}, "ZAUN.DWG", bWithoutDrive},
        {{a, b + "\\"}, "ZAUN", b + "\\"},
        {{a, b}, "ZAUN.dwg", ""},  // ".dwg" is not ".DWG": the name gets ".DWG" once more
        {{a, b}, "BAUM", b},       // the file system finds the name in any letter case
        {{}, "PLAN1.DWG", ""},
        {{a}, "ZAUN.DWG", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GETFILEPATH(c.dirs, QString::fromLatin1(c.file), "DWG"), c.found)
            << c.file << " in " << c.dirs.join(";").toStdString();
    }
    EXPECT_EQ(blockFilePath({a, b}, "ZAUN  "), b + "\\ZAUN.DWG");
    EXPECT_EQ(blockFilePath({a, b + "\\"}, "ZAUN"), b + "\\ZAUN.DWG");
    EXPECT_EQ(blockFilePath({a, b}, "PLAN1"), a + "\\PLAN1.DWG");
    EXPECT_EQ(blockFilePath({a, b}, "FEHLT"), "");
    EXPECT_EQ(blockFilePath({a, b}, ""), "");
}

TEST(BlockFile, TheChoiceAnswersTheBlockInCapitalsOrNothingWhenCancelled) {
    ASSERT_TRUE(registerDwgThumbnailControl().ok());
    const QString a = directory("a", {"plan1.dwg", "Zaun.dwg"});
    {
        platform::gui::ModalScript script;
        script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
        EXPECT_EQ(DWGSEARCH(nullptr, {a}), "PLAN1");
    }
    {
        platform::gui::ModalScript script;
        script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBABBRUCH"), Qt::LeftButton); });
        EXPECT_EQ(DWGSEARCH(nullptr, {a}), "");
    }
}

}  // namespace
}  // namespace marovelion
