#include "platform/fs/file_ops.h"

#include "platform/fs/attributes.h"
#include "platform/fs/fs_test_fixture.h"
#include "platform/fs/open_files.h"

#include <QDir>
#include <QFileInfo>

namespace platform::fs {
namespace {

using FileOpsTest = testing::DriveFixture;

TEST_F(FileOpsTest, ExistenceWithoutRegardToCase) {
    make("Daten/Plan.dwg");
    EXPECT_TRUE(exists("C:\\DATEN\\PLAN.DWG"));
    EXPECT_TRUE(isFile("c:/daten/plan.dwg"));
    EXPECT_FALSE(isDirectory("C:\\DATEN\\PLAN.DWG"));
    EXPECT_TRUE(isDirectory("C:\\daten"));
    EXPECT_FALSE(exists("C:\\DATEN\\NICHT.DWG"));
    EXPECT_FALSE(exists("Q:\\DATEN"));
}

TEST_F(FileOpsTest, ListsEntriesInUpperCaseOrder) {
    make("L/b.txt");
    make("L/A.txt");
    make("L/c/inner.txt");
    const Result<QStringList> names = listDirectory("C:\\l\\");
    ASSERT_TRUE(names.ok()) << names.message().toStdString();
    EXPECT_EQ(*names, QStringList({"A.txt", "b.txt", "c"}));
    EXPECT_FALSE(listDirectory("C:\\NICHTDA").ok());
}

TEST_F(FileOpsTest, MakeAndRemoveDirectories) {
    ASSERT_TRUE(makeDirectory("C:\\Neu").ok());
    EXPECT_TRUE(onDisk("Neu"));
    EXPECT_FALSE(makeDirectory("C:\\NEU").ok()) << "exists already, in another case";
    EXPECT_FALSE(makeDirectory("C:\\A\\B").ok()) << "parent missing";
    ASSERT_TRUE(makePath("C:\\A\\B\\C").ok());
    EXPECT_TRUE(onDisk("A/B/C"));
    EXPECT_TRUE(makePath("C:\\a\\b").ok());
    make("A/B/C/f.txt");
    const Status notEmpty = removeDirectory("C:\\A\\B\\C");
    ASSERT_FALSE(notEmpty.ok());
    EXPECT_TRUE(notEmpty.message().contains("nicht leer"));
    ASSERT_TRUE(deleteFile("C:\\A\\B\\C\\F.TXT").ok());
    EXPECT_TRUE(removeDirectory("C:\\a\\b\\c").ok());
    EXPECT_FALSE(onDisk("A/B/C"));
}

TEST_F(FileOpsTest, RenameKeepsTheNewSpellingAndRefusesAnExistingTarget) {
    make("x/alt.txt", "alt");
    make("x/other.txt");
    EXPECT_FALSE(renameFile("C:\\X\\ALT.TXT", "C:\\X\\OTHER.TXT").ok());
    ASSERT_TRUE(renameFile("C:\\X\\ALT.TXT", "C:\\X\\Neu.Txt").ok());
    EXPECT_TRUE(onDisk("x/Neu.Txt"));
    EXPECT_FALSE(onDisk("x/alt.txt"));
    // A change of letter case only.
    ASSERT_TRUE(renameFile("C:\\X\\neu.txt", "C:\\X\\NEU.TXT").ok());
    EXPECT_EQ(QDir(root + "/x").entryList(QDir::Files), QStringList({"NEU.TXT", "other.txt"}));
    EXPECT_FALSE(renameFile("C:\\X\\NICHTDA", "C:\\X\\Y").ok());
}

TEST_F(FileOpsTest, OpenFilesAreNeitherDeletedNorRenamed) {
    const QString path = make("t/Tabelle.dbf");
    {
        OpenFileRegistration held(root + "/t/../t/./Tabelle.dbf");
        ASSERT_TRUE(held.active());
        EXPECT_TRUE(isHeldOpen(path));
        const Status del = deleteFile("C:\\T\\TABELLE.DBF");
        ASSERT_FALSE(del.ok());
        EXPECT_TRUE(del.message().contains("geöffnet")) << del.message().toStdString();
        EXPECT_FALSE(renameFile("C:\\T\\TABELLE.DBF", "C:\\T\\X.DBF").ok());
        EXPECT_FALSE(renameFile("C:\\T", "C:\\U").ok()) << "directory holding an open file";
        EXPECT_TRUE(onDisk("t/Tabelle.dbf"));
    }
    EXPECT_FALSE(isHeldOpen(path));
    EXPECT_TRUE(deleteFile("C:\\T\\TABELLE.DBF").ok());
    EXPECT_FALSE(onDisk("t/Tabelle.dbf"));
}

TEST_F(FileOpsTest, RegistrationsCountUntilEveryOneIsReleased) {
    const QString path = make("two.dbf");
    const auto first = registerOpenFile(path);
    const auto second = registerOpenFile(path);
    releaseOpenFile(first);
    EXPECT_TRUE(isHeldOpen(path));
    releaseOpenFile(second);
    EXPECT_FALSE(isHeldOpen(path));
    EXPECT_EQ(registerOpenFile(root + "/missing"), 0u);
}

TEST_F(FileOpsTest, ReadOnlyFilesAreNotDeleted) {
    make("ro.txt");
    ASSERT_TRUE(setReadOnly("C:\\RO.TXT", true).ok());
    EXPECT_EQ(fileAttributes("C:\\RO.TXT").value(), kReadOnly | kArchive);
    EXPECT_FALSE(deleteFile("C:\\RO.TXT").ok());
    ASSERT_TRUE(setReadOnly("C:\\RO.TXT", false).ok());
    EXPECT_TRUE(deleteFile("C:\\RO.TXT").ok());
}

TEST_F(FileOpsTest, AttributesOfFilesAndFolders) {
    make(".versteckt");
    make("Ordner/.hidden/x");
    EXPECT_EQ(fileAttributes("C:\\.VERSTECKT").value(), kHidden | kArchive);
    EXPECT_EQ(fileAttributes("C:\\ORDNER").value(), kDirectory);
    EXPECT_EQ(fileAttributes("C:\\ORDNER\\.HIDDEN").value(), kHidden | kDirectory);
    EXPECT_FALSE(fileAttributes("C:\\GIBTSNICHT").ok());
}

TEST_F(FileOpsTest, CopyKeepsTimeAndRespectsAnExistingTarget) {
    const QString source = make("src/Quelle.txt", "Inhalt");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime stamp(QDate(2001, 2, 3), QTime(4, 5, 6));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(copyFile("C:\\SRC\\QUELLE.TXT", "C:\\SRC\\Kopie.txt").ok());
    QFile copy(root + "/src/Kopie.txt");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "Inhalt");
    EXPECT_EQ(QFileInfo(copy).lastModified(), stamp);
    make("src/Ziel.txt", "alt");
    EXPECT_FALSE(copyFile("C:\\SRC\\QUELLE.TXT", "C:\\SRC\\ZIEL.TXT").ok());
    ASSERT_TRUE(copyFile("C:\\SRC\\QUELLE.TXT", "C:\\SRC\\ZIEL.TXT", false).ok());
    QFile target(root + "/src/Ziel.txt");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "Inhalt");
    EXPECT_FALSE(copyFile("C:\\SRC\\FEHLT.TXT", "C:\\SRC\\X.TXT").ok());
    EXPECT_TRUE(copyTemporaries(root + "/src/Ziel.txt").isEmpty());
}

