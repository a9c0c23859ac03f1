/*
 * Checks the settings-file functions against real files on disk. A fixture gives each test a
 * directory and one file known under two names: tests put raw bytes through the native path, call
 * the functions with the Windows path, then compare return values and, after writes, the exact
 * bytes. Reading the bytes back directly matters because a reader and a writer sharing the same
 * mistake about encoding or line ends would still agree with each other. The later tests turn to
 * refusals, which must leave the file untouched, and to several threads writing at once.
 */
#include "platform/ini/ini_file.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/fifo.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform::ini {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Runs before each test, so no test sees another's file. The settings file itself is not
    // created here: a test that calls no put() starts with a missing file.
    void SetUp() override {
        dir = testing_env::freshDir("ini");
        ASSERT_FALSE(dir.isEmpty());
        path = dir + "/Korvalin.ini";
        win = platform::fs::windowsPath(path);
    }
    // The ASSERT needs a function returning void, and when it fails it leaves only put(); the test
    // body goes on with whatever the file holds.
    void put(const QByteArray& bytes) { ASSERT_TRUE(testing_env::writeFile(path, bytes)); }
    // Gives an empty array when the file cannot be opened, so an empty result does not tell a
    // missing file from an empty one. Tests that care ask QFile::exists.
    QByteArray content() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // dir and path are native spellings, win is the Windows spelling of path.
    QString dir, path, win;
};

TEST_F(IniFileTest, WindowsPathInOtherCaseOpensTheExistingFile) {
    // The file /…/ini/Korvalin.ini reached as Z:\…\INI\korvalin.INI.
    put("[System]\r\nLogging=1\r\n");
    // toUpper changes the directories as well as the file name, so each component has to be
    // matched without regard to case, not just the last.
    const QString upper = platform::fs::windowsPath(dir).toUpper() + "\\korvalin.INI";
    EXPECT_EQ(readString(upper, "SYSTEM", "logging"), "1");
    ASSERT_TRUE(writeString(upper, "System", "Language", "DEUTSCH").ok());
    EXPECT_EQ(content(), "[System]\r\nLogging=1\r\nLanguage=DEUTSCH\r\n");
    // If the write had taken the given spelling literally, a second file korvalin.INI would lie
    // beside the first on a case-sensitive file system.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"Korvalin.ini"}));
}

TEST_F(IniFileTest, UpperCaseWindowsPathOpensAFileUnderTmp) {
    // /tmp/x/Korvalin.ini reached as Z:\TMP\X\korvalin.INI. Other test runs may use the same
    // file at the same time, so it is replaced atomically with the same content and left.
    ASSERT_TRUE(QDir().mkpath("/tmp/x"));
    QSaveFile f("/tmp/x/Korvalin.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Verzeichnisse]\nAutoCAD=C:\\ACAD\n");
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(platform::fs::nativePath("Z:\\TMP\\X\\korvalin.INI").value(), "/tmp/x/Korvalin.ini");
    EXPECT_EQ(readString("Z:\\TMP\\X\\korvalin.INI", "verzeichnisse", "AUTOCAD"), "C:\\ACAD");
}

