// What the clearing before a table-copy export does with the files it finds in the folder: the
// leftovers of a killed export go, whatever export left them; a running export's files and any
// name that is not one of our scratch names stay.
#include "app/core/common/table_copy_journal.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace marovelion;

namespace {

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(TableCopyJournal, TheClearingRemovesLeftoversOfKilledExportsAndNothingElse) {
    struct Case {
        const char* what;
        QStringList files;  // in the folder before the clearing
        QStringList stay;
    } cases[] = {
        {"a profile's scratch pair of an older program", {"~KVEXP0A1B2C3D.OED", "~KVEXP0A1B2C3D.FPT"}, {}},
        {"the register's scratch pair of an older program", {"~KVEXP0a1b2c3d.PED", "~KVEXP0a1b2c3d.FPT"}, {}},
        {"a killed export's journal with its table only", {"~KVEXP89ABCDEF.LCK", "~KVEXP89ABCDEF.PED"}, {}},
        {"other names",
         {"~KVEXP0A1B2C3.OED", "~KVEXP0A1B2C3DX.OED", "~KVEXP0A1B2C3G.OED", "~KVEXP0A1B2C3DXOED", "KVEXP0A1B2C3D.OED",
          "~KVEXP0A1B2C3D.OED.BAK", "Plan.OED", "Plan.FPT"},
         {"~KVEXP0A1B2C3.OED", "~KVEXP0A1B2C3DX.OED", "~KVEXP0A1B2C3DXOED", "~KVEXP0A1B2C3D.OED.BAK",
          "~KVEXP0A1B2C3G.OED", "KVEXP0A1B2C3D.OED", "Plan.FPT", "Plan.OED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testing_env::freshDir(QStringLiteral("ziel"));
        ASSERT_FALSE(dir.isEmpty());
        for (const QString& f : c.files) ASSERT_TRUE(testing_env::writeFile(dir + u'/' + f, "x"));
        clearKilledExports(dir);
        QStringList stay = c.stay;
        stay.sort();
        QStringList left = filesIn(dir);
        left.sort();
        EXPECT_EQ(left, stay);
    }
}

TEST(TableCopyJournal, TheFilesOfARunningExportStay) {
    const QString dir = testing_env::freshDir(QStringLiteral("ziel"));
    ASSERT_FALSE(dir.isEmpty());
    auto journal = TableCopyJournal::begin(dir, QStringLiteral("Plan.OED"), QStringLiteral("Plan.FPT"));
    ASSERT_TRUE(journal.ok()) << journal.message().toStdString();
    ASSERT_TRUE(testing_env::writeFile((*journal)->scratchTable(), "Tabelle"));
    ASSERT_TRUE(testing_env::writeFile((*journal)->scratchMemo(), "Memo"));
    ASSERT_TRUE((*journal)->markCopied().ok());
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/Plan.FPT"), "altes Memo"));
    const QStringList before = filesIn(dir);
    ASSERT_EQ(before.size(), 4);
    clearKilledExports(dir);
    EXPECT_EQ(filesIn(dir), before);
    journal.value().reset();  // the export ends: its journal goes, its scratch files are its own business
    EXPECT_EQ(filesIn(dir).size(), 3);
}

}  // namespace
