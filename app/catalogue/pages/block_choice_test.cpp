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
        script.pushDialog(
            [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBABBRUCH"), Qt::LeftButton); });
        EXPECT_EQ(DWGSEARCH(nullptr, {a}), "");
    }
}

// Every block button of the family chooses through one check: a name its field cannot hold is
// refused with a box naming the width, and the page gets the empty text (it changes nothing).
TEST(BlockFile, EveryBlockFieldRefusesAChosenNameLongerThanItsWidth) {
    ASSERT_TRUE(registerDwgThumbnailControl().ok());
    const QString fits = QString(32, QLatin1Char('B'));
    const QString tooLong = QString(33, QLatin1Char('A'));
    const QString a = directory("a", {fits + ".DWG"});
    const QString b = directory("b", {tooLong + ".DWG"});
    const char* const fields[] = {"SYMB",     "SYMB2",      "ST_BLK",    "ST_BAUMBLK", "RS_BLK",
                                  "RS_BLK_F", "RS_EBLK_SW", "RS_EBLK_F", "LEGBLOCK"};
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        {
            platform::gui::ModalScript script;
            script.pushDialog(
                [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
            EXPECT_EQ(chooseBlockFor(nullptr, {b}, QString::fromLatin1(field), "Seite"), "");
            const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Seite");
            EXPECT_EQ(boxes[0].text,
                      "Der Blockname \"" + tooLong + "\" ist länger als 32 Zeichen und kann nicht übernommen werden.");
        }
        platform::gui::ModalScript script;
        script.pushDialog([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("PBOK"), Qt::LeftButton); });
        EXPECT_EQ(chooseBlockFor(nullptr, {a}, QString::fromLatin1(field), "Seite"), fits);
        EXPECT_TRUE(script.requests(platform::gui::ModalKind::MessageBox).empty());
    }
}

}  // namespace
}  // namespace marovelion