TEST_F(IniFileTest, LookupRules) {
    // Each line breaks or bends one rule: a key before any section, blanks around name and value,
    // a repeated key, an empty value, quotes in pairs and a lone one, a line without '=', an empty
    // key, and a second section that differs only in case and blanks.
    put("; Kommentar\n"
        "vor=der Sektion\n"
        "[Allgemein]\n"
        "  Name  =  Wert mit Blanks  \n"
        "name=zweiter\n"
        "Leer=\n"
        "Quote=\"  in Quotes  \"\n"
        "Single='x'\n"
        "Halb=\"offen\n"
        "kaputte Zeile ohne Gleich\n"
        "=ohne Schlüssel\n"
        "[ allgemein ]\n"
        "Nur=in der zweiten\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } const cases[] = {
        {"allgemein", "NAME", "Wert mit Blanks"}, {"Allgemein", "Leer", ""},
        {"Allgemein", "Quote", "  in Quotes  "},  {"Allgemein", "Single", "x"},
        {"Allgemein", "Halb", "\"offen"},         {"Allgemein", "Nur", "<default>"},  // the first section wins
        {"Allgemein", "vor", "<default>"},        {"Fehlt", "Name", "<default>"},
    };
    // "<default>" does not occur in the file, so it can only come from a missing entry. That
    // separates "Leer", present and empty, from "Nur", which stands only in the second section.
    for (const Case& c : cases) {
        EXPECT_EQ(readString(win, c.section, c.key, "<default>"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
    EXPECT_TRUE(hasKey(win, "ALLGEMEIN", "leer"));
    EXPECT_FALSE(hasKey(win, "ALLGEMEIN", "kaputte Zeile ohne Gleich"));
    // "[ allgemein ]" trims and folds to the name already listed, so it adds nothing.
    EXPECT_EQ(sections(win), QStringList({"Allgemein"}));
    // The second "name" is a repeat, and the lines without '=' or without a key are no entries.
    // "Nur" is left out because only the first section is looked at.
    EXPECT_EQ(keys(win, "allgemein"), QStringList({"Name", "Leer", "Quote", "Single", "Halb"}));
}

TEST_F(IniFileTest, ReadIntAsTheProfileFunction) {
    put("[N]\na=42\nb= -7 \nc=12abc\nd=abc\ne=0x1F\nf=\ng=4294967295\n");
    EXPECT_EQ(readInt(win, "n", "a"), 42);
    EXPECT_EQ(readInt(win, "n", "b"), -7);
    EXPECT_EQ(readInt(win, "n", "c"), 12);
    // The default 5 must not appear: the entry exists, and text without leading digits counts as
    // 0. The same holds for the empty value of f.
    EXPECT_EQ(readInt(win, "n", "d", 5), 0);
    EXPECT_EQ(readInt(win, "n", "e"), 31);
    EXPECT_EQ(readInt(win, "n", "f", 5), 0);
    // 4294967295 is 2^32 - 1; kept in 32 bits and read as signed it is -1, so a large value wraps
    // instead of being capped.
    EXPECT_EQ(readInt(win, "n", "g"), -1);
    EXPECT_EQ(readInt(win, "n", "missing", 9), 9);
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine) {
    const QByteArray before =
        "; Einstellungen\r\n[A]\r\nx = 1 ; alt\r\n\r\n[B]\r\nY=2\r\n  ; eingerückt\r\n\r\n[a]\r\nx=spät\r\n";
    put(before);
    // The whole text after '=' is the value, so "; alt" goes with the 1: "x = 1 ; alt" becomes
    // "x=neu", with the file's x and not the caller's X. The later [a] keeps its own x.
    ASSERT_TRUE(writeString(win, "a", "X", "neu").ok());
    // The new line goes after the last line of [B] that is not blank, here the indented comment,
    // so the blank line still separates the sections.
    ASSERT_TRUE(writeString(win, "B", "z", "3").ok());
    ASSERT_TRUE(writeString(win, "C", "k", "v").ok());
    EXPECT_EQ(content(),
              "; Einstellungen\r\n[A]\r\nx=neu\r\n\r\n[B]\r\nY=2\r\n  ; eingerückt\r\nz=3\r\n\r\n"
              "[a]\r\nx=spät\r\n[C]\r\nk=v\r\n");
    EXPECT_EQ(readString(win, "A", "x"), "neu");
}

TEST_F(IniFileTest, KeepsLineEndsAndAddsToALastLineWithoutEnd) {
    // The last line has no line end. It must get one before y is added, or the two would run
    // together as "x=1y=2"; the file's own "\n" is used, not CR LF.
    put("[A]\nx=1");
    ASSERT_TRUE(writeString(win, "A", "y", "2").ok());
    EXPECT_EQ(content(), "[A]\nx=1\ny=2\n");
}

TEST_F(IniFileTest, NewFileIsWindows1252WithCrLf) {
    ASSERT_FALSE(QFile::exists(path));
    EXPECT_EQ(readString(win, "S", "k", "d"), "d");
    ASSERT_TRUE(writeString(win, "Größe", "Maß", "Bär").ok());
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the "e" of the name is one.
    EXPECT_EQ(content(),
              "[Gr\xF6\xDF"
              "e]\r\nMa\xDF=B\xE4r\r\n");
    // Matching without regard to case has to cover letters beyond ASCII: Ö finds ö.
    EXPECT_EQ(readString(win, "GRÖßE", "maß"), "Bär");
}

TEST_F(IniFileTest, KeepsTheEncodingOfTheFile) {
    // Windows-1252, including a byte Windows leaves undefined (0x81) and the euro sign (0x80).
    put("[S]\r\nk=\x80\x81\xE4\r\n");
    // The undefined byte 0x81 is read as U+0081 rather than a replacement character. Only so can
    // the next write put the same byte back.
    EXPECT_EQ(readString(win, "S", "k"), QString::fromUtf8("€\u0081ä"));
    ASSERT_TRUE(writeString(win, "S", "n", "ü").ok());
    EXPECT_EQ(content(), "[S]\r\nk=\x80\x81\xE4\r\nn=\xFC\r\n");

    put("[S]\nk=\xC3\xA4\n");  // valid UTF-8
    // The same ä as in the file before, but C3 A4 is a valid UTF-8 sequence, so the file counts as
    // UTF-8 and the ü added below takes two bytes, C3 BC, instead of FC.
    EXPECT_EQ(readString(win, "s", "K"), QString::fromUtf8("ä"));
    ASSERT_TRUE(writeString(win, "S", "n", "ü").ok());
    EXPECT_EQ(content(), "[S]\nk=\xC3\xA4\nn=\xC3\xBC\n");

    put("\xEF\xBB\xBF[S]\nk=1\n");  // UTF-8 with byte-order mark
    // The mark must be taken off before the lines are read, or the first line would not begin with
    // '[' and [S] would not be found.
    EXPECT_EQ(readString(win, "S", "k"), "1");
    ASSERT_TRUE(writeString(win, "S", "n", "ü").ok());
    EXPECT_EQ(content(), "\xEF\xBB\xBF[S]\nk=1\nn=\xC3\xBC\n");
}

// A character a Windows-1252 file has no byte for is refused with a message before anything is
// stored (it would come back as '?'); a UTF-8 file takes it.
TEST_F(IniFileTest, ACharacterTheFilesEncodingCannotHoldIsRefusedAndNothingChanges) {
    // shown is the character the message has to quote. In the first value both Ł and ź lack a
    // byte, while ó has one; the first is the one looked for. The last case is two QChars long,
    // and the message must hold the whole pair.
    const struct {
        const char* what;
        QString section, key, value;
        QString shown;
    } cases[] = {
        {"value", "S", "k", QString::fromUtf8("Plan \u0141\u00f3d\u017a"), QString::fromUtf8("\u0141")},
        {"key", "S", QString::fromUtf8("\u0416"), "1", QString::fromUtf8("\u0416")},
        {"section", QString::fromUtf8("Neu\u2192"), "k", "1", QString::fromUtf8("\u2192")},
        {"pair of surrogates", "S", "k", QString::fromUtf8("Ort \U0001F3E0"), QString::fromUtf8("\U0001F3E0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lone byte 0x80 is not valid UTF-8, which makes this a Windows-1252 file.
        put("[S]\r\nk=\x80"
            "alt\r\n");
        const platform::Status s = writeString(win, c.section, c.key, c.value);
        ASSERT_FALSE(s.ok());
        EXPECT_TRUE(s.is(platform::ErrorKind::Refused));
        EXPECT_TRUE(s.message().contains(u'"' + c.shown + u'"')) << s.message().toStdString();
        EXPECT_EQ(content(),
                  "[S]\r\nk=\x80"
                  "alt\r\n");
    }
    // No file comes into being for a value it could not hold.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(writeString(win, "S", "k", QString::fromUtf8("\u0141")).ok());
    EXPECT_FALSE(QFile::exists(path));
    // What Windows-1252 holds, the euro sign among it, is stored.
    put("[S]\r\nk=alt\r\n");
    ASSERT_TRUE(writeString(win, "S", "k", QString::fromUtf8("\u20ac \u00e4\u00df")).ok());
    EXPECT_EQ(content(), "[S]\r\nk=\x80 \xE4\xDF\r\n");
    // A UTF-8 file stores every character.
    put("[S]\nk=\xC3\xA4\n");
    // The write replaces the only non-ASCII character that marked the file as UTF-8. The new value
    // brings others, so the next read still decodes it as UTF-8.
    ASSERT_TRUE(writeString(win, "S", "k", QString::fromUtf8("\u0141\u00f3d\u017a")).ok());
    EXPECT_EQ(readString(win, "S", "k"), QString::fromUtf8("\u0141\u00f3d\u017a"));
}

TEST_F(IniFileTest, ReadsFreshOnEveryCall) {
    put("[S]\nk=1\n");
    EXPECT_EQ(readString(win, "S", "k"), "1");
    // Same length as before and written right after it, so a cache that went by size or a coarse
    // time stamp would still answer "1".
    put("[S]\nk=2\n");
    EXPECT_EQ(readString(win, "S", "k"), "2");
}

TEST_F(IniFileTest, DeleteKeyAndSection) {
    put("[A]\nk=1\nk=2\nm=3\n[B]\nx=1\n; Ende\n");
    ASSERT_TRUE(deleteKey(win, "a", "K").ok());
    // Only the first k was removed, so the second one, hidden until now, becomes the value.
    EXPECT_EQ(readString(win, "A", "k"), "2");
    ASSERT_TRUE(deleteKey(win, "a", "fehlt").ok());
    // A section runs to the next header or the end of the file, so the comment "; Ende" goes with
    // [B].
    ASSERT_TRUE(deleteSection(win, "b").ok());
    EXPECT_EQ(content(), "[A]\nk=2\nm=3\n");
    ASSERT_TRUE(deleteSection(win, "nicht da").ok());
}

TEST_F(IniFileTest, ValuesCannotAddLinesAndBadNamesAreRefused) {
    ASSERT_TRUE(writeString(win, "S", "k", "a\r\n[Evil]\nx=1").ok());
    EXPECT_EQ(sections(win), QStringList({"S"}));
    // CR LF counts as one break and gives one blank, not two.
    EXPECT_EQ(readString(win, "S", "k"), "a [Evil] x=1");
    // Written as "a=b=1" this would read back as key a with the value "b=1".
    EXPECT_FALSE(writeString(win, "S", "a=b", "1").ok());
    EXPECT_FALSE(writeString(win, "", "k", "1").ok());
    EXPECT_FALSE(writeString(win, "S]x", "k", "1").ok());
    EXPECT_FALSE(writeString(win, "S", "k\nl", "1").ok());
}

TEST_F(IniFileTest, BareNameIsInTheCurrentDirectory) {
    put("[System]\r\n");
    // Cutting at the last backslash leaves the directory of the file.
    ASSERT_TRUE(platform::fs::setCurrentDirectory(win.left(win.lastIndexOf('\\'))).ok());
    ASSERT_TRUE(writeString("KORVALIN.INI", "System", "Logging", "1").ok());
    EXPECT_EQ(content(), "[System]\r\nLogging=1\r\n");
    EXPECT_EQ(readString("korvalin.ini", "SYSTEM", "LOGGING"), "1");
}

TEST_F(IniFileTest, FailuresAreReported) {
    EXPECT_FALSE(writeString("Q:\\X.INI", "S", "k", "v").ok());
    // readString has no status to return, so a path that cannot be resolved looks like a missing
    // entry.
    EXPECT_EQ(readString("Q:\\X.INI", "S", "k", "d"), "d");
    const Status s = writeString(platform::fs::windowsPath(dir + "/fehlt/x.ini"), "S", "k", "v");
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains("Einstellungsdatei"));
}

// A FIFO under the settings file's name (the data directory is shared) is no settings file: an
// ordinary open would wait for a writer for ever, and what a writer sends are no settings. It
// reads as empty, and a write is refused and leaves it as it is.
TEST_F(IniFileTest, AFileThatIsNoRegularFileIsNeitherReadNorWritten) {
    // Declared outside the block so that the checks run after the FIFO's writer has ended.
    QString read;
    Status written;
    {
        // A writer that sends settings to whoever has the FIFO open for reading, until the end.
        const testing_env::FifoWriter fifo(path, "[System]\r\nLogging=1\r\n");
        ASSERT_TRUE(fifo.made());
        // The writer offers Logging=1, so "leer" shows that nothing it sent was taken.
        read = readString(win, "System", "Logging", "leer");
        written = writeString(win, "System", "Logging", "0");
    }
    EXPECT_EQ(read, "leer");
    EXPECT_FALSE(written.ok());
    // Would be true if the write had renamed a regular file over the FIFO.
    EXPECT_FALSE(QFileInfo(path).isFile()) << "the FIFO stays";
}

TEST_F(IniFileTest, WritesThroughASymbolicLink) {
    put("[S]\nk=1\n");
    const QString link = dir + "/link.ini";
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeString(platform::fs::windowsPath(link), "S", "k", "2").ok());
    // A rename onto the link's own name would have left a regular file here and the old value in
    // the target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(content(), "[S]\nk=2\n");
}

TEST_F(IniFileTest, GarbageNeverCrashes) {
    QByteArray junk;
    // 131 is odd, so the 256 byte values each come up once per 256 steps (7, 138, 13, ...), 16
    // times in all. NUL is among them, which is what makes the file binary.
    for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) % 256);
    put(junk + "\n[S]\nk=v\n" + junk);
    // Reading is not refused for binary data; only writing is.
    EXPECT_EQ(readString(win, "S", "k"), "v");
    // Binary bytes around it: the file is not a settings file, and a write would damage it.
    const Status s = writeString(win, "S", "k", "w");
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.message().contains(QStringLiteral("Binärdaten"))) << s.message().toStdString();
    EXPECT_EQ(content(), junk + "\n[S]\nk=v\n" + junk);
    EXPECT_EQ(readString(win, "S", "k"), "v");
}

