#include "platform/fs/drive_info.h"

#include "platform/fs/fs_test_fixture.h"

#include <QStorageInfo>

namespace platform::fs {
namespace {

using DriveInfoTest = testing::DriveFixture;

TEST_F(DriveInfoTest, FreeSpaceOfAMappedDrive) {
    const Result<std::int64_t> free = freeSpace("C:");
    ASSERT_TRUE(free.ok()) << free.message().toStdString();
    const std::int64_t expected = QStorageInfo(root).bytesAvailable();
    // Other processes write meanwhile; the figure must be that file system's.
    EXPECT_NEAR(double(*free), double(expected), 256.0 * 1024 * 1024);
    EXPECT_GE(totalSpace("C:\\irgendwo").value(), *free);
}

TEST_F(DriveInfoTest, UnmappedDriveFails) {
    const Result<std::int64_t> free = freeSpace("X:\\");
    ASSERT_FALSE(free.ok());
    EXPECT_TRUE(free.message().contains("X:"));
    EXPECT_FALSE(isNetworkDrive(u'X'));
    EXPECT_TRUE(volumeLabel(u'X').isEmpty());
}

}  // namespace
}  // namespace platform::fs
