#include "app/catalogue/pages/line_types.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace marovelion;

namespace {

struct NamesCase {
    const char* what;
    QByteArray content;
    QStringList names;
    int logLines;
};

// A text as a Windows editor's "Unicode" save writes it: the mark, then UTF-16.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

TEST(LineTypeNames, HeaderLinesNameTheTypesAndTheRestIsPassedOver) {
    const NamesCase cases[] = {
        {"header and pattern", "*DASHED,Gestrichelt __ __ __\nA,.5,-.25\n", {"DASHED"}, 0},
        {"comments, pattern lines and blanks name nothing", ";;*KEIN,Kommentar\nA,.5\n\n   \n", {}, 0},
        {"asterisk directly before the comma", "*,leer\nA,1\n", {""}, 0},
        {"asterisk line without a comma", "*OHNEKOMMA\nA,1\n", {}, 1},
        {"blank before the comma is kept", "*MIT BLANK ,Text\nA,1\n", {"MIT BLANK "}, 0},
        {"case and order kept, duplicates stay",
         "*zwei,b\nA,1\n*Eins,a\nA,1\n*zwei,c\nA,1\n",
         {"zwei", "Eins", "zwei"},
         0},
        {"only the first comma ends the name", "*A,B,C\nA,1\n", {"A"}, 0},
        {"CR LF line ends", "*CENTER,Mitte\r\nA,1.25,-.25,.25,-.25\r\n", {"CENTER"}, 0},
        {"a header without its pattern still names its type", "*NUR,Kopf\n*DANN,Kopf\nA,1\n", {"NUR", "DANN"}, 1},
        {"comments between header and pattern", "*MIT,Kommentar\n;; dazwischen\n\nA,1\n", {"MIT"}, 0},
        {"pattern missing at the end of the file", "*LETZTE,ohne Muster", {"LETZTE"}, 1},
        {"a line that holds a NUL byte", QByteArray("*KA\0PUTT,x\nA,1\n*GUT,y\nA,1\n", 24), {"GUT"}, 1},
        {"Windows-1252 text", "*GR\xc4NZE,Text\nA,1\n", {QStringLiteral("GRÄNZE")}, 0},
        {"UTF-8 text", "*GR\xc3\x84NZE,Text\nA,1\n", {QStringLiteral("GRÄNZE")}, 0},
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF*GR\xc3\x84NZE,Text\nA,1\n", {QStringLiteral("GRÄNZE")}, 0},
        {"UTF-16 little endian with its mark",
         utf16(QStringLiteral("*GRÄNZE,Text\r\nA,1\r\n*ZWEI,x\r\nA,1\r\n"), false),
         {QStringLiteral("GRÄNZE"), QStringLiteral("ZWEI")},
         0},
        {"UTF-16 big endian with its mark",
         utf16(QStringLiteral("*GRÄNZE,Text\nA,1\n"), true),
         {QStringLiteral("GRÄNZE")},
         0},
        {"a header must start the line", " *EINGERUECKT,x\nA,1\n", {}, 0},
        {"empty file", "", {}, 0},
    };
    for (const NamesCase& c : cases) {
        QStringList log;
        const QStringList names = lineTypeNames(c.content, QStringLiteral("Z:\\SUPPORT\\TEST.LIN"),
                                                [&log](const QString& line) { log << line; });
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(log.size(), c.logLines) << c.what << ": " << log.join(u'|').toStdString();
        for (const QString& line : log)
            EXPECT_TRUE(line.startsWith(QStringLiteral("Linientypdatei Z:\\SUPPORT\\TEST.LIN, Zeile ")))
                << line.toStdString();
    }
}

TEST(LineTypeNames, TheLogLineNamesTheLine) {
    QStringList log;
    lineTypeNames("*A,x\nA,1\n*KAPUTT\n", QStringLiteral("X.LIN"), [&log](const QString& l) { log << l; });
    EXPECT_EQ(log, QStringList{QStringLiteral("Linientypdatei X.LIN, Zeile 3: Kopfzeile ohne Komma übergangen")});
}

// A support path of two directories with the standard files of both systems and others.
class LineTypeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        first = testing_env::freshDir(QStringLiteral("acad/support"));
        second = testing_env::freshDir(QStringLiteral("acad/projekt"));
        ASSERT_TRUE(testing_env::writeFile(first + "/acad.lin", "*IMPERIAL,x\nA,1\n"));
        ASSERT_TRUE(testing_env::writeFile(first + "/ACADISO.LIN", "*METRISCH,x\nA,1\n"));
        ASSERT_TRUE(testing_env::writeFile(first + "/Project.Lin", "*PROJEKT,x\nA,1\n*DASHED,x\nA,1\n"));
        ASSERT_TRUE(testing_env::writeFile(first + "/MYACAD.LIN", "*MEINE,x\nA,1\n"));
        ASSERT_TRUE(testing_env::writeFile(first + "/KEINE.TXT", "*TEXT,x\nA,1\n"));
        ASSERT_TRUE(testing_env::writeFile(second + "/WEITERE.LIN", "*DASHED,x\nA,1\n"));
        path = {platform::fs::windowsPath(first), platform::fs::windowsPath(second)};
    }
    QString first, second;
    QStringList path;
};

