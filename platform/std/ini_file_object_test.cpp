/*
 * Checks IniFileSpec against files in the scratch directory: lookup by a bare name, the defaults
 * for absent entries, and two ways a write is refused. The files are prepared and inspected with
 * QFile, so the bytes on disk are judged apart from the code under test. A refused write is
 * checked by its message as well as by its result.
 */
#include "platform/std/ini_file_object.h"

#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(IniFileSpec, BareNameInTheCurrentDirectory) {
    const QString dir = testing_env::scratchDir() + QStringLiteral("/dbk");
    QDir().mkpath(dir);
    {
        // The inner block ends the life of this QFile, which flushes and closes it before the
        // first read below.
        QFile f(dir + QStringLiteral("/korvalin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[System]\r\nLogging=1\r\nName = Anna \r\n");
    }
    // The object holds just the bare name, so the directory must be set before the first call that
    // touches the file.
    ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
    IniFileSpec ini(QStringLiteral("Korvalin.INI"));
    EXPECT_EQ(ini.GetInt(QStringLiteral("system"), QStringLiteral("LOGGING")), 1);
    EXPECT_EQ(ini.GetString(QStringLiteral("System"), QStringLiteral("Name")), QStringLiteral("Anna"));
    EXPECT_EQ(ini.GetString(QStringLiteral("System"), QStringLiteral("Fehlt")), QString());
    // Logging exists under System, but a key counts only within its own section, so the default 0
    // comes back.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Fehlt"), QStringLiteral("Logging")), 0);
    EXPECT_TRUE(ini.WriteInt(QStringLiteral("Fenster"), QStringLiteral("Breite"), 640));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("Bernd")));
    EXPECT_EQ(ini.GetInt(QStringLiteral("FENSTER"), QStringLiteral("breite")), 640);
    EXPECT_EQ(ini.GetString(QStringLiteral("System"), QStringLiteral("Name")), QStringLiteral("Bernd"));
    // The existing file was written, not a second one with the given spelling.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/Korvalin.INI")));
    QFile f(dir + QStringLiteral("/korvalin.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Name was rewritten in this same section, yet the lines before it keep their order, spelling
    // and CR LF ends.
    EXPECT_TRUE(f.readAll().startsWith("[System]\r\nLogging=1\r\n"));
}

TEST(IniFileSpec, UnwritableFileAnswersFalse) {
    IniFileSpec ini(QStringLiteral("Z:\\gibt\\es\\nicht\\A.INI"));
    const platform::Status written = ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_FALSE(written);
    // The answer says why, for the caller to show.
    EXPECT_EQ(written.message(),
              QStringLiteral("Die Einstellungsdatei Z:\\gibt\\es\\nicht\\A.INI kann nicht geschrieben werden."));
    EXPECT_FALSE(ini.WriteInt(QStringLiteral("S"), QStringLiteral("K"), 1).message().isEmpty());
    EXPECT_EQ(ini.GetString(QStringLiteral("S"), QStringLiteral("K")), QString());
}

TEST(IniFileSpec, AFileThatHoldsNoSettingsSaysWhyAndIsNotWritten) {
    const QString dir = testing_env::scratchDir() + QStringLiteral("/junk");
    QDir().mkpath(dir);
    // The length is passed because the data hold NUL bytes, at which a plain C string would end.
    // The literal is split after \x7F because the E that follows is a hex digit and would join the
    // escape.
    const QByteArray junk(
        "\x7F"
        "ELF\x02\x01\x00\x00[System]\r\n",
        15);
    ASSERT_TRUE(testing_env::writeFile(dir + QStringLiteral("/K.INI"), junk));
    IniFileSpec ini(platform::fs::windowsPath(dir) + QStringLiteral("\\K.INI"));
    EXPECT_EQ(ini.UnreadableReason(), QStringLiteral("Die Datei enthält Binärdaten"));
    const platform::Status written =
        ini.WriteString(QStringLiteral("System"), QStringLiteral("Profil"), QStringLiteral("A"));
    EXPECT_FALSE(written);
    EXPECT_TRUE(
        written.message().endsWith(QStringLiteral("kann nicht gelesen werden: Die Datei enthält Binärdaten. "
                                                  "Sie wird nicht verändert.")))
        << written.message().toStdString();
    QFile f(dir + QStringLiteral("/K.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

}  // namespace