QByteArray utf16(const QString& text, bool littleEndian) { return testing_env::utf16WithMark(text, littleEndian); }

// A file saved as "Unicode" by a Windows editor: read and written in UTF-16 with its mark, as
// the profile functions do, every other line kept.
TEST_F(IniFileTest, AUtf16FileIsReadAndWrittenInItsEncoding) {
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little endian" : "big endian");
        // Ł and ź have no Windows-1252 byte, so this comment line survives only if the file is
        // kept in UTF-16.
        put(utf16(QString::fromUtf8("; Einstellungen für Łódź\r\n[System]\r\nLogging=1\r\nName=Bär\r\n"),
                  littleEndian));
        EXPECT_EQ(readInt(win, "System", "Logging"), 1);
        EXPECT_EQ(readString(win, "system", "NAME"), QString::fromUtf8("Bär"));
        EXPECT_EQ(sections(win), QStringList{"System"});
        EXPECT_TRUE(unreadableReason(win).isEmpty());
        ASSERT_TRUE(writeString(win, "System", "Profil", QString::fromUtf8("Straße Ł")).ok());
        ASSERT_TRUE(writeString(win, "Neu", "k", "v").ok());
        EXPECT_EQ(content(), utf16(QString::fromUtf8("; Einstellungen für Łódź\r\n[System]\r\nLogging=1\r\n"
                                                     "Name=Bär\r\nProfil=Straße Ł\r\n[Neu]\r\nk=v\r\n"),
                                   littleEndian));
        EXPECT_EQ(readString(win, "System", "Profil"), QString::fromUtf8("Straße Ł"));
        ASSERT_TRUE(deleteKey(win, "System", "Logging").ok());
        EXPECT_EQ(readInt(win, "System", "Logging", 7), 7);
        EXPECT_TRUE(content().startsWith(littleEndian ? "\xFF\xFE;\0" : "\xFE\xFF\0;"));
    }
}

