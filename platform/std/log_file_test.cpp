/*
 * Checks MV_LogFile by writing entries and reading the file back independently, and by calling its
 * static text helpers directly. The tables of texts run each case both ways, so the cleaning of a
 * text and its use by WriteDateTime are covered together. The remaining tests cover append against
 * emptying, lookup of a bare name, and names that cannot be opened as a log, where the object must
 * stay usable and report a reason.
 */
#include "platform/std/log_file.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/fifo.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened also gives empty content, so a check that something is absent
// proves little unless another check finds text that must be there.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the directory first, because opening a log creates a missing file but no missing
// directory. The result is in Windows spelling, ready for a file name to be appended.
QString windowsDir(const QString& sub) {
    const QString dir = testing_env::scratchDir() + u'/' + sub;
    QDir().mkpath(dir);
    return platform::fs::windowsPath(dir);
}

TEST(MV_LogFile, LinesCarryTheStampAndAreAppended) {
    const QString dir = windowsDir(QStringLiteral("log"));
    const QString name = dir + QStringLiteral("\\PC07.LOG");
    {
        MV_LogFile log(name, true);
        ASSERT_TRUE(log.IsOpen()) << log.status().message().toStdString();
        log.WriteDateTime(QStringLiteral("PC07\tStart..."));
        // The line is on disk before the log closes.
        EXPECT_TRUE(readFile(log.nativeFileName()).endsWith("PC07\tStart...\r\n"));
        // After Close the file is no longer open, so WriteDateTime returns at once and the next
        // text is dropped. The line count below would show it if it reached the file.
        log.Close();
        log.WriteDateTime(QStringLiteral("nach dem Schließen"));
    }
    {
        MV_LogFile again(name, true);
        again.WriteDateTime(QStringLiteral("Größe"));
    }
    const QString text = QString::fromUtf8(readFile(platform::fs::nativePath(name).value()));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Two entries, each ended by CR LF, split into three parts, the last one empty.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    const QRegularExpression layout(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d (.*)$"));
    auto m0 = layout.match(lines[0]);
    ASSERT_TRUE(m0.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(m0.captured(1), QStringLiteral("PC07\tStart..."));
    auto m1 = layout.match(lines[1]);
    ASSERT_TRUE(m1.hasMatch());
    EXPECT_EQ(m1.captured(1), QStringLiteral("Größe"));
    EXPECT_TRUE(lines[2].isEmpty());
    // One-digit days, months and hours are padded with a zero, which keeps the stamp at a fixed 19
    // characters.
    EXPECT_EQ(MV_LogFile::stamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), QStringLiteral("04.03.2026 05:06:07"));
}

TEST(MV_LogFile, EveryEntryIsOneLineWhateverBreaksItsTextHolds) {
    struct Case {
        QString text, line;
    };
    // Each break character gives its own blank, so CR LF becomes two. In the first case the text
    // after the break imitates a complete entry of PC99; it must stay on the line that begins with
    // eins. U+0085 is a control character too, but as a line break it becomes a blank and not an
    // escape.
    const Case cases[] = {
        {QStringLiteral("eins\r\n01.01.2026 00:00:00 PC99\tFREMD"),
         QStringLiteral("eins  01.01.2026 00:00:00 PC99\tFREMD")},
        {QStringLiteral("a\nb\rc"), QStringLiteral("a b c")},
        {QStringLiteral("a\vb\fc"), QStringLiteral("a b c")},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), QStringLiteral("a b c d")},
        {QStringLiteral("\r\n"), QStringLiteral("  ")},
        {QStringLiteral("Tab\tbleibt, Größe bleibt"), QStringLiteral("Tab\tbleibt, Größe bleibt")},
    };
    const QString name = windowsDir(QStringLiteral("eine")) + QStringLiteral("\E.LOG");
    {
        MV_LogFile log(name, false);
        for (const Case& c : cases) {
            EXPECT_EQ(MV_LogFile::oneLine(c.text), c.line);
            log.WriteDateTime(c.text);
        }
    }
    const QString text = QString::fromUtf8(readFile(platform::fs::nativePath(name).value()));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // One part for each case plus the empty one after the last CR LF; a CR LF let through from a
    // text would raise the count.
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << text.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The stamp has 19 characters and one blank follows it, so the entry's text starts at
        // index 20.
        EXPECT_EQ(lines[i].mid(20), cases[i].line);
        // A lone CR or LF would not change the split above, so each line is searched for them
        // separately.
        for (QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(0x2028)}) EXPECT_FALSE(lines[i].contains(c)) << i;
    }
}

