#include "app/core/online/service_pack.h"

#include "app/core/online/service_pack_test_server.h"
#include "app/core/shell/shell_window.h"
#include "app/core/startup/globals.h"
#include "lib/registry_functions.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/testing/child_entry.h"
#include "platform/testing/test_env.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

using namespace marovelion;

namespace {

using platform::gui::IDNO;
using platform::gui::IDYES;
using platform::gui::ModalKind;
using platform::gui::ModalScript;

QByteArray pattern(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(ServicePackVersion, SplitsAndDates) {
    const VersionText v = SplitVersionText(QStringLiteral("5 150302"));
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.edition, u"5");
    EXPECT_EQ(v.dateText, u"150302");
    EXPECT_FALSE(SplitVersionText(QStringLiteral("5")).valid);
    EXPECT_EQ(VersionDate(QStringLiteral("150302")), QDate(2002, 3, 15));
    EXPECT_EQ(VersionDate(QStringLiteral("311299")), QDate(1999, 12, 31));
    EXPECT_FALSE(VersionDate(QStringLiteral("320102")).isValid());
    EXPECT_FALSE(VersionDate(QStringLiteral("abc")).isValid());
    // An invalid installed date is earlier than any valid server date; an invalid server date
    // is never later.
    EXPECT_TRUE(ServerDateIsNewer(QDate(), QDate(2002, 3, 15)));
    EXPECT_FALSE(ServerDateIsNewer(QDate(2002, 3, 15), QDate()));
    EXPECT_FALSE(ServerDateIsNewer(QDate(2002, 3, 15), QDate(2002, 3, 15)));
    EXPECT_TRUE(ServerDateIsNewer(QDate(2002, 1, 10), QDate(2002, 3, 15)));
    EXPECT_EQ(EditionDirectory(QStringLiteral("2000i")), u"marov2000i/");
    EXPECT_EQ(EditionDirectory(QStringLiteral("5")), u"marov5/");
    EXPECT_EQ(EditionDirectory(QStringLiteral("4")), u"");
}

TEST(ServicePackVersion, ServerDateCannotLeaveTheDataDirectory) {
    EXPECT_EQ(ServicePackFileName(QStringLiteral("150302")), u"sp150302.exe");
    for (const char* bad : {"", "../../x", "/etc/passwd", "..\\..\\x", "C:x", "15\n0302", "a/b"})
        EXPECT_TRUE(ServicePackFileName(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(ServicePackPassword, ProtectedFormRoundTripsAndHidesThePassword) {
    const QString stored = ProtectFtpPassword(QStringLiteral("geheim-123"));
    EXPECT_FALSE(stored.contains(QStringLiteral("geheim")));
    EXPECT_NE(stored, ProtectFtpPassword(QStringLiteral("geheim-123")));  // salted
    EXPECT_EQ(UnprotectFtpPassword(stored), u"geheim-123");
    EXPECT_TRUE(UnprotectFtpPassword(QStringLiteral("geheim-123")).isEmpty());  // clear text unused
    EXPECT_TRUE(ProtectFtpPassword({}).isEmpty());
    ASSERT_TRUE(StoreFtpPassword(QStringLiteral("geheim-123")));
    EXPECT_EQ(ReadFtpSettings().password, u"geheim-123");
    EXPECT_EQ(ReadFtpSettings().host, u"ftp.veldrak.de");
    EXPECT_EQ(ReadFtpSettings().user, u"anonymous");
    EXPECT_EQ(ReadFtpSettings().port, 21);
}

TEST(ServicePackPassword, ErrorNumbers) {
    EXPECT_TRUE(INETERRORMSG(0).isEmpty());
    EXPECT_FALSE(INETERRORMSG(7).isEmpty());
    EXPECT_EQ(INETERRORMSG(99999), u"Internet Error 99999");
}

// A data directory and a SYS directory, and an FTP server on 127.0.0.1 serving `ftp_`, with
// the settings pointing at it.
class ServicePackCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const QString root = testing_env::scratchDir() + QStringLiteral("/Planung");
        dbk_ = root + QStringLiteral("/DBK");
        ftp_ = testing_env::scratchDir() + QStringLiteral("/ftp");
        ASSERT_TRUE(QDir().mkpath(dbk_));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/SYS")));
        ASSERT_TRUE(QDir().mkpath(ftp_ + QStringLiteral("/updates/marov5")));
        ASSERT_TRUE(QDir().mkpath(ftp_ + QStringLiteral("/updates/marov2000i")));
        gcDBKPath = platform::fs::windowsPath(dbk_) + u'\\';
        gcSYSPath = platform::fs::windowsPath(root + QStringLiteral("/SYS")) + u'\\';
        sys_ = root + QStringLiteral("/SYS");

        ASSERT_NO_FATAL_FAILURE(server_.serve(ftp_));
    }
    void installed(const char* version) {
        ASSERT_TRUE(testing_env::writeFile(sys_ + QStringLiteral("/VERSION.DAT"), version));
    }
    void onServer(const QString& relative, const QByteArray& bytes) {
        ASSERT_TRUE(testing_env::writeFile(ftp_ + QStringLiteral("/updates/") + relative, bytes));
    }
    QString local(const QString& name) const { return dbk_ + u'/' + name; }
    QStringList dataFiles() const { return QDir(dbk_).entryList(QDir::Files); }

    QString dbk_, sys_, ftp_;
    marovelion::testing::ServicePackTestServer server_;
};

TEST_F(ServicePackCheck, NewerServicePackIsOfferedDownloadedInBlocksAndNamed) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302   \r\n");
    const QByteArray body = pattern(5000);
    onServer(QStringLiteral("marov5/sp150302.exe"), body);

    std::vector<std::tuple<int, int, QString>> progress;
    ModalScript script;
    script.pushButton(IDYES);
    EXPECT_TRUE(
        CHKFORUPDATE([&](int pos, int max, const QString& status) { progress.emplace_back(pos, max, status); }));

    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Korvalin Marovelion 5 Servicepack");
    EXPECT_FALSE(boxes[0].hadOwner);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ich habe das Servicepack 150302\r\nzum Download gefunden!\r\n"
                                            "Soll ich das Servicepack (5000 Bytes) jetzt herunterladen?"));
    EXPECT_EQ(boxes[0].style, platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION);
    const QString path = gcDBKPath + QStringLiteral("sp150302.exe");
    EXPECT_EQ(boxes[1].text, QStringLiteral("Nach Beenden von Korvalin Marovelion 5\r\nkönnen Sie das Servicepack "
                                            "150302 durch Start der Datei \r\n\r\n") +
                                 path + QStringLiteral("\r\n\r\ninstallieren."));

    // 5000 bytes: passes of 2500, 2500 and 0 bytes on a bar of 1 ... 4.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0],
              std::make_tuple(2, 4, QStringLiteral("Download von Datei sp150302.exe (2500 von 5000 Bytes)")));
    EXPECT_EQ(progress[1],
              std::make_tuple(3, 4, QStringLiteral("Download von Datei sp150302.exe (5000 von 5000 Bytes)")));
    EXPECT_EQ(progress[2],
              std::make_tuple(4, 4, QStringLiteral("Download von Datei sp150302.exe (5000 von 5000 Bytes)")));

    QFile file(local(QStringLiteral("sp150302.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_EQ(dataFiles(), QStringList{QStringLiteral("sp150302.exe")});
    // Saved, never made runnable.
    EXPECT_FALSE(QFileInfo(file).isExecutable());
}

TEST_F(ServicePackCheck, NothingIsOfferedWhenEditionDatesOrFileSaySo) {
    struct Case {
        const char* name;
        const char* installedVersion;
        const char* serverDir;
        const char* serverVersion;
        bool alreadyPresent;
        bool listed;
    };
    const Case cases[] = {
        {"editions differ", "2000i 100102", "marov2000i", "5 150302", false, true},
        {"equal dates", "5 150302", "marov5", "5 150302", false, true},
        {"installed later", "5 160302", "marov5", "5 150302", false, true},
        {"already downloaded", "5 100102", "marov5", "5 150302", true, true},
        {"not listed", "5 100102", "marov5", "5 150302", false, false},
        {"date leaves the data directory", "5 100102", "marov5", "5 15..0302", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ftp_ + QStringLiteral("/updates")).removeRecursively();
        for (const QString& f : dataFiles()) QFile::remove(local(f));
        installed(c.installedVersion);
        const QString dir = QString::fromLatin1(c.serverDir) + u'/';
        onServer(dir + QStringLiteral("version.dat"), c.serverVersion);
        const QString date = SplitVersionText(QString::fromLatin1(c.serverVersion)).dateText;
        QDir().mkpath(ftp_ + QStringLiteral("/updates/") + dir);
        if (c.listed && !date.contains(u'.'))
            onServer(dir + QStringLiteral("sp") + date + QStringLiteral(".exe"), pattern(100));
        if (c.alreadyPresent) {
            ASSERT_TRUE(testing_env::writeFile(local(QStringLiteral("sp") + date + QStringLiteral(".exe")), "old"));
        }

        ModalScript script;
        script.pushButton(IDYES);
        EXPECT_FALSE(CHKFORUPDATE());
        EXPECT_TRUE(script.requests().empty());
        EXPECT_EQ(dataFiles().size(), c.alreadyPresent ? 1u : 0u);
    }
}

// The server's version file is read as the installed one is: written by an editor that puts a
// byte order mark in front (UTF-8 or UTF-16), it names the same edition and date.
TEST_F(ServicePackCheck, TheServersVersionFileIsReadInTheEncodingItsEditorWrote) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray utf16("\xFF\xFE", 2);
    for (const char c : QByteArray("5 150302\r\n")) utf16.append(c).append('\0');
    const Case cases[] = {
        {"UTF-8 with a byte order mark", QByteArray("\xEF\xBB\xBF"
                                                    "5 150302\r\n")},
        {"UTF-16 with a byte order mark", utf16},
        {"Windows-1252 with a blank padding", QByteArray("5 150302      ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : dataFiles()) QFile::remove(local(f));
        installed("5 100102");
        onServer(QStringLiteral("marov5/version.dat"), c.bytes);
        onServer(QStringLiteral("marov5/sp150302.exe"), pattern(100));
        ModalScript script;
        script.pushButton(platform::gui::IDNO);
        EXPECT_FALSE(CHKFORUPDATE());
        const auto boxes = script.requests(ModalKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich habe das Servicepack 150302\r\n")))
            << qPrintable(boxes[0].text);
    }
}

TEST_F(ServicePackCheck, DeclinedNoConnectionAndEmptyFile) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), QByteArray());
    {
        ModalScript script;
        script.pushButton(IDNO);
        EXPECT_FALSE(CHKFORUPDATE());
        EXPECT_EQ(script.requests().size(), 1u);
        EXPECT_TRUE(dataFiles().empty());
    }
    {
        // A file of 0 bytes gives an empty local file and a success.
        ModalScript script;
        script.pushButton(IDYES);
        EXPECT_TRUE(CHKFORUPDATE());
        EXPECT_EQ(QFileInfo(local(QStringLiteral("sp150302.exe"))).size(), 0);
    }
    {
        // A wrong password: no connection, no message.
        ASSERT_TRUE(StoreFtpPassword(QStringLiteral("falsch")));
        QFile::remove(local(QStringLiteral("sp150302.exe")));
        ModalScript script;
        script.pushButton(IDYES);
        EXPECT_FALSE(CHKFORUPDATE());
        EXPECT_TRUE(script.requests().empty());
    }
}

TEST_F(ServicePackCheck, ReadErrorLeavesNoPartialFile) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), pattern(20000));
    onServer(QStringLiteral("marov5/sp150302.exe.fail"), "");

    int blocks = 0;
    ModalScript script;
    script.pushButton(IDYES);
    EXPECT_FALSE(CHKFORUPDATE([&](int, int, const QString&) { ++blocks; }));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].caption, u"Fehler");
    // The German reason first, the client library's words only as the detail.
    EXPECT_TRUE(boxes[1].text.startsWith(
        QStringLiteral("Die Datei sp150302.exe konnte nicht vollständig geladen werden (Systemmeldung: ")))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(
        boxes[2].text.startsWith(QStringLiteral("Ich konnte das Servicepack 150302\r\nnicht speichern!\r\n(Fehler: ")))
        << boxes[2].text.toStdString();
    EXPECT_FALSE(boxes[2].text.contains(QStringLiteral("geheim")));
    EXPECT_LE(blocks, 2);  // at most the 6000 bytes before the error
    EXPECT_TRUE(dataFiles().empty()) << dataFiles().join(u' ').toStdString();
}

