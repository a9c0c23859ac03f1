// The FTP client against a local server (pyftpdlib, app/core/online/service_pack_test_server.py):
// login, names looked up whole in the current directory, names that are paths refused before
// the server is asked, small reads, and downloads in blocks of the size asked for.
#include "app/core/online/ftp_client.h"

#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <curl/curl.h>

namespace marovelion {
namespace {

QByteArray content(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char((i * 7 + i / 251) & 0xff);
    return out;
}

class FtpClient : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_env::freshDir(QStringLiteral("ftp"));
        ASSERT_FALSE(root_.isEmpty());
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/updates/version.dat"), "5 150302"));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/updates/pack.exe"), pack_));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/updates/exact.bin"), content(8192)));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/updates/broken.exe"), content(20000)));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/updates/broken.exe.fail"), ""));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/updates/sub/inner.dat"), "inner"));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/secret.dat"), "secret"));
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/Neue Pakete/Größe.dat"), "umlaut"));
        server_.setProgram(QStringLiteral("/usr/bin/python3"));
        server_.setArguments({testing_env::sourceDir() + QStringLiteral("/app/core/online/service_pack_test_server.py"),
                              root_, QStringLiteral("korvalin"), QStringLiteral("geheim")});
        server_.start();
        ASSERT_TRUE(server_.waitForStarted());
        while (!server_.canReadLine() && server_.state() == QProcess::Running) server_.waitForReadyRead(-1);
        port_ = server_.readLine().trimmed().toInt();
        ASSERT_GT(port_, 0) << server_.readAllStandardError().constData();
    }
    void TearDown() override {
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();
        server_.waitForFinished();
    }

    void connect() {
        const platform::Status s =
            ftp_.Connect(QStringLiteral("127.0.0.1"), port_, QStringLiteral("korvalin"), QStringLiteral("geheim"));
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        ftp_.SetCurrentDirectory(QStringLiteral("updates"));
    }

    const QByteArray pack_ = content(10000);
    QString root_;
    QProcess server_;
    int port_ = 0;
    MyFTP ftp_;
};

TEST_F(FtpClient, AWrongPasswordIsRefusedWithoutNamingIt) {
    const platform::Status s =
        ftp_.Connect(QStringLiteral("127.0.0.1"), port_, QStringLiteral("korvalin"), QStringLiteral("falsch123"));
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().startsWith(QStringLiteral("Keine Verbindung zu 127.0.0.1"))) << s.message().toStdString();
    EXPECT_FALSE(s.message().contains(QStringLiteral("falsch123")));
    EXPECT_FALSE(ftp_.IsConnected());
    // Nothing is asked of the server without a login.
    EXPECT_FALSE(ftp_.FindFile(QStringLiteral("version.dat")).ok());
    EXPECT_FALSE(ftp_.ReadSmallFile(QStringLiteral("version.dat"), 100).ok());
    EXPECT_FALSE(ftp_.Download(QStringLiteral("pack.exe"), 4096, [](const QByteArray&) { return true; }).ok());
}

TEST_F(FtpClient, FindFileMatchesWholeNamesOfTheCurrentDirectory) {
    connect();
    ASSERT_TRUE(ftp_.IsConnected());
    EXPECT_EQ(ftp_.CurrentDirectory(), QStringLiteral("updates/"));
    const auto found = ftp_.FindFile(QStringLiteral("pack.exe"));
    ASSERT_TRUE(found.ok()) << found.message().toStdString();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(**found, pack_.size());
    // A name the listing holds only as part of another, or in another directory, is not there.
    for (const QString& name : {QStringLiteral("pack.ex"), QStringLiteral("ack.exe"), QStringLiteral("secret.dat"),
                                QStringLiteral("inner.dat"), QStringLiteral("PACK.EXE")}) {
        const auto missing = ftp_.FindFile(name);
        ASSERT_TRUE(missing.ok()) << name.toStdString() << ": " << missing.message().toStdString();
        EXPECT_FALSE(missing->has_value()) << name.toStdString();
    }
    // Directory and file names are sent encoded, so blanks and umlauts reach the server as they are.
    ftp_.SetCurrentDirectory(QStringLiteral("Neue Pakete/"));
    EXPECT_EQ(ftp_.CurrentDirectory(), QStringLiteral("Neue Pakete/"));
    const auto umlaut = ftp_.FindFile(QStringLiteral("Größe.dat"));
    ASSERT_TRUE(umlaut.ok()) << umlaut.message().toStdString();
    ASSERT_TRUE(umlaut->has_value());
    EXPECT_EQ(**umlaut, 6);
    const auto read = ftp_.ReadSmallFile(QStringLiteral("Größe.dat"), 100);
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    EXPECT_EQ(*read, QByteArray("umlaut"));
}

