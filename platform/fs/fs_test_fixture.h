// A scratch tree mapped as drive C: for the tests of this layer.
#pragma once

#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace platform::fs::testing {

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_env::freshDir("drive_c");
        ASSERT_FALSE(root.isEmpty());
        qputenv("KORVALIN_DRIVES", ("C=" + root).toUtf8());
        reloadDriveMap();
    }
    void TearDown() override {
        qunsetenv("KORVALIN_DRIVES");
        reloadDriveMap();
    }
    // Creates a file below the root with the given content (directories as needed).
    QString make(const QString& relative, const QByteArray& content = "x") {
        const QString path = root + "/" + relative;
        EXPECT_TRUE(testing_env::writeFile(path, content)) << path.toStdString();
        return path;
    }
    bool onDisk(const QString& relative) const { return QFileInfo::exists(root + "/" + relative); }

    QString root;
};

}  // namespace platform::fs::testing
