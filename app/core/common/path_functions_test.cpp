/*
 * Tests of the umlaut spelling and the path helpers. The path cases run on two drives, C: and D:,
 * that the fixture lays out as directories below the scratch directory, with C:\DATEN current at
 * the start of each case.
 */
#include "app/core/common/path_functions.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace marovelion;

namespace {

TEST(StrNoUmlautTest, SpellsOutUmlauts) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"Größe", "Groesse"},
        {"ÄÖÜ", "AeOeUe"},
        {"äöüß", "aeoeuess"},
        {"Müller Weg 5", "Mueller Weg 5"},
        {"Ohne Umlaute", "Ohne Umlaute"},
        {"", ""},
        {"é ÿ", "é ÿ"},
    };
    for (const Case& c : cases) EXPECT_EQ(STRNOUMLAUT(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_env::scratchDir() + "/paths";
        // Files left by an earlier case, such as datei.txt, must not be there for the next.
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root + "/c/Daten"));
        ASSERT_TRUE(QDir().mkpath(root + "/d/Projekte/Alt"));
        qputenv("KORVALIN_DRIVES", ("C=" + root + "/c;D=" + root + "/d").toUtf8());
        // The drive map has to be read again before the new value of the variable counts, here and
        // in TearDown.
        platform::fs::reloadDriveMap();
        ASSERT_TRUE(platform::fs::setCurrentDirectory("C:\\DATEN").ok());
    }
    void TearDown() override {
        // Leaves the case's tree, which the next SetUp deletes.
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(testing_env::scratchDir())).ok());
        qunsetenv("KORVALIN_DRIVES");
        platform::fs::reloadDriveMap();
    }
    QString root;
};

TEST_F(DriveTest, MakeFullPathNameWithCurrentDriveC) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"C:\\Daten", "C:\\Daten\\"}, {"\\Daten", "C:\\Daten\\"}, {"Daten", "C:\\Daten\\"}, {"", "C:\\"},
        {"D:\\X\\", "D:\\X\\"},       {"D:/X", "D:/X\\"},         {"/Daten/", "C:/Daten/"},
    };
    // Separators already present stay as they are: "D:/X" only gains a "\" at its end, and
    // "/Daten/" needs none because its "/" ends it.
    for (const Case& c : cases) EXPECT_EQ(MAKEFULLPATHNAME(c.in), c.out) << c.in;
}

TEST_F(DriveTest, IsDirOnAnotherDriveRestoresTheDriveAndDirectory) {
    EXPECT_TRUE(ISDIR("D:\\PROJEKTE\\ALT"));
    EXPECT_EQ(platform::fs::currentDrive(), QChar(u'C'));
    EXPECT_EQ(platform::fs::currentDirectory(), "C:\\DATEN");
    // The process itself is back as well, in the directory as spelt on disk.
    EXPECT_EQ(QDir::currentPath(), root + "/c/Daten");
}

TEST_F(DriveTest, IsDirFalseCases) {
    EXPECT_FALSE(ISDIR("D:\\PROJEKTE\\NEU"));
    // Q: is not among the mapped drives.
    EXPECT_FALSE(ISDIR("Q:\\"));
    EXPECT_FALSE(ISDIR(""));
    QFile f(root + "/c/Daten/datei.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The file exists, so this fails for not being a directory.
    EXPECT_FALSE(ISDIR("C:\\DATEN\\DATEI.TXT"));
    EXPECT_TRUE(ISDIR(".."));  // relative to the current directory
    EXPECT_EQ(platform::fs::currentDirectory(), "C:\\DATEN");
}

}  // namespace