// A disk that cannot take the whole pack (here the process's limit on the size of files, which
// cuts a write off as a full disk does) though every block was received: the last blocks, still
// on their way to the disk when the file is closed, do not reach it. The pack is not given out
// as downloaded, the box says it could not be saved, and no part of it stays.
TEST_F(ServicePackCheck, APackTheDiskCannotHoldWholeIsNeitherKeptNorToldAsDownloaded) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), pattern(5000));

    ModalScript script;
    script.pushButton(IDYES);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 3000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool downloaded = CHKFORUPDATE();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(downloaded);
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(
        boxes[1].text.startsWith(QStringLiteral("Ich konnte das Servicepack 150302\r\nnicht speichern!\r\n(Fehler: ")))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(dataFiles().empty()) << dataFiles().join(u' ').toStdString();
}

// A download whose local file cannot be made says so in the box that it could not be saved.
TEST_F(ServicePackCheck, ALocalFileThatCannotBeMadeIsNamedInTheBox) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), pattern(6000));
    // A directory where the download's claim file would go (as root, a read-only one would not do).
    ASSERT_TRUE(QDir().mkpath(local(QStringLiteral("sp150302.exe.lock"))));
    ModalScript script;
    script.pushButton(IDYES);
    EXPECT_FALSE(CHKFORUPDATE());
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("Ich konnte das Servicepack 150302\r\nnicht speichern!\r\n(Fehler: Die Datei ") +
                  gcDBKPath + QStringLiteral("sp150302.exe konnte nicht angelegt werden)"));
    EXPECT_TRUE(dataFiles().empty()) << dataFiles().join(u' ').toStdString();
}

}  // namespace

