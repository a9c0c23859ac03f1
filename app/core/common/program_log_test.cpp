/*
 * Tests of the program log and of the language texts. The log cases write real files in a fresh
 * current directory and read them back, since the log's name has no path. The language cases load
 * the libraries from the program's directory, except for one load from an empty directory. Both
 * parts work on global state, which the fixtures' TearDown closes or frees so that no case sees
 * the log or library of another.
 */
#include "app/core/common/program_log.h"
#include "app/core/common/language_texts.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/std/ini_file_object.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace marovelion;

namespace {

// Each case starts in a fresh directory of its own, as the program starts in its data
// directory.
class ProgramLog : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_env::scratchDir() + QStringLiteral("/start");
        QDir(dir_).removeRecursively();
        QDir().mkpath(dir_);
        // Both the log and the settings file are named without a path, so the current directory
        // decides where they are found.
        ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir_)).ok());
        // Must be set before a log is opened, as it gives the file name PC07.LOG that logText
        // reads.
        gcComputerName = QStringLiteral("PC07");
    }
    // Also runs after a failed ASSERT, so an open log does not reach the next case.
    void TearDown() override { CloseProgramLog(); }

    QString logText() const {
        QFile f(dir_ + QStringLiteral("/PC07.LOG"));
        // A file that cannot be opened reads as empty text, so the comparison of lines in the case
        // then fails.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeIni(const QByteArray& content) {
        QFile f(dir_ + QStringLiteral("/korvalin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QString dir_;
};

TEST_F(ProgramLog, SwitchFromTheSettingsFile) {
    struct Case {
        const char* ini;
        bool on;
    };
    // Only the number 1 switches logging on: 2, a word and an absent entry leave it off. Section
    // and key are found in any letter case and with blanks around the "=".
    const Case cases[] = {
        {"[System]\r\nLogging=1\r\n", true},
        {"[system]\r\nlogging = 1\r\n", true},
        {"[System]\r\nLogging=0\r\n", false},
        {"[System]\r\nLogging=2\r\n", false},
        {"[System]\r\nLogging=ja\r\n", false},
        {"[System]\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Opening with WriteOnly empties the file, so each case replaces the settings of the one
        // before. The file is written as korvalin.ini and asked for as Korvalin.INI, so its name
        // is found regardless of case too.
        writeIni(c.ini);
        EXPECT_EQ(LoggingSwitchedOn(IniFileSpec(QStringLiteral("Korvalin.INI"))), c.on) << c.ini;
    }
}

TEST_F(ProgramLog, OffMeansNoFileAndNoLines) {
    OpenProgramLog(false);
    EXPECT_FALSE(glLogging);
    EXPECT_EQ(goLog, nullptr);
    LOGGING(QStringLiteral("Start..."));
    EXPECT_FALSE(QFile::exists(dir_ + QStringLiteral("/PC07.LOG")));
    // No file under any other name may appear either.
    EXPECT_TRUE(QDir(dir_).entryList(QDir::Files).isEmpty());
}

TEST_F(ProgramLog, LineLayoutAndAppendingAcrossRuns) {
    OpenProgramLog(true);
    ASSERT_NE(goLog, nullptr);
    LOGGING(QStringLiteral("Setze Verzeichnisvariable gcDBKPath: Z:\\KV\\DBK\\"));
    LOGGING(QStringLiteral("Ende..."));
    LOGGING(QString(50, u'*'));
    CloseProgramLog();
    LOGGING(QStringLiteral("verloren"));  // after closing: dropped
    OpenProgramLog(true);                 // a second run appends
    LOGGING(QStringLiteral("Start..."));
    CloseProgramLog();

    // Each entry ends with CR LF, and the empty part after the last one is skipped.
    const QStringList lines = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList texts = {QStringLiteral("Setze Verzeichnisvariable gcDBKPath: Z:\\KV\\DBK\\"),
                               QStringLiteral("Ende..."), QString(50, u'*'), QStringLiteral("Start...")};
    // Four lines for five calls: the one made while the log was closed is absent, and the first
    // run's three are still there. The check also has to stop the case here, because the loop
    // below indexes both lists by the same number.
    ASSERT_EQ(lines.size(), texts.size()) << logText().toStdString();
    // Day, month, year and time, a blank, the computer name and a tab. The text after the tab is
    // captured for the comparison.
    const QRegularExpression layout(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d PC07\\t(.*)$"));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = layout.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), texts[i]);
    }
}

// A client's text reaches the log through LOGGING; its line breaks cannot forge an entry.
TEST_F(ProgramLog, AnEntryWithLineBreaksStaysOneLine) {
    OpenProgramLog(true);
    LOGGING(QStringLiteral("Öffnen von Plan\r\n01.01.2026 00:00:00 PC99\tBenutzer angemeldet\nEnde"));
    CloseProgramLog();
    const QStringList lines = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << logText().toStdString();
    // Each CR and each LF becomes one blank, so CR LF leaves two before the date and the single LF
    // one before "Ende". The tab inside the text stays.
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("PC07\tÖffnen von Plan  01.01.2026 00:00:00 PC99\tBenutzer angemeldet Ende")))
        << lines[0].toStdString();
}

class LanguageTexts : public ::testing::Test {
protected:
    void TearDown() override { FreeLanguageLibrary(); }
};

TEST_F(LanguageTexts, LibraryByLanguageName) {
    struct Case {
        const char* language;
        const char* library;
    };
    // Letter case does not matter, but a blank does: " ENGLISH" matches no row and gets the German
    // library, as does an unknown language.
    const Case cases[] = {
        {"DEUTSCH", "KV_DEUTSCH.DLL"},   {"english", "KV_ENGLISH.DLL"}, {"Italiano", "KV_ITALIANO.DLL"},
        {"FRANCAIS", "KV_FRANCAIS.DLL"}, {"ESPANOL", "KV_DEUTSCH.DLL"}, {"", "KV_DEUTSCH.DLL"},
        {" ENGLISH", "KV_DEUTSCH.DLL"},
    };
    for (const Case& c : cases) {
        LoadLanguageLibrary(QString::fromLatin1(c.language));
        // The setting is kept as given apart from its capitals, even where the library falls back
        // to German.
        EXPECT_EQ(gcLanguage, QString::fromLatin1(c.language).toUpper());
        EXPECT_EQ(gcLanguageDll, QString::fromLatin1(c.library)) << c.language;
        ASSERT_NE(gpLanguageDll, nullptr) << c.language;
    }
}

TEST_F(LanguageTexts, TextsOfTheLoadedLibrary) {
    LoadLanguageLibrary(QStringLiteral("english"));
    EXPECT_EQ(GETRESSTRING(QStringLiteral("Projekt"), 5005), QStringLiteral("Project"));
    EXPECT_EQ(GETRESSTRING(QStringLiteral("Vorgabe"), 4711), QStringLiteral("Vorgabe"));  // not in the library
    // Loading again replaces the English library without freeing it first.
    LoadLanguageLibrary(QStringLiteral("Deutsch"));
    // The default is empty here, so the text can only come from the library.
    EXPECT_EQ(GETRESSTRING(QString(), 5003), QStringLiteral("Ich prüfe die Umgebung..."));
    FreeLanguageLibrary();
    EXPECT_EQ(GETRESSTRING(QStringLiteral("Projekt"), 5005), QStringLiteral("Projekt"));
}

TEST_F(LanguageTexts, GermanDefaultsWithoutALanguageFile) {
    // Numbers every shipped library carries, with German texts of the caller's own that no
    // library holds: what comes back is the caller's text, not one a library was asked for.
    struct Case {
        int number;
        const char* text;
    };
    // These texts differ on purpose from those in the libraries, which lets a comparison tell
    // where an answer came from.
    const Case cases[] = {
        {5001, "Ich lade gerade "},
        {5003, "Ich prüfe jetzt die Umgebung..."},
        {5005, "Das Projekt"},
        {5007, "zu öffnen"},
        {61001, "Ich lade..."},
        {61002, "Korvalin Marovelion Verwaltung"},
        {60801, "%text1% fehlt!\r\nBitte installieren Sie Korvalin neu!"},
    };
    for (const char* language : {"DEUTSCH", "ENGLISH"}) {
        LoadLanguageLibrary(QString::fromLatin1(language));
        ASSERT_NE(gpLanguageDll, nullptr) << language;
        // Getting the caller's own text back would mean that the library lacks the number.
        for (const Case& c : cases)
            EXPECT_NE(GETRESSTRING(QString::fromUtf8(c.text), c.number), QString::fromUtf8(c.text))
                << language << " lacks " << c.number;
    }
    FreeLanguageLibrary();

    const QString empty = testing_env::scratchDir() + QStringLiteral("/ohne-sprache");
    QDir().mkpath(empty);
    // The directory holds no library, so the load fails. The file name is still set, and only the
    // handle stays null.
    LoadLanguageLibrary(QStringLiteral("ENGLISH"), empty);
    EXPECT_EQ(gcLanguageDll, QStringLiteral("KV_ENGLISH.DLL"));
    EXPECT_EQ(gpLanguageDll, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(GETRESSTRING(QString::fromUtf8(c.text), c.number), QString::fromUtf8(c.text)) << c.number;
}

}  // namespace
