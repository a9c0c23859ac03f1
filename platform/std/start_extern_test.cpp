#include "platform/std/start_extern.h"

#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

class StartExternTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_env::freshDir("start");
        ASSERT_FALSE(dir.isEmpty());
        ASSERT_TRUE(QDir().mkpath(dir + "/Work"));
        // A program that writes its working directory and its arguments, one a line.
        script = dir + "/Echo.sh";
        ASSERT_TRUE(testing_env::writeFile(
            script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > out.tmp && mv out.tmp out.txt\n"));
        ASSERT_TRUE(
            QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // Waits for the started program's output (it runs detached).
    QStringList output() {
        QFile out(dir + "/Work/out.txt");
        for (int i = 0; i < 500 && !out.exists(); ++i) QThread::msleep(10);
        if (!out.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(out.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString dir, script;
};

TEST_F(StartExternTest, ArgumentsArriveUntouchedByAnyShell) {
    const QString program = platform::fs::windowsPath(script).toUpper();
    const QString work = platform::fs::windowsPath(dir + "/Work").toUpper();
    ASSERT_TRUE(StartExtern(program, work, QStringList{"Hilfe Datei.hlp", "$(touch pwned); `id`"}));
    EXPECT_EQ(output(), QStringList({dir + "/Work", "Hilfe Datei.hlp", "$(touch pwned); `id`"}));
    EXPECT_FALSE(QFile::exists(dir + "/Work/pwned"));
}

TEST_F(StartExternTest, OneArgumentTextIsOneArgument) {
    ASSERT_TRUE(StartExtern(platform::fs::windowsPath(script), platform::fs::windowsPath(dir + "/Work"),
                            QString("BAU GB.HLP")));
    EXPECT_EQ(output(), QStringList({dir + "/Work", "BAU GB.HLP"}));
}

TEST_F(StartExternTest, MissingProgramOrDirectoryIsNotStarted) {
    EXPECT_FALSE(StartExtern("Z:\\GIBT\\ES\\NICHT.EXE", "", QStringList()));
    EXPECT_FALSE(StartExtern(platform::fs::windowsPath(script), "Z:\\GIBT\\ES\\NICHT", QStringList()));
    EXPECT_FALSE(StartExtern("Q:\\WINHLP32.EXE", "", QString()));
    EXPECT_FALSE(StartExtern("", "", QString()));
}

}  // namespace