TEST_F(LineTypeFiles, TheMeasurementChoosesTheStandardFile) {
    struct Case {
        bool metric;
        QStringList names;
    };
    const Case cases[] = {
        // MYACAD.LIN contains "ACAD.LIN" and counts as the imperial file.
        {true, {"continuous", "METRISCH", "PROJEKT", "DASHED", "DASHED"}},
        {false, {"continuous", "IMPERIAL", "MEINE", "PROJEKT", "DASHED", "DASHED"}},
    };
    for (const Case& c : cases) {
        QStringList log;
        // Within a directory in the listing's order, which is by name.
        EXPECT_EQ(READLINETYPES(path, c.metric, [&log](const QString& l) { log << l; }), c.names) << c.metric;
        EXPECT_TRUE(log.isEmpty());
    }
}

TEST_F(LineTypeFiles, FilesAreNamedByTheirDirectory) {
    const QStringList files = lineTypeFiles({path[1]}, true);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("\\WEITERE.LIN"))) << files[0].toStdString();
    EXPECT_TRUE(platform::fs::nativePath(files[0]).ok());
}

// The empty entry lists the root of the current drive, not its current directory: drive L:
// holds one file at its root and another where the current directory is.
TEST_F(LineTypeFiles, TheEmptyEntryIsTheRootOfTheCurrentDrive) {
    const QString drive = testing_env::freshDir(QStringLiteral("laufwerk"));
    ASSERT_TRUE(testing_env::writeFile(drive + "/WURZEL.LIN", "*WURZEL,x\nA,1\n"));
    ASSERT_TRUE(testing_env::writeFile(drive + "/UNTER/UNTEN.LIN", "*UNTEN,x\nA,1\n"));
    struct OnDriveL {
        const QString before = QDir::currentPath();
        explicit OnDriveL(const QString& root) {
            qputenv("KORVALIN_DRIVES", QFile::encodeName(QStringLiteral("L=") + root));
            platform::fs::reloadDriveMap();
        }
        ~OnDriveL() {
            qunsetenv("KORVALIN_DRIVES");
            platform::fs::reloadDriveMap();
            (void)platform::fs::setCurrentDirectory(platform::fs::windowsPath(before));
        }
    } onDriveL(drive);
    ASSERT_TRUE(platform::fs::setCurrentDirectory(QStringLiteral("L:\\UNTER")).ok());
    EXPECT_EQ(lineTypeFiles({QString()}, true), QStringList{QStringLiteral("L:\\WURZEL.LIN")});
    EXPECT_EQ(READLINETYPES({QString()}, true), (QStringList{"continuous", "WURZEL"}));
}