namespace {

// A second online update that arrives while the first one's download runs its loop (a client's
// ONLINEUPDATE, the menu) is refused at once: it would download the same pack into the same
// temporary file and, ending first, have the first take the finished pack away.
TEST_F(ServicePackCheck, ASecondUpdateDuringTheDownloadIsRefusedAndThePackStays) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    const QByteArray body = pattern(12000);
    onServer(QStringLiteral("marov5/sp150302.exe"), body);
    ModalScript script;
    // Yes for the first question, and for a second one should the second update ask.
    script.pushButton(IDYES).pushButton(IDYES);
    MYSHELLWINDOW shell;
    bool second = false;
    bool running = false;
    bool secondAnswer = true;
    EXPECT_TRUE(CHKFORUPDATE([&](int, int, const QString&) {
        if (second) return;
        second = true;
        running = OnlineUpdateRun::Running();
        secondAnswer = CHKFORUPDATE();
        ONLINEUPDATE(shell);
    }));
    EXPECT_TRUE(running);
    EXPECT_FALSE(secondAnswer);
    EXPECT_FALSE(OnlineUpdateRun::Running()) << "the check is over";
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ich habe das Servicepack 150302")));
    // The shell's request is told why nothing happens.
    EXPECT_EQ(boxes[1].caption, QStringLiteral("Online-Update"));
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("Das Online-Update läuft bereits.\r\nBitte warten Sie, bis der Download beendet ist."));
    EXPECT_TRUE(boxes[2].text.startsWith(QStringLiteral("Nach Beenden von Korvalin Marovelion 5")));
    QFile file(local(QStringLiteral("sp150302.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_EQ(dataFiles(), QStringList{QStringLiteral("sp150302.exe")});
}

// The download shows its progress in its dialog, whose "&Abbrechen" ends it: nothing is left
// behind and the reason is given.
TEST_F(ServicePackCheck, TheDownloadShowsItsProgressAndCanBeCancelled) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), pattern(20000));
    ModalScript script;
    script.pushButton(IDYES);
    int calls = 0;
    QString shown;
    EXPECT_FALSE(CHKFORUPDATE([&](int, int, const QString&) {
        if (++calls != 2) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("PBABBRUCH"));
            auto* status = w->findChild<QLabel*>(QStringLiteral("FTDOWNLOAD"));
            if (!cancel || !status || !w->isVisible()) continue;
            shown = status->text();
            cancel->click();
        }
    }));
    EXPECT_EQ(shown, QStringLiteral("Download von Datei sp150302.exe (5000 von 20000 Bytes)"));
    EXPECT_EQ(calls, 2) << "the download ends at the block after the cancel";
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("Der Download wurde abgebrochen")))
        << boxes[1].text.toStdString();
    EXPECT_EQ(dataFiles(), QStringList{});
}

}  // namespace

