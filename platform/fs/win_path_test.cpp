#include "platform/fs/win_path.h"

#include <gtest/gtest.h>

namespace platform::fs {
namespace {

struct PathCase {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
    const char* base;
};

TEST(WinPathTest, SplitsPathsIntoTheirParts) {
    const PathCase cases[] = {
        {"C:\\A\\B.TXT", "C:\\A\\", "B.TXT", "TXT", "B"},
        {"C:/a/b.tar.gz", "C:/a/", "b.tar.gz", "gz", "b.tar"},
        {"C:B.DWG", "C:", "B.DWG", "DWG", "B"},
        {"B", "", "B", "", "B"},
        {"\\X\\.rc", "\\X\\", ".rc", "", ".rc"},
        {"C:\\A\\", "C:\\A\\", "", "", ""},
        {"C:\\DIR.X\\NAME", "C:\\DIR.X\\", "NAME", "", "NAME"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directoryPart(c.path), c.directory);
        EXPECT_EQ(fileNamePart(c.path), c.name);
        EXPECT_EQ(extensionPart(c.path), c.extension);
        EXPECT_EQ(baseNamePart(c.path), c.base);
    }
}

TEST(WinPathTest, DriveLetterIsUpperCaseAndOnlyForDrivePaths) {
    EXPECT_EQ(driveLetter("c:\\x"), QChar(u'C'));
    EXPECT_EQ(driveLetter("D:"), QChar(u'D'));
    EXPECT_TRUE(driveLetter("\\x").isNull());
    EXPECT_TRUE(driveLetter("1:\\x").isNull());
    EXPECT_TRUE(driveLetter("").isNull());
}

TEST(WinPathTest, TrailingBackslash) {
    EXPECT_TRUE(hasTrailingBackslash("C:\\A\\"));
    EXPECT_TRUE(hasTrailingBackslash("C:/A/"));
    EXPECT_FALSE(hasTrailingBackslash("C:\\A"));
    EXPECT_EQ(withTrailingBackslash("C:\\A"), "C:\\A\\");
    EXPECT_EQ(withTrailingBackslash("C:\\A\\"), "C:\\A\\");
    EXPECT_EQ(withTrailingBackslash("C:"), "C:\\");
    EXPECT_EQ(withTrailingBackslash(""), "");
    EXPECT_EQ(withoutTrailingBackslash("C:\\A\\\\"), "C:\\A");
    EXPECT_EQ(withoutTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(withoutTrailingBackslash("\\"), "\\");
}

}  // namespace
}  // namespace platform::fs
