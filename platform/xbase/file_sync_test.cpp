// A commit over several files: which of them need an fdatasync of their own, and that every
// file is durable (no longer unsynced) afterwards, or still unsynced after a failure.
#include "platform/xbase/file_sync.h"

#include "platform/testing/test_env.h"
#include "platform/xbase/dbf_io.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <memory>

namespace platform::xbase {
namespace {

// Where the scratch directory lies decides whether a file may lean on another's flush.
bool scratchOverwritesInPlace() {
    struct statfs fs;
    const QByteArray dir = testing_env::scratchDir().toLocal8Bit();
    return ::statfs(dir.constData(), &fs) == 0 && (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC);
}

class FileSyncTest : public ::testing::Test {
public:  // the cases of a table change the files through the fixture
    void SetUp() override {
        dir_ = testing_env::freshDir(QStringLiteral("file_sync"));
        ASSERT_FALSE(dir_.isEmpty());
        index_ = open(QStringLiteral("/t.cdx"));
        table_ = open(QStringLiteral("/t.dbf"));
        ASSERT_GE(index_, 0);
        ASSERT_GE(table_, 0);
        indexSync_ = std::make_unique<FileSync>(index_, dir_ + QStringLiteral("/t.cdx"), false);
        tableSync_ = std::make_unique<FileSync>(table_, dir_ + QStringLiteral("/t.dbf"), false);
    }
    void TearDown() override {
        io::closeFile(index_);
        io::closeFile(table_);
    }
    int open(const QString& name) {
        Result<int> fd = io::createFile(dir_ + name);
        return fd.ok() ? *fd : -1;
    }
    static void put(int fd, std::int64_t offset, const char* text) {
        ASSERT_TRUE(io::writeAt(fd, offset, text, static_cast<std::int64_t>(std::strlen(text)), QString()).ok());
    }
    // A write through the file's own descriptor, as the index and the table make them.
    void writeIndex(std::int64_t offset, const char* text) {
        put(index_, offset, text);
        indexSync_->written();
    }
    void writeTable(std::int64_t offset, const char* text) {
        put(table_, offset, text);
        tableSync_->written();
    }
    // Both files written and made durable once, so that their lengths are known durable.
    void commitOnce() {
        writeIndex(0, "index page");
        writeTable(0, "table header");
        ASSERT_TRUE(FileSync::syncTogether({indexSync_.get(), tableSync_.get()}).ok());
    }
    Status commit() { return FileSync::syncTogether({indexSync_.get(), tableSync_.get()}); }

    QString dir_;
    int index_ = -1;
    int table_ = -1;
    std::unique_ptr<FileSync> indexSync_;
    std::unique_ptr<FileSync> tableSync_;
};

TEST_F(FileSyncTest, FilesOfUnknownDurableLengthGetTheirOwnSync) {
    commitOnce();
    EXPECT_EQ(indexSync_->syncCount(), 1);
    EXPECT_EQ(tableSync_->syncCount(), 1);
    EXPECT_FALSE(indexSync_->unsynced());
    EXPECT_FALSE(tableSync_->unsynced());
}

TEST_F(FileSyncTest, WhichFilesOfACommitAreSyncedThemselves) {
    const bool inPlace = scratchOverwritesInPlace();
    struct Case {
        const char* what;
        std::function<void(FileSyncTest&)> change;  // after commitOnce()
        int indexSyncs;                             // of the commit that follows
        int tableSyncs;
    };
    const Case cases[] = {
        {"index overwritten in place, table grown",
         [](FileSyncTest& t) {
             t.writeIndex(0, "INDEX");
             t.writeTable(100, "record");
         },
         inPlace ? 0 : 1, 1},
        {"both overwritten in place",
         [](FileSyncTest& t) {
             t.writeIndex(2, "DE");
             t.writeTable(2, "BL");
         },
         inPlace ? 0 : 1, 1},
        {"index grown (a new page)",
         [](FileSyncTest& t) {
             t.writeIndex(4096, "new page");
             t.writeTable(0, "T");
         },
         1, 1},
        {"index grown by another open of the file",
         [](FileSyncTest& t) {
             Result<int> other = io::openFile(t.dir_ + QStringLiteral("/t.cdx"), false);
             ASSERT_TRUE(other.ok());
             put(*other, 8192, "other writer");
             io::closeFile(*other);
             t.writeIndex(0, "I");
             t.writeTable(0, "T");
         },
         1, 1},
        {"index truncated and written to its old length",
         [](FileSyncTest& t) {
             ASSERT_TRUE(io::truncateFile(t.index_, 0, QString()).ok());
             put(t.index_, 0, "index page");
             t.indexSync_->lengthChanged();
             t.writeTable(0, "T");
         },
         1, 1},
        {"only the table written", [](FileSyncTest& t) { t.writeTable(0, "T"); }, 0, 1},
        {"only the index written", [](FileSyncTest& t) { t.writeIndex(0, "I"); }, 1, 0},
        {"nothing written", [](FileSyncTest&) {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        commitOnce();
        c.change(*this);
        const int indexBefore = indexSync_->syncCount();
        const int tableBefore = tableSync_->syncCount();
        ASSERT_TRUE(commit().ok());
        EXPECT_EQ(indexSync_->syncCount() - indexBefore, c.indexSyncs);
        EXPECT_EQ(tableSync_->syncCount() - tableBefore, c.tableSyncs);
        EXPECT_FALSE(indexSync_->unsynced());
        EXPECT_FALSE(tableSync_->unsynced());
    }
}

TEST_F(FileSyncTest, AFailedSyncLeavesTheFilesUnsyncedAndNamesTheFile) {
    commitOnce();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);  // fdatasync refuses a pipe
    FileSync broken(pipeFds[1], QStringLiteral("/daten/kaputt.dbf"), true);
    writeIndex(0, "I");
    const Status st = FileSync::syncTogether({indexSync_.get(), &broken});
    EXPECT_FALSE(st.ok());
    EXPECT_TRUE(st.message().contains(QStringLiteral("Die Daten können nicht gesichert werden:")));
    EXPECT_TRUE(st.message().contains(QStringLiteral("/daten/kaputt.dbf")));
    EXPECT_TRUE(broken.unsynced());
    // The pipe is no file system that overwrites in place, so the index had its own sync.
    EXPECT_FALSE(indexSync_->unsynced());
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST_F(FileSyncTest, ARiderStaysUnsyncedWhenTheLastSyncFails) {
    if (!scratchOverwritesInPlace()) GTEST_SKIP() << "the scratch directory's file system syncs every file itself";
    commitOnce();
    writeIndex(0, "I");
    // The index only waits for its writeback and leans on the table's flush, which fails:
    // the table's descriptor is closed.
    ::close(table_);
    table_ = -1;
    tableSync_->written();
    const Status st = commit();
    EXPECT_FALSE(st.ok());
    EXPECT_TRUE(indexSync_->unsynced());
    EXPECT_TRUE(tableSync_->unsynced());
}

}  // namespace
}  // namespace platform::xbase