namespace {

// --- Two workstations on one data directory ---------------------------------------------------

// The second workstation of the test below: this test binary run again, on the same data
// directory, SYS folder and registry (the server's settings), answering Yes.
KV_TEST_CHILD_ENTRY(ServicePackWorkstation) {
    const QString dbk = qEnvironmentVariable("KORVALIN_PACK_DBK");
    if (dbk.isEmpty()) return 2;
    gcDBKPath = platform::fs::windowsPath(dbk) + u'\\';
    gcSYSPath = platform::fs::windowsPath(qEnvironmentVariable("KORVALIN_PACK_SYS")) + u'\\';
    ModalScript script;
    script.pushButton(IDYES);
    const bool downloaded = CHKFORUPDATE();
    printf("ergebnis %d\n", downloaded ? 1 : 0);
    for (const auto& box : script.requests(ModalKind::MessageBox))
        printf("box %s\n", qPrintable(QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral("|"))));
    fflush(stdout);
    return 0;
}

QStringList runSecondWorkstation(const QString& dbk, const QString& sys) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVALIN_PACK_DBK"), dbk);
    env.insert(QStringLiteral("KORVALIN_PACK_SYS"), sys);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), testing_env::childArguments("ServicePackWorkstation"));
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    QStringList lines;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("ergebnis ") || line.startsWith("box ")) lines << QString::fromUtf8(line);
    return lines;
}