// A file that holds no settings is never written, whatever the write: the start-up told the
// user it stays as it is.
TEST_F(IniFileTest, AFileThatHoldsNoSettingsIsNeverWritten) {
    // The binary case gives its length, 8 + 10 = 18 bytes, because the literal would otherwise end
    // at its first NUL. It also holds "[System]", yet is refused. Plain UTF-16 text is full of
    // zero bytes and still not binary: the decoded characters count.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;  // "" for a settings file
    } cases[] = {
        {"binary", QByteArray("MZ\x90\x00\x03\x00\x00\x00[System]\r\n", 18), "Die Datei enthält Binärdaten"},
        {"text without a section", "Logging=1\r\nirgendwas\r\n",
         "Die Datei enthält keinen Abschnitt mit Einstellungen"},
        {"UTF-16 text without a section", utf16("Logging=1\r\n", true),
         "Die Datei enthält keinen Abschnitt mit Einstellungen"},
        {"UTF-16 with a NUL character", utf16(QStringLiteral("[S]\r\nk=") + QChar(u'\0') + "\r\n", true),
         "Die Datei enthält Binärdaten"},
        {"blanks only", "  \r\n\r\n", ""},
        {"a comment and a section", "; Kommentar\r\n[System]\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.bytes);
        EXPECT_EQ(unreadableReason(win), QString::fromUtf8(c.reason));
        const Status written = writeString(win, "System", "Profil", "A");
        const Status deleted = deleteSection(win, "System");
        // An empty reason marks a file that may be written. Its bytes have changed by now, so the
        // checks for refusal do not apply.
        if (!*c.reason) {
            EXPECT_TRUE(written.ok()) << written.message().toStdString();
            continue;
        }
        for (const Status& s : {written, deleted}) {
            ASSERT_FALSE(s.ok());
            EXPECT_TRUE(s.is(ErrorKind::Refused));
            // The message names the file as the caller spelled it, not by its native path.
            EXPECT_EQ(s.message(), QStringLiteral("Die Einstellungsdatei %1 kann nicht gelesen werden: %2. Sie wird "
                                                  "nicht verändert.")
                                       .arg(win, QString::fromUtf8(c.reason)));
        }
        EXPECT_EQ(content(), c.bytes);
    }
}

}  // namespace
}  // namespace platform::ini

namespace platform::ini {
namespace {

// Each write reads the whole file and replaces it, so two overlapping ones would drop an entry.
// Threads make this stricter than processes: POSIX record locks belong to the process and would
// not by themselves keep its threads apart.
TEST_F(IniFileTest, ConcurrentWritersLoseNoEntry) {
    put("[S]\r\n");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, since the loop changes it while the threads run; this is shared,
        // and they only read win.
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(writeString(win, "S", QStringLiteral("k%1_%2").arg(t).arg(i), "v").ok());
        });
    }
    for (std::thread& w : writers) w.join();
    // 4 threads with 25 different keys each; keys() lists a name once, so 100 means none was lost.
    EXPECT_EQ(keys(win, "S").size(), 100);
}

}  // namespace
}  // namespace platform::ini
