#include "platform/fs/regular_file.h"

#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace platform::fs {
namespace {

TEST(RegularFile, OnlyARegularFileWithinTheLimitIsRead) {
    const QString dir = testing_env::scratchDir();
    ASSERT_TRUE(testing_env::writeFile(dir + "/small.txt", "0123456789"));
    ASSERT_TRUE(QDir().mkpath(dir + "/folder"));
    // A FIFO: an ordinary open for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    struct Case {
        const char* name;
        qint64 limit;
        RegularFileError want;
        QByteArray bytes;
    } cases[] = {
        {"small.txt", 10, RegularFileError::None, "0123456789"}, {"small.txt", 9, RegularFileError::TooLarge, {}},
        {"folder", 100, RegularFileError::NotRegular, {}},       {"fifo", 100, RegularFileError::NotRegular, {}},
        {"missing", 100, RegularFileError::CannotOpen, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray read = "untouched";
        EXPECT_EQ(readRegularFile(dir + "/" + c.name, c.limit, &read), c.want);
        EXPECT_EQ(read, c.want == RegularFileError::None ? c.bytes : QByteArray("untouched"));
    }
    QFile file;
    ASSERT_EQ(openRegularFile(file, dir + "/small.txt"), RegularFileError::None);
    EXPECT_EQ(file.readAll(), QByteArray("0123456789"));
}

}  // namespace
}  // namespace platform::fs
