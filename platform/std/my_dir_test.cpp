#include "platform/std/my_dir.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class MyDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_env::freshDir("mydir");
        ASSERT_FALSE(root.isEmpty());
        ASSERT_TRUE(QDir().mkpath(root + "/Dbk/Unter.cdx"));
        win = platform::fs::windowsPath(root).toUpper();
    }
    void make(const QString& name, const QByteArray& content, const QDateTime& stamp) {
        ASSERT_TRUE(testing_env::writeFile(root + "/Dbk/" + name, content, stamp));
    }
    QString root, win;
};

TEST_F(MyDirTest, FilesOfTheMaskWithSizeDateTimeAndAttributes) {
    const QDateTime stamp(QDate(2024, 3, 1), QTime(13, 4, 5));
    make("Projekte.CDX", "12345", stamp);
    make("auto.cdx", "", stamp);
    make("projekte.dbf", "x", stamp);
    make(".versteckt.cdx", "x", stamp);
    QFile::setPermissions(root + "/Dbk/auto.cdx", QFileDevice::ReadOwner);

    const QList<MyDirEntry> entries = MyDir(win + "\\DBK\\*.CDX");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, "auto.cdx");
    EXPECT_EQ(entries[0].attributes, "RA");
    EXPECT_EQ(entries[1].name, "Projekte.CDX");
    EXPECT_EQ(entries[1].size, 5);
    EXPECT_EQ(entries[1].date, QDate(2024, 3, 1));
    EXPECT_EQ(entries[1].time, "13:04:05");
    EXPECT_EQ(entries[1].attributes, "A");
}

TEST_F(MyDirTest, DirectoryPathListsEverythingThere) {
    make("a.txt", "a", QDateTime::currentDateTime());
    EXPECT_EQ(MyDir(win + "\\DBK\\").size(), 1);
    ASSERT_TRUE(platform::fs::setCurrentDirectory(win + "\\DBK").ok());
    EXPECT_EQ(MyDir("").size(), 1);
    EXPECT_EQ(MyDir("A.TXT").size(), 1);
}

TEST_F(MyDirTest, NothingMatchingIsEmpty) {
    EXPECT_TRUE(MyDir(win + "\\DBK\\*.NTX").isEmpty());
    EXPECT_TRUE(MyDir(win + "\\FEHLT\\*.*").isEmpty());
    EXPECT_TRUE(MyDir("Q:\\*.*").isEmpty());
}

}  // namespace
