// The scratch data directory of the application's tests: what it makes current and what it
// puts back.
#include "app/core/testing/data_dir_fixture.h"

#include "app/core/startup/globals.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace marovelion;

namespace {

using marovelion::testing::DataDirFixture;
using platform::xbase::Table;
using platform::xbase::Value;

// The inner block ends the fixture's life, so the last two expectations see what its destructor
// put back. The values to compare with are taken before the fixture exists.
TEST(DataDirFixture, TheDataDirectoryIsWorkingAndCurrentDirectoryUntilTheFixtureGoes) {
    const QString workDir = WorkDir();
    const QString current = platform::fs::currentDirectory();
    {
        DataDirFixture data;
        const platform::Status s = data.create(QStringLiteral("Inst"), QStringLiteral("dbk"), {QStringLiteral("SYS")});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        EXPECT_EQ(data.root(), testing_env::scratchDir() + QStringLiteral("/Inst"));
        EXPECT_EQ(data.dataDir(), data.root() + QStringLiteral("/dbk"));
        EXPECT_TRUE(QFileInfo(data.root() + QStringLiteral("/SYS")).isDir());
        EXPECT_EQ(data.windowsDataDir(), platform::fs::windowsPath(data.dataDir()) + u'\\');
        EXPECT_EQ(WorkDir(), data.windowsDataDir());
        // currentDirectory() answers without a trailing backslash while the working directory
        // carries one, so it is added before comparing.
        EXPECT_EQ(platform::fs::currentDirectory() + u'\\', data.windowsDataDir());
        // Both sides are made canonical, so a scratch directory reached through a symbolic link
        // still compares equal.
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(data.dataDir()).canonicalPath());
        // A second layout in the same case: the first one's directories are gone.
        ASSERT_TRUE(testing_env::writeFile(data.dataDir() + QStringLiteral("/ALT.TXT"), "x"));
        // This call takes the default name "DBK" where the first one passed "dbk". The old
        // lower-case directory can therefore be missing only if the whole base was removed; the
        // check relies on a file system that tells case apart.
        const platform::Status again = data.create(QStringLiteral("Inst"));
        ASSERT_TRUE(again.ok()) << again.message().toStdString();
        EXPECT_FALSE(QFile::exists(data.root() + QStringLiteral("/dbk")));
        EXPECT_EQ(WorkDir(), platform::fs::windowsPath(data.root() + QStringLiteral("/DBK")) + u'\\');
    }
    // Two layouts were made, yet the state from before the first must come back. Had the second
    // create() saved the directories anew, the first layout's data directory would appear here.
    EXPECT_EQ(WorkDir(), workDir);
    EXPECT_EQ(platform::fs::currentDirectory(), current);
}

TEST(DataDirFixture, TablesFromTextAndShippedSourcesAreBuiltTogether) {
    DataDirFixture data;
    EXPECT_FALSE(data.buildTables({QStringLiteral("TABLE A\nFIELD X C 2\n")}).ok());  // no directory yet
    ASSERT_TRUE(data.create().ok());
    // Both sources must go into one call, because the rows of DATABASE are drawn from the sources
    // of the same build: DICTIONARY 42 in the text becomes the row with NR 42.
    const platform::Status s = data.buildTables(
        {QStringLiteral("TABLE EIGENE\nDICTIONARY 42\nFIELD NAME C 8\nCOLUMNS NAME\nROWS\nerste\nzweite\n")},
        {QStringLiteral("DATABASE")});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    auto own = Table::open(data.dataDir() + QStringLiteral("/EIGENE.DBF"));
    ASSERT_TRUE(own.ok()) << own.message().toStdString();
    EXPECT_EQ((*own)->recCount().value(), 2u);
    // The dictionary of the shipped source describes the table given as text.
    auto dictionary = Table::open(data.dataDir() + QStringLiteral("/DATABASE.DBF"));
    ASSERT_TRUE(dictionary.ok()) << dictionary.message().toStdString();
    ASSERT_EQ((*dictionary)->recCount().value(), 1u);
    ASSERT_TRUE((*dictionary)->goTo(1).ok());
    EXPECT_EQ((*dictionary)->fieldGet(QStringLiteral("NR"))->numberValue(), 42);
    // Trimmed because a character field comes padded with blanks to its width.
    EXPECT_EQ((*dictionary)->fieldGet(QStringLiteral("DBF_NAME"))->textValue().trimmed(), QStringLiteral("EIGENE"));

    // "viel zu lang" has 12 characters and the field holds 2. The message counts from one: the
    // first text is source1, and the value stands on its fifth line, after TABLE, FIELD, COLUMNS
    // and ROWS.
    const platform::Status bad =
        data.buildTables({QStringLiteral("TABLE B\nFIELD X C 2\nCOLUMNS X\nROWS\nviel zu lang\n")});
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.message().contains(QStringLiteral("source1.tbl:5"))) << bad.message().toStdString();
}

TEST(DataDirFixture, ShippedTablesAreCopiedWithTheirMemoAndIndex) {
    DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    const platform::Status s = data.copyShippedTables({QStringLiteral("KVNT"), QStringLiteral("KV_CODE")});
    ASSERT_TRUE(s.ok()) << s.message().toStdString();
    for (const char* file : {"KVNT.DBF", "KVNT.FPT", "KVNT.CDX", "KV_CODE.DBF", "KV_CODE.CDX"})
        EXPECT_TRUE(QFile::exists(data.dataDir() + u'/' + QLatin1String(file))) << file;
    // Opened through the Windows form of the path, unlike the tables above, so the mapping to a
    // native path is exercised too.
    auto t = Table::open(data.windowsDataDir() + QStringLiteral("KVNT.DBF"));
    ASSERT_TRUE(t.ok()) << t.message().toStdString();
    EXPECT_TRUE((*t)->verifyIndexes().ok());
    EXPECT_FALSE(data.copyShippedTables({QStringLiteral("GIBTSNICHT")}).ok());
}

}  // namespace