// A second workstation asks for the same pack while the first one downloads it: it is told
// that the download runs elsewhere, writes nothing, and the first one's pack arrives whole.
TEST_F(ServicePackCheck, ASecondWorkstationDuringTheDownloadIsToldAndThePackArrivesWhole) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    const QByteArray body = pattern(12000);
    onServer(QStringLiteral("marov5/sp150302.exe"), body);
    ModalScript script;
    script.pushButton(IDYES);
    QStringList second;
    QStringList filesDuring;
    EXPECT_TRUE(CHKFORUPDATE([&](int, int, const QString&) {
        if (!second.isEmpty()) return;
        second = runSecondWorkstation(dbk_, sys_);
        filesDuring = dataFiles();
    }));
    ASSERT_EQ(second.size(), 3) << second.join(u'\n').toStdString();
    EXPECT_EQ(second[0], QStringLiteral("ergebnis 0"));
    EXPECT_TRUE(second[1].startsWith(QStringLiteral("box Ich habe das Servicepack 150302"))) << second[1].toStdString();
    EXPECT_EQ(second[2], QStringLiteral("box Das Servicepack 150302 wird gerade an einem anderen Arbeitsplatz "
                                        "heruntergeladen.|Bitte versuchen Sie es später noch einmal."));
    // During the download: the claim and this run's own temporary file, nothing of the second.
    ASSERT_EQ(filesDuring.size(), 2) << filesDuring.join(u' ').toStdString();
    EXPECT_TRUE(filesDuring.contains(QStringLiteral("sp150302.exe.lock")));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Nach Beenden von Korvalin Marovelion 5")));
    QFile file(local(QStringLiteral("sp150302.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_EQ(dataFiles(), QStringList{QStringLiteral("sp150302.exe")});
}

// A pack another workstation finished while this one downloaded is never removed or replaced;
// what killed downloads left under their temporary names is cleared away; the pack is readable
// as the user's new files are.
TEST_F(ServicePackCheck, APackFinishedElsewhereStaysAndLeftoversOfKilledRunsGo) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), pattern(12000));
    ASSERT_TRUE(testing_env::writeFile(local(QStringLiteral("sp150302.exe.0badf00d.part")), "abgebrochen"));
    ASSERT_TRUE(testing_env::writeFile(local(QStringLiteral("sp150302.exe.part")), "abgebrochen"));
    ModalScript script;
    script.pushButton(IDYES);
    bool written = false;
    EXPECT_TRUE(CHKFORUPDATE([&](int, int, const QString&) {
        if (written) return;
        written = true;
        ASSERT_TRUE(testing_env::writeFile(local(QStringLiteral("sp150302.exe")), "vom anderen Arbeitsplatz"));
    }));
    const auto boxes = script.requests(ModalKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Nach Beenden von Korvalin Marovelion 5")));
    QFile file(local(QStringLiteral("sp150302.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("vom anderen Arbeitsplatz"));
    EXPECT_EQ(dataFiles(), QStringList{QStringLiteral("sp150302.exe")});
}

TEST_F(ServicePackCheck, TheDownloadedPackGetsTheModeOfTheUsersNewFiles) {
    installed("5 100102");
    onServer(QStringLiteral("marov5/version.dat"), "5 150302");
    onServer(QStringLiteral("marov5/sp150302.exe"), pattern(3000));
    const mode_t saved = ::umask(002);
    ModalScript script;
    script.pushButton(IDYES);
    const bool downloaded = CHKFORUPDATE();
    ::umask(saved);
    ASSERT_TRUE(downloaded);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(local(QStringLiteral("sp150302.exe"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}

}  // namespace
