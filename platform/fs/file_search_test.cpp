#include "platform/fs/file_search.h"

#include "platform/fs/attributes.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/fs_test_fixture.h"

namespace platform::fs {
namespace {

using FileSearchTest = testing::DriveFixture;

QStringList namesOf(const QList<FoundEntry>& entries) {
    QStringList names;
    for (const FoundEntry& e : entries) names.append(e.name);
    return names;
}

TEST_F(FileSearchTest, MaskMatchesWithoutRegardToCaseInASortedOrder) {
    make("Dbk/a.cdx");
    make("Dbk/B.CDX");
    make("Dbk/c.Cdx");
    make("Dbk/c.dbf");
    const Result<QList<FoundEntry>> found = findFiles("C:\\DBK\\*.CDX");
    ASSERT_TRUE(found.ok()) << found.message().toStdString();
    EXPECT_EQ(namesOf(*found), QStringList({"a.cdx", "B.CDX", "c.Cdx"}));
    EXPECT_EQ(found->at(1).nativePath, root + "/Dbk/B.CDX");
}

// A name with a backslash in it, which this machine allows, is no name of one entry as a Windows
// path: "..\evil.cdx" in C:\DBK would, joined to its folder, name C:\evil.cdx.
TEST_F(FileSearchTest, ANameHoldingABackslashIsNotFound) {
    make("Dbk/a.cdx");
    make("Dbk/..\\evil.cdx");
    make("Dbk/Unter\\b.cdx");
    make("evil.cdx");
    EXPECT_EQ(namesOf(findFiles("C:\\DBK\\*.CDX").value()), QStringList({"a.cdx"}));
    EXPECT_EQ(namesOf(findFiles("C:\\DBK\\*").value()), QStringList({".", "..", "a.cdx"}));
}

TEST_F(FileSearchTest, DotEntriesOutsideARootOnly) {
    make("d/f.txt");
    EXPECT_EQ(namesOf(findFiles("C:\\D\\*.*").value()), QStringList({".", "..", "f.txt"}));
    EXPECT_EQ(namesOf(findFiles("C:\\*.*").value()), QStringList({"d"}));
}

TEST_F(FileSearchTest, NameWithoutWildcardsFindsThatEntry) {
    make("Ordner/x.txt");
    const QList<FoundEntry> found = findFiles("C:\\ORDNER").value();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, "Ordner");
    EXPECT_EQ(found[0].attributes, kDirectory);
    EXPECT_EQ(found[0].size, 0);
    EXPECT_TRUE(findFiles("C:\\NICHTDA").value().isEmpty());
}

TEST_F(FileSearchTest, SizesTimesAndAttributes) {
    make("s/f.bin", QByteArray(1234, 'x'));
    const QList<FoundEntry> found = findFiles("C:\\S\\F.BIN").value();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].size, 1234);
    EXPECT_EQ(found[0].attributes, kArchive);
    EXPECT_TRUE(found[0].lastWrite.isValid());
    EXPECT_TRUE(found[0].created.isValid());
}

TEST_F(FileSearchTest, RelativeMaskUsesTheCurrentDirectory) {
    make("cur/eins.txt");
    ASSERT_TRUE(setCurrentDirectory("C:\\CUR").ok());
    EXPECT_EQ(namesOf(findFiles("*.TXT").value()), QStringList({"eins.txt"}));
}

TEST_F(FileSearchTest, MissingDirectoryIsEmptyBadMaskAndDriveFail) {
    EXPECT_TRUE(findFiles("C:\\FEHLT\\*.*").value().isEmpty());
    EXPECT_FALSE(findFiles("C:\\FEHLT\\").ok());
    EXPECT_FALSE(findFiles("").ok());
    EXPECT_FALSE(findFiles("M:\\*.*").ok());
}

}  // namespace
}  // namespace platform::fs