// A client's text with a terminal's escape sequence or other control characters stays text in
// the log: each is written as a visible escape.
TEST(MV_LogFile, ControlCharactersAreWrittenAsVisibleEscapes) {
    struct Case {
        QString text, line;
    };
    // The code is written in upper-case hex with at least two digits: ESC is 27, hex 1b, and
    // becomes \x1B, while BEL is 7 and is padded to \x07. The second case starts with a NUL, which
    // must neither end the text nor vanish.
    const Case cases[] = {
        {QStringLiteral("rot \x1b[31mROT\x1b[0m"), QStringLiteral("rot \\x1B[31mROT\\x1B[0m")},
        {QString(QChar(0)) + QStringLiteral("a\u0007b\u0008c\u007f"), QStringLiteral("\\x00a\\x07b\\x08c\\x7F")},
        {QStringLiteral("C1 \u009b2J \u0090"), QStringLiteral("C1 \\x9B2J \\x90")},
        {QStringLiteral("Tab\tbleibt, Größe bleibt \u20ac"), QStringLiteral("Tab\tbleibt, Größe bleibt \u20ac")},
        {QStringLiteral("Zeile\r\nbleibt eine"), QStringLiteral("Zeile  bleibt eine")},
    };
    const QString name = windowsDir(QStringLiteral("steuer")) + QStringLiteral("\\S.LOG");
    {
        MV_LogFile log(name, false);
        for (const Case& c : cases) {
            EXPECT_EQ(MV_LogFile::oneLine(c.text), c.line);
            log.WriteDateTime(c.text);
        }
    }
    const QString text = QString::fromUtf8(readFile(platform::fs::nativePath(name).value()));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << text.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(lines[i].mid(20), cases[i].line);
        for (const QChar c : lines[i]) EXPECT_TRUE(c == u'\t' || c.category() != QChar::Other_Control) << i;
    }
}

// Characters that show nothing of their own, or turn what follows them (a bidirectional
// override makes the rest of a line read backwards, so a client could make its entry look like
// another), are written as visible escapes too; a character outside the basic plane stays.
TEST(MV_LogFile, InvisibleAndReorderingCharactersAreWrittenAsVisibleEscapes) {
    struct Case {
        QString text, line;
    };
    const Case cases[] = {
        {QStringLiteral("Datei \u202Etxt.exe"), QStringLiteral("Datei \\u202Etxt.exe")},
        {QStringLiteral("a\u200Bb\u200Dc\u2066d\u2069"), QStringLiteral("a\\u200Bb\\u200Dc\\u2066d\\u2069")},
        {QStringLiteral("\uFEFFan\u00ADfang \u061C"), QStringLiteral("\\uFEFFan\\u00ADfang \\u061C")},
        {QString(QChar(0xD800)) + QStringLiteral("x") + QString(QChar(0xDC00)), QStringLiteral("\\uD800x\\uDC00")},
        {QString::fromUcs4(U"Plan \U0001F600 bleibt"), QString::fromUcs4(U"Plan \U0001F600 bleibt")},
    };
    const QString name = windowsDir(QStringLiteral("unsichtbar")) + QStringLiteral("\\U.LOG");
    {
        MV_LogFile log(name, false);
        for (const Case& c : cases) {
            EXPECT_EQ(MV_LogFile::oneLine(c.text), c.line);
            log.WriteDateTime(c.text);
        }
    }
    const QString text = QString::fromUtf8(readFile(platform::fs::nativePath(name).value()));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << text.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[i].mid(20), cases[i].line) << i;
}