// Another workstation copying to the same target at once writes its temporary beside it: a
// copy here neither removes nor takes that file, whatever name it has, and leaves none of its own.
TEST_F(FileOpsTest, ACopyLeavesTheTemporaryOfAnotherCopyToTheSameTargetAlone) {
    make("src/Quelle.txt", "hier");
    make("src/Ziel.txt", "alt");
    const QStringList others = {"src/Ziel.txt.kvcopy~", "src/Ziel.txt.kvcopy~7f3a"};
    for (const QString& other : others) make(other, "dort halb");
    ASSERT_TRUE(copyFile("C:\\SRC\\QUELLE.TXT", "C:\\SRC\\ZIEL.TXT", false).ok());
    QFile target(root + "/src/Ziel.txt");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "hier");
    for (const QString& other : others) {
        QFile f(root + u'/' + other);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << other.toStdString();
        EXPECT_EQ(f.readAll(), "dort halb") << other.toStdString();
    }
    EXPECT_EQ(QDir(root + "/src").entryList(QDir::Files).size(), 4)
        << QDir(root + "/src").entryList(QDir::Files).join(u',').toStdString();
}

TEST_F(FileOpsTest, UnmappedDriveFailsInGerman) {
    const Status s = deleteFile("K:\\PLAN.DWG");
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains("Laufwerk K:")) << s.message().toStdString();
}

}  // namespace
}  // namespace platform::fs

namespace platform::fs {
namespace {

TEST(AttributeLettersTest, TableOrderBothWays) {
    EXPECT_EQ(attributeLetters(kReadOnly | kArchive), "RA");
    EXPECT_EQ(attributeLetters(kDirectory | kSystem | kHidden), "HSD");
    EXPECT_EQ(attributeLetters(0xFFFFFFFF), "RHSDTCAVO");
    EXPECT_EQ(attributeLetters(0), "");
    EXPECT_EQ(attributesFromLetters("dh"), kDirectory | kHidden);
    EXPECT_EQ(attributesFromLetters("t o x"), kTemporary | kOffline);
    EXPECT_EQ(attributesFromLetters("RHSDTCAVO"), 6463u);
}

}  // namespace
}  // namespace platform::fs
