#include "platform/fs/path_map.h"

#include "platform/fs/current_dir.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace platform::fs {
namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Upper-cased Windows form of a scratch path, as the system would compute it.
QString upperWindows(const QString& native) { return windowsPath(native).toUpper(); }

class PathMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv("KORVALIN_DRIVES");
        reloadDriveMap();
        root = testing_env::freshDir("pm");
        ASSERT_FALSE(root.isEmpty());
        ASSERT_TRUE(QDir().mkpath(root + "/Sub/Deeper"));
        touch(root + "/Sub/Korvalin.ini");
    }
    void TearDown() override {
        qunsetenv("KORVALIN_DRIVES");
        reloadDriveMap();
    }
    QString root;
};

TEST_F(PathMapTest, ZIsTheRootAndPosixPathsPassThrough) {
    EXPECT_EQ(nativePath("Z:\\").value(), "/");
    EXPECT_EQ(nativePath(root + "/Sub/Korvalin.ini").value(), root + "/Sub/Korvalin.ini");
    EXPECT_EQ(windowsPath("/"), "Z:\\");
}

TEST_F(PathMapTest, ResolvesEveryComponentWithoutRegardToCase) {
    const QString win = upperWindows(root + "/Sub/korvalin.INI");
    const Result<QString> native = nativePath(win);
    ASSERT_TRUE(native.ok()) << native.message().toStdString();
    EXPECT_EQ(*native, root + "/Sub/Korvalin.ini");
}

TEST_F(PathMapTest, NewNamesKeepTheCallersCase) {
    const QString win = upperWindows(root + "/sub") + "\\NeuDir\\Neu.TXT";
    EXPECT_EQ(nativePath(win).value(), root + "/Sub/NeuDir/Neu.TXT");
}

TEST_F(PathMapTest, ExactMatchWinsElseFirstInByteOrder) {
    touch(root + "/Sub/b.txt");
    touch(root + "/Sub/B.TXT");
    touch(root + "/Sub/B.txt");
    const QString dir = windowsPath(root + "/Sub");
    EXPECT_EQ(nativePath(dir + "\\b.txt").value(), root + "/Sub/b.txt");
    EXPECT_EQ(nativePath(dir + "\\B.txt").value(), root + "/Sub/B.txt");
    // "B.TXT" < "B.txt" < "b.txt" in byte order.
    EXPECT_EQ(nativePath(dir + "\\b.Txt").value(), root + "/Sub/B.TXT");
}

TEST_F(PathMapTest, BothSeparatorsDotsAndDoubleSeparators) {
    const QString dir = windowsPath(root);
    EXPECT_EQ(nativePath(dir + "/sub\\\\deeper\\..\\.\\KORVALIN.ini").value(), root + "/Sub/Korvalin.ini");
}

TEST_F(PathMapTest, FurtherDrivesFromTheEnvironment) {
    qputenv("KORVALIN_DRIVES", (QStringLiteral("c=") + root + ";D:=" + root + "/Sub").toUtf8());
    reloadDriveMap();
    EXPECT_EQ(nativePath("C:\\SUB\\KORVALIN.INI").value(), root + "/Sub/Korvalin.ini");
    EXPECT_EQ(nativePath("d:/korvalin.ini").value(), root + "/Sub/Korvalin.ini");
    EXPECT_EQ(windowsPath(root + "/Sub/Deeper"), "D:\\Deeper");
    EXPECT_EQ(windowsPath(root), "C:\\");
}

TEST_F(PathMapTest, FurtherDrivesFromTheSettingsFile) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    QDir().mkpath(config + "/korvalin");
    QFile f(config + "/korvalin/drives.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("; Laufwerke\n[Other]\nE=/nowhere\n[drives]\nP = " + root + "\n").toUtf8());
    f.close();
    reloadDriveMap();
    EXPECT_EQ(nativePath("p:\\sub").value(), root + "/Sub");
    EXPECT_FALSE(nativePath("E:\\x").ok());
    QFile::remove(config + "/korvalin/drives.ini");
}

TEST_F(PathMapTest, UnmappedDriveAndUncAreClearFailures) {
    const Result<QString> r = nativePath("Q:\\PLAN\\X.DWG");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.message().contains("Laufwerk Q:")) << r.message().toStdString();
    EXPECT_FALSE(nativePath("\\\\server\\share\\x").ok());
    EXPECT_FALSE(nativePath("").ok());
}

TEST_F(PathMapTest, RelativePathsUseTheCurrentDirectoryOfTheirDrive) {
    ASSERT_TRUE(setCurrentDirectory(upperWindows(root + "/Sub")).ok());
    EXPECT_EQ(nativePath("korvalin.ini").value(), root + "/Sub/Korvalin.ini");
    EXPECT_EQ(nativePath("Z:deeper").value(), root + "/Sub/Deeper");
    EXPECT_EQ(nativePath("..\\SUB\\DEEPER").value(), root + "/Sub/Deeper");
    EXPECT_EQ(QDir::currentPath(), root + "/Sub");
    // A rooted path without a drive is on the current drive.
    EXPECT_EQ(nativePath("\\").value(), "/");
}

TEST_F(PathMapTest, FullWindowsPathFoldsWithoutTouchingTheDisk) {
    EXPECT_EQ(fullWindowsPath("c:/a/./b/../C.txt").value(), "C:\\a\\C.txt");
    EXPECT_EQ(fullWindowsPath("C:\\..\\..").value(), "C:\\");
}

TEST_F(PathMapTest, WindowsPathOfAWindowsPathIsItsFullForm) { EXPECT_EQ(windowsPath("Z:/tmp/x/../y"), "Z:\\tmp\\y"); }

}  // namespace
}  // namespace platform::fs
