/*
 * Checks both Directory2() overloads against a small tree built anew for each test: which entries
 * the attribute bits and letters let through, the fields of an entry, short names, and the volume
 * mode. The tests address the tree by an upper-case Windows path while the names on disk are in
 * mixed case, so these lookups also depend on case being ignored. Expected lists are compared in
 * order, which makes the order of the result part of what is tested.
 */
#include "lib/directory2.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class Directory2Test : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_env::freshDir("dir2");
        ASSERT_FALSE(root.isEmpty());
        ASSERT_TRUE(QDir().mkpath(root + "/Plaene/Archiv"));
        ASSERT_TRUE(QDir().mkpath(root + "/Plaene/.versteckt"));
        make("Plaene/PLAN1.DWG", "1234567");
        make("Plaene/.hidden.dwg", "x");
        make("Plaene/Lageplan Nord.dwg", "x");
        dir = platform::fs::windowsPath(root + "/Plaene").toUpper();
    }
    QString make(const QString& relative, const QByteArray& content) {
        const QString path = root + "/" + relative;
        // The fixed time stamp is what EntryFields expects back as date and "18:30:00".
        EXPECT_TRUE(testing_env::writeFile(path, content, QDateTime(QDate(2023, 12, 24), QTime(18, 30, 0))));
        return path;
    }
    QStringList names(const QList<Directory2Entry>& entries) {
        QStringList list;
        for (const Directory2Entry& e : entries) list.append(e.name);
        return list;
    }
    QString root, dir;
};

TEST_F(Directory2Test, AttributeMaskSelectsHiddenAndFolders) {
    struct Case {
        std::uint32_t attributes;
        QStringList expected;
    } const cases[] = {
        {0, {"Lageplan Nord.dwg", "PLAN1.DWG"}},
        {16, {".", "..", "Archiv", "Lageplan Nord.dwg", "PLAN1.DWG"}},
        {2, {".hidden.dwg", "Lageplan Nord.dwg", "PLAN1.DWG"}},
        {18, {".", "..", ".hidden.dwg", ".versteckt", "Archiv", "Lageplan Nord.dwg", "PLAN1.DWG"}},
        {1 | 32, {"Lageplan Nord.dwg", "PLAN1.DWG"}},  // other bits select nothing
    };
    // The trailing backslash asks for the folder's contents; without it the mask would name the
    // folder itself.
    for (const Case& c : cases) EXPECT_EQ(names(Directory2(dir + "\\", c.attributes)), c.expected) << c.attributes;
}

TEST_F(Directory2Test, AttributeTextInAnyCase) {
    EXPECT_EQ(names(Directory2(dir + "\\*.*", QString("d"))), names(Directory2(dir + "\\*.*", 16)));
    EXPECT_EQ(names(Directory2(dir + "\\*.*", QString("hD"))), names(Directory2(dir + "\\*.*", 18)));
}

TEST_F(Directory2Test, EntryFields) {
    const QList<Directory2Entry> entries = Directory2(dir + "\\plan1.dwg");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "PLAN1.DWG");
    EXPECT_EQ(entries[0].size, 7);
    EXPECT_EQ(entries[0].date, QDate(2023, 12, 24));
    EXPECT_EQ(entries[0].time, "18:30:00");
    EXPECT_EQ(entries[0].attributes, "A");
}

TEST_F(Directory2Test, ReadOnlyArchiveAndHiddenFolderLetters) {
    QFile::setPermissions(root + "/Plaene/PLAN1.DWG", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // value(0) gives a default entry for an empty list, so a failed lookup shows as a mismatch
    // instead of an access out of range.
    EXPECT_EQ(Directory2(dir + "\\PLAN1.DWG").value(0).attributes, "RA");
    EXPECT_EQ(Directory2(dir + "\\.VERSTECKT", 18).value(0).attributes, "HD");
}

TEST_F(Directory2Test, FolderWithoutBackslashFindsTheFolderItself) {
    EXPECT_EQ(names(Directory2(dir, 16)), QStringList({"Plaene"}));
    EXPECT_TRUE(Directory2(dir).isEmpty()) << "folders need the attribute 16";
    const QList<Directory2Entry> self = Directory2(dir, 16);
    ASSERT_EQ(self.size(), 1);
    EXPECT_EQ(self[0].size, 0);
    EXPECT_EQ(self[0].attributes, "D");
}

TEST_F(Directory2Test, EmptyPathListsTheCurrentFolder) {
    ASSERT_TRUE(platform::fs::setCurrentDirectory(dir).ok());
    EXPECT_EQ(names(Directory2("")), QStringList({"Lageplan Nord.dwg", "PLAN1.DWG"}));
}

TEST_F(Directory2Test, SizeBeyondThirtyTwoBits) {
    QFile big(root + "/Plaene/Archiv/gross.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 4294967296 is 2^32, which a 32-bit size would cut to 0.
    ASSERT_TRUE(big.resize(4294967296LL));  // sparse
    big.close();
    EXPECT_EQ(Directory2(dir + "\\ARCHIV\\GROSS.BIN").value(0).size, 4294967296LL);
}

TEST_F(Directory2Test, ShortNamesOnRequest) {
    const QList<Directory2Entry> entries = Directory2(dir + "\\*.DWG", 0, true);
    // Only the long name changes; .hidden.dwg stays out because the attributes are 0.
    EXPECT_EQ(names(entries), QStringList({"LAGEPL~1.DWG", "PLAN1.DWG"}));
}

TEST_F(Directory2Test, VolumeModeGivesOneEntry) {
    const QList<Directory2Entry> entries = Directory2("Z:\\", 8);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].size, 0);
    EXPECT_FALSE(entries[0].date.isValid());
    EXPECT_EQ(entries[0].time, "00:00:00 AM");
    EXPECT_EQ(entries[0].attributes, "V");
    // Drive Q: still gives its one entry, told apart only by the empty name.
    const QList<Directory2Entry> unmapped = Directory2("Q:\\", QString("v"));
    ASSERT_EQ(unmapped.size(), 1);
    EXPECT_EQ(unmapped[0].name, "");
    // 3 + 300 = 303 characters exceed the 259 the volume query takes, so no label is asked for.
    EXPECT_EQ(Directory2("Z:\\" + QString(300, 'x'), 8).value(0).name, "");
}

TEST_F(Directory2Test, NothingMatchingIsEmpty) {
    // Hidden files and folders are let in here, so the empty list comes from the mask and not from
    // the filter.
    EXPECT_TRUE(Directory2(dir + "\\*.XYZ", 18).isEmpty());
    EXPECT_TRUE(Directory2("Q:\\*.*").isEmpty());
    EXPECT_TRUE(Directory2(dir + "\\FEHLT\\*.*", 16).isEmpty());
}

}  // namespace