// A name with a directory part or a wildcard is refused before the server is asked, even where
// the server would serve it.
TEST_F(FtpClient, NamesThatArePathsOrPatternsAreRefused) {
    connect();
    for (const QString& name :
         {QStringLiteral("../secret.dat"), QStringLiteral("sub/inner.dat"), QStringLiteral("/secret.dat"),
          QStringLiteral("sub\\inner.dat"), QStringLiteral("*.dat"), QStringLiteral("vers?on.dat"),
          QStringLiteral("[v]ersion.dat"), QStringLiteral(".."), QStringLiteral("."), QString(),
          QStringLiteral("version.dat\r\nDELE pack.exe")}) {
        SCOPED_TRACE(name.toStdString());
        const auto found = ftp_.FindFile(name);
        ASSERT_FALSE(found.ok());
        EXPECT_TRUE(found.message().startsWith(QStringLiteral("Ungültiger Dateiname")))
            << found.message().toStdString();
        const auto read = ftp_.ReadSmallFile(name, 100);
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.message().startsWith(QStringLiteral("Ungültiger Dateiname"))) << read.message().toStdString();
        bool called = false;
        const platform::Status s = ftp_.Download(name, 4096, [&](const QByteArray&) { return called = true; });
        ASSERT_FALSE(s.ok());
        EXPECT_TRUE(s.message().startsWith(QStringLiteral("Ungültiger Dateiname"))) << s.message().toStdString();
        EXPECT_FALSE(called);
    }
}

TEST_F(FtpClient, ASmallReadGivesAtMostWhatWasAskedFor) {
    connect();
    const auto whole = ftp_.ReadSmallFile(QStringLiteral("version.dat"), 100);
    ASSERT_TRUE(whole.ok()) << whole.message().toStdString();
    EXPECT_EQ(*whole, QByteArray("5 150302"));
    const auto head = ftp_.ReadSmallFile(QStringLiteral("pack.exe"), 300);
    ASSERT_TRUE(head.ok()) << head.message().toStdString();
    EXPECT_EQ(*head, pack_.left(300));
    const auto missing = ftp_.ReadSmallFile(QStringLiteral("fehlt.dat"), 100);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.message().startsWith(QStringLiteral("fehlt.dat nicht lesbar")))
        << missing.message().toStdString();
}

// Every block but the last has exactly the size asked for; the blocks put together are the file.
TEST_F(FtpClient, DownloadsComeInBlocksOfTheSizeAskedFor) {
    connect();
    const struct {
        QString name;
        QByteArray data;
        QList<int> sizes;
    } cases[] = {
        {QStringLiteral("pack.exe"), pack_, {4096, 4096, 1808}},
        {QStringLiteral("exact.bin"), content(8192), {4096, 4096, 0}},
        {QStringLiteral("version.dat"), "5 150302", {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QList<int> sizes;
        QByteArray joined;
        const platform::Status s = ftp_.Download(c.name, 4096, [&](const QByteArray& block) {
            sizes.append(int(block.size()));
            joined += block;
            return true;
        });
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(joined, c.data);
    }
    EXPECT_FALSE(ftp_.Download(QStringLiteral("pack.exe"), 0, [](const QByteArray&) { return true; }).ok());
}

TEST_F(FtpClient, AStoppedOrBrokenTransferFails) {
    connect();
    int blocks = 0;
    const platform::Status stopped =
        ftp_.Download(QStringLiteral("pack.exe"), 1000, [&](const QByteArray&) { return ++blocks < 3; });
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.message(), QStringLiteral("Die Übertragung wurde abgebrochen"));
    EXPECT_EQ(blocks, 3);

    // The server breaks off after 6000 bytes: what came is not reported as the whole file.
    QByteArray got;
    const platform::Status broken = ftp_.Download(QStringLiteral("broken.exe"), 1000, [&](const QByteArray& b) {
        got += b;
        return true;
    });
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.message().startsWith(QStringLiteral("Übertragung von broken.exe")))
        << broken.message().toStdString();
    EXPECT_LT(got.size(), 20000);

    // The connection serves the next request after both.
    const auto next = ftp_.ReadSmallFile(QStringLiteral("version.dat"), 100);
    ASSERT_TRUE(next.ok()) << next.message().toStdString();
    EXPECT_EQ(*next, QByteArray("5 150302"));
}

// The user reads the failures of a transfer in German, as the system's message table gives them;
// a number without a text is named.
TEST(FtpErrorText, NamesTheFailureInGermanOrTheNumber) {
    EXPECT_EQ(INETERRORMSG(0), QString());
    const struct {
        CURLcode code;
        const char* text;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "Der Servername konnte nicht aufgelöst werden"},
        {CURLE_COULDNT_CONNECT, "Es konnte keine Verbindung mit dem Server hergestellt werden"},
        {CURLE_LOGIN_DENIED, "Die Anmeldung am Server wurde abgelehnt"},
        {CURLE_OPERATION_TIMEDOUT, "Der Server hat nicht rechtzeitig geantwortet"},
        {CURLE_REMOTE_FILE_NOT_FOUND, "Die Datei wurde auf dem Server nicht gefunden"},
    };
    for (const auto& c : cases) EXPECT_EQ(INETERRORMSG(c.code), QString::fromUtf8(c.text)) << c.code;
    EXPECT_EQ(INETERRORMSG(9999), QStringLiteral("Internet Error 9999"));
}

// A connection that fails says why in German, not in the library's English.
TEST(FtpErrorText, AFailedConnectionSaysWhyInGerman) {
    MyFTP ftp(QStringLiteral("Korvalin"));
    // Port 1 of this machine: nobody listens there.
    const platform::Status s = ftp.Connect(QStringLiteral("127.0.0.1"), 1, QString(), QString());
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("Es konnte keine Verbindung mit dem Server hergestellt werden")))
        << s.message().toStdString();
    EXPECT_FALSE(s.message().contains(QStringLiteral("connect"), Qt::CaseInsensitive)) << s.message().toStdString();
}

}  // namespace
}  // namespace marovelion
