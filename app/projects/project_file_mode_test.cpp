// What the register writes for others on the share (archives, what an archive unpacks, table
// copies with their index) gets the bits the user's umask gives a new file, whatever private
// temporary name it was written under first.
#include "app/core/testing/data_dir_fixture.h"
#include "app/projects/project_archive.h"
#include "app/projects/project_table.h"
#include "app/projects/project_transfer.h"
#include "app/projects/register_test_support.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

using namespace marovelion;

namespace {

// A file that can't be read by stat gives 0. The masks used below leave at least 0640, so a
// missing file fails the comparison instead of passing unnoticed.
unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// The umask belongs to the whole process. The constructor sets the new one and keeps the old one
// that umask() answers; the destructor puts it back, also when an ASSERT leaves the test early.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved_); }

private:
    mode_t saved_;
};

}  // namespace

TEST(ProjectFileMode, ArchivesUnpackedFilesAndTableCopiesGetTheModeOfANewFile) {
    marovelion::testing::DataDirFixture data;
    ASSERT_TRUE(data.create().ok());
    platform::xbase::Table::setHideDeleted(true);
    ASSERT_TRUE(CHKPROJEKTDB());
    ASSERT_TRUE(marovelion::testing::addProject(1000, QStringLiteral("Nord"), QStringLiteral("Notiz")));
    const QString out = testing_env::freshDir(QStringLiteral("export"));
    const QString unpacked = testing_env::freshDir(QStringLiteral("unpacked"));
    for (const mode_t mask : {mode_t(002), mode_t(022), mode_t(027)}) {
        SCOPED_TRACE(mask);
        // New data files start from 0666 and lose the bits of the mask: 002 gives 0664, 022 gives
        // 0644 and 027 gives 0640.
        const unsigned expected = 0666u & ~unsigned(mask);
        const UmaskScope umask(mask);
        const QString archive = out + QStringLiteral("/REG.PED");
        ASSERT_TRUE(writeProjectArchive(archive, {data.dataDir() + QStringLiteral("/PROJEKTE.DBF"),
                                                  data.dataDir() + QStringLiteral("/PROJEKTE.FPT")})
                        .ok());
        EXPECT_EQ(modeOf(archive), expected);
        // From the second pass on, the files of the pass before are in the way under the same
        // names, so the mode must follow the present mask and not that of the file replaced.
        const auto extracted = extractProjectArchive(archive, unpacked);
        ASSERT_TRUE(extracted.ok()) << extracted.message().toStdString();
        EXPECT_EQ(modeOf(extracted->tablePath), expected);
        EXPECT_EQ(modeOf(extracted->memoPath), expected);
        {
            // The register object ends with this block, before the register's files are removed
            // below.
            PM_DB reg;
            ASSERT_TRUE(
                exportTableCopy(reg, platform::fs::windowsPath(out) + QStringLiteral("\\KOPIE.PED"), false, {}, true)
                    .ok());
        }
        EXPECT_EQ(modeOf(out + QStringLiteral("/KOPIE.PED")), expected);
        EXPECT_EQ(modeOf(out + QStringLiteral("/KOPIE.FPT")), expected);
        // A register made new, with its index.
        for (const char* f : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX"})
            ASSERT_TRUE(QFile::remove(data.dataDir() + u'/' + QString::fromLatin1(f)));
        // The register made before the loop was created under another umask. Only one created anew
        // here shows the mode for this mask.
        ASSERT_TRUE(CHKPROJEKTDB());
        for (const char* f : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX"})
            EXPECT_EQ(modeOf(data.dataDir() + u'/' + QString::fromLatin1(f)), expected) << f;
        // The project went with the removed files; the next pass needs one to export again.
        ASSERT_TRUE(marovelion::testing::addProject(1000, QStringLiteral("Nord"), QStringLiteral("Notiz")));
    }
}
