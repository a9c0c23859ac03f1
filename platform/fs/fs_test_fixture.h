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
        root = testing_env::scratchDir() + "/drive_c";
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root));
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
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
        return path;
    }
    bool onDisk(const QString& relative) const { return QFileInfo::exists(root + "/" + relative); }

    QString root;
};

}  // namespace platform::fs::testing
