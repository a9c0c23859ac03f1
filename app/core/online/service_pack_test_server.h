// The local FTP server of the update check's tests (service_pack_test_server.py), started for one
// case and ended with it: serve() starts it on a folder and points the settings the check reads at
// it (directory "updates/", host, port, user and password). offerNewerPack() serves "5 150302" and
// its pack over an installed "5 100102", so that the check offers the pack and a test answers the
// question. pointUpdateCheckAtTheSettings() makes the SYS folder and data directory of the
// settings the ones the shell's online update uses, until the server ends.
#pragma once

#include "app/core/online/service_pack.h"
#include "app/core/shell/commands/shell_commands.h"
#include "app/core/startup/globals.h"
#include "lib/registry_functions.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

namespace marovelion::testing {

class ServicePackTestServer {
public:
    ~ServicePackTestServer() {
        if (pointed_) {
            gcSYSPath = savedSysPath_;
            gcDBKPath = savedDbkPath_;
        }
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();
        server_.waitForFinished();
    }

    // Where the shell's online update reads the installed version and saves the pack: the SYS
    // folder and the data directory of the program's settings, until this server ends.
    void pointUpdateCheckAtTheSettings() {
        if (!pointed_) {
            savedSysPath_ = gcSYSPath;
            savedDbkPath_ = gcDBKPath;
            pointed_ = true;
        }
        gcSYSPath = LawSysDirectory();
        gcDBKPath = WorkDir();
    }

    // Serves `ftpRoot` and points the update check's settings at it.
    void serve(const QString& ftpRoot) {
        server_.setProgram(QStringLiteral("/usr/bin/python3"));
        server_.setArguments({testing_env::sourceDir() + QStringLiteral("/app/core/online/service_pack_test_server.py"),
                              ftpRoot, QStringLiteral("korvalin"), QStringLiteral("geheim")});
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start();
        ASSERT_TRUE(server_.waitForStarted());
        while (!server_.canReadLine() && server_.state() == QProcess::Running) server_.waitForReadyRead(-1);
        const int port = server_.readLine().trimmed().toInt();
        ASSERT_GT(port, 0) << server_.readAllStandardError().constData();
        const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
        ASSERT_TRUE(
            RegistryWrite(QStringLiteral("LM"), kRegistryRoot, QStringLiteral("FTPDir"), QStringLiteral("updates/")));
        ASSERT_TRUE(RegistryCUWrite(extras, QStringLiteral("Online-FTPHost"), QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(RegistryCUWrite(extras, QStringLiteral("Online-FTPPort"), QString::number(port)));
        ASSERT_TRUE(RegistryCUWrite(extras, QStringLiteral("Online-FTPUser"), QStringLiteral("korvalin")));
        ASSERT_TRUE(StoreFtpPassword(QStringLiteral("geheim")));
    }

    // Serves the case's scratch folder "ftp" holding a newer pack; the installed version is
    // written into `sysDir` (a local path, the folder of gcSYSPath).
    void offerNewerPack(const QString& sysDir) {
        const QString ftp = testing_env::scratchDir() + QStringLiteral("/ftp");
        ASSERT_TRUE(QDir().mkpath(ftp + QStringLiteral("/updates/marov5")));
        ASSERT_TRUE(testing_env::writeFile(ftp + QStringLiteral("/updates/marov5/version.dat"), "5 150302"));
        ASSERT_TRUE(testing_env::writeFile(ftp + QStringLiteral("/updates/marov5/sp150302.exe"), "service pack"));
        ASSERT_TRUE(testing_env::writeFile(sysDir + QStringLiteral("/VERSION.DAT"), "5 100102"));
        serve(ftp);
    }

private:
    QProcess server_;
    bool pointed_ = false;
    QString savedSysPath_, savedDbkPath_;
};

}  // namespace marovelion::testing