TEST(MV_LogFile, WithoutAppendTheFileStartsEmpty) {
    const QString name = windowsDir(QStringLiteral("neu")) + QStringLiteral("\\X.LOG");
    {
        MV_LogFile log(name, true);
        log.WriteDateTime(QStringLiteral("alt"));
    }
    {
        // The first log has gone out of scope; opening with append false empties the file before
        // anything new is written.
        MV_LogFile log(name, false);
        log.WriteDateTime(QStringLiteral("neu"));
    }
    const QByteArray content = readFile(platform::fs::nativePath(name).value());
    EXPECT_FALSE(content.contains("alt"));
    // Also guards the check above, which would pass on an unreadable or empty file.
    EXPECT_TRUE(content.contains("neu"));
}

TEST(MV_LogFile, ABareNameLiesInTheCurrentDirectory) {
    const QString dir = windowsDir(QStringLiteral("cwd"));
    ASSERT_TRUE(platform::fs::setCurrentDirectory(dir).ok());
    {
        MV_LogFile log(QStringLiteral("PC08.LOG"), true);
        log.WriteDateTime(QStringLiteral("hier"));
    }
    EXPECT_TRUE(readFile(testing_env::scratchDir() + QStringLiteral("/cwd/PC08.LOG")).contains("hier"));
}

// A FIFO under the log's name (the data directory is shared) is no log: an ordinary open would
// wait for a reader for ever, and the lines would go to whoever reads it. The log stays closed
// and says why; nothing is written into it.
TEST(MV_LogFile, AFifoUnderTheLogsNameIsNotWrittenTo) {
    const QString name = windowsDir(QStringLiteral("fifo")) + QStringLiteral("\\PC07.LOG");
    const QString fifoPath = platform::fs::nativePath(name).value();
    // A reader is there, so that an open for writing does not wait.
    const testing_env::FifoReader fifo(fifoPath);
    // The reader must exist before the log is opened: a non-blocking open of a FIFO for writing
    // fails when nobody reads, and the message would then be the one for a failed open, not "keine
    // Datei".
    ASSERT_TRUE(fifo.made());
    // Both modes must be refused, since the file type is checked before the step that empties the
    // file when append is false.
    for (const bool append : {true, false}) {
        MV_LogFile log(name, append);
        log.WriteDateTime(QStringLiteral("Zeile"));
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(log.status().ok());
        EXPECT_TRUE(log.status().message().contains(QStringLiteral("keine Datei")))
            << log.status().message().toStdString();
    }
    EXPECT_TRUE(fifo.received().isEmpty()) << "nothing reached the FIFO";
    EXPECT_FALSE(QFileInfo(fifoPath).isFile()) << "the FIFO stays";
}

TEST(MV_LogFile, AnUnwritablePlaceIsReportedNotFatal) {
    // The open itself fails here because the directories do not exist, and the constructor keeps
    // the reason instead of throwing.
    MV_LogFile log(QStringLiteral("Z:\\gibt\\es\\nicht\\A.LOG"), true);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.status().ok());
    EXPECT_TRUE(log.status().message().contains(QStringLiteral("kann nicht geöffnet werden")));
    log.WriteDateTime(QStringLiteral("geht verloren"));  // no crash
    // Only the presence of a message is checked: when a name cannot be resolved, the text comes
    // from nativePath and not from the log's own wording.
    MV_LogFile unmapped(QStringLiteral("Q:\\A.LOG"), true);
    EXPECT_FALSE(unmapped.IsOpen());
    EXPECT_FALSE(unmapped.status().message().isEmpty());
}

}  // namespace