TEST_F(LineTypeFiles, NoFilesGiveContinuousAloneAndAMissingDirectoryIsPassedOver) {
    EXPECT_EQ(READLINETYPES({QStringLiteral("Z:\\GIBT\\ES\\NICHT")}, true), QStringList{QStringLiteral("continuous")});
}

TEST_F(LineTypeFiles, AReadOnlyFileStillNamesItsTypes) {
    const QString file = second + "/WEITERE.LIN";
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // The permission alone proves nothing where the tests run as root, who may write any file:
    // the kernel's close events tell whether the reader opened the file for writing.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
    EXPECT_EQ(READLINETYPES({path[1]}, true), (QStringList{"continuous", "DASHED"}));
    int closedAfterReading = 0;
    int closedAfterWriting = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            closedAfterReading += (event->mask & IN_CLOSE_NOWRITE) != 0;
            closedAfterWriting += (event->mask & IN_CLOSE_WRITE) != 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_GE(closedAfterReading, 1) << "the file was not read at all";
    EXPECT_EQ(closedAfterWriting, 0) << "the file was opened for writing";
}

// A FIFO under a line-type file's name is no file to read: it is left out, and the reading goes on.
TEST_F(LineTypeFiles, AFifoOfALineTypeFilesNameIsLeftOut) {
    const QString dir = testing_env::freshDir(QStringLiteral("acad/fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/WARTET.LIN").constData(), 0600), 0);
    ASSERT_TRUE(testing_env::writeFile(dir + "/DA.LIN", "*DA,x\nA,1\n"));
    QStringList log;
    const QStringList names =
        READLINETYPES({platform::fs::windowsPath(dir)}, true, [&log](const QString& l) { log << l; });
    EXPECT_EQ(names, (QStringList{"continuous", "DA"}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("WARTET.LIN nicht lesbar, übergangen"))) << log[0].toStdString();
}

TEST_F(LineTypeFiles, AFileThatCannotBeOpenedIsLoggedAndLeftOut) {
    // A dangling link is listed by its name but cannot be opened.
    const QString dir = testing_env::freshDir(QStringLiteral("acad/kaputt"));
    ASSERT_TRUE(QFile::link(dir + "/nirgends.txt", dir + "/WEG.LIN"));
    ASSERT_TRUE(testing_env::writeFile(dir + "/DA.LIN", "*DA,x\nA,1\n"));
    QStringList log;
    const QStringList names =
        READLINETYPES({platform::fs::windowsPath(dir)}, true, [&log](const QString& l) { log << l; });
    EXPECT_EQ(names, (QStringList{"continuous", "DA"}));
    ASSERT_EQ(lineTypeFiles({platform::fs::windowsPath(dir)}, true).size(), 2u)
        << "the listing holds the dangling link";
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("WEG.LIN nicht lesbar, übergangen"))) << log[0].toStdString();
}

}  // namespace

namespace {

// The simulator's line-type files: the same types in both systems.
TEST(SimulatorLineTypes, BothStandardFilesNameTheSameTypesWithoutComplaint) {
    const QString support = platform::fs::windowsPath(testing_env::sourceDir() + "/tools/acadsim/support");
    const QStringList expected{"continuous", "STRICHLINIE", "STRICHPUNKT", "PUNKTLINIE",
                               "ZWEIPUNKT",  "LANGSTRICH",  "GRENZE"};
    for (bool metric : {true, false}) {
        QStringList log;
        EXPECT_EQ(READLINETYPES({support}, metric, [&log](const QString& l) { log << l; }), expected) << metric;
        EXPECT_TRUE(log.isEmpty()) << log.join(u'|').toStdString();
        const QStringList files = lineTypeFiles({support}, metric);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].toUpper().endsWith(metric ? "\\ACADISO.LIN" : "\\ACAD.LIN"));
    }
}

}  // namespace
