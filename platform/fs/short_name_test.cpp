#include "platform/fs/short_name.h"

#include "platform/fs/fs_test_fixture.h"

namespace platform::fs {
namespace {

using ShortNameTest = testing::DriveFixture;

TEST(ShortNameFormTest, WhichNamesAreAlreadyShort) {
    for (const char* name : {"README.TXT", "readme.txt", "A", "KVNT14.EXE", "A_B.C"})
        EXPECT_TRUE(isShortName(name)) << name;
    for (const char* name : {"Langer Name.txt", "ABCDEFGHI.TXT", "A.TEXT", "A.B.C", "A B", ".rc", "A."})
        EXPECT_FALSE(isShortName(name)) << name;
}

TEST_F(ShortNameTest, DerivedNamesAreUniqueAndResolvable) {
    make("Langer Dateiname.text", "1");
    make("Langer Dateiname2.text", "2");
    make("KURZ.TXT");
    EXPECT_EQ(shortName(root, "Langer Dateiname.text"), "LANGER~1.TEX");
    EXPECT_EQ(shortName(root, "Langer Dateiname2.text"), "LANGER~2.TEX");
    EXPECT_EQ(shortName(root, "KURZ.TXT"), "KURZ.TXT");
    EXPECT_EQ(nativePath("C:\\langer~2.tex").value(), root + "/Langer Dateiname2.text");
}

TEST_F(ShortNameTest, ATakenShortNameIsSkipped) {
    make("LANGER~1.TEX");
    make("Langer Dateiname.text");
    EXPECT_EQ(shortName(root, "Langer Dateiname.text"), "LANGER~2.TEX");
    EXPECT_EQ(nativePath("C:\\LANGER~1.TEX").value(), root + "/LANGER~1.TEX");
}

}  // namespace
}  // namespace platform::fs
