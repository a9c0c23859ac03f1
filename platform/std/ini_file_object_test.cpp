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
        QFile f(dir + QStringLiteral("/korvalin.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[System]\r\nLogging=1\r\nName = Anna \r\n");
    }
    ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(dir)).ok());
    IniFileSpec ini(QStringLiteral("Korvalin.INI"));
    EXPECT_EQ(ini.GetInt(QStringLiteral("system"), QStringLiteral("LOGGING")), 1);
    EXPECT_EQ(ini.GetString(QStringLiteral("System"), QStringLiteral("Name")), QStringLiteral("Anna"));
    EXPECT_EQ(ini.GetString(QStringLiteral("System"), QStringLiteral("Fehlt")), QString());
    EXPECT_EQ(ini.GetInt(QStringLiteral("Fehlt"), QStringLiteral("Logging")), 0);
    EXPECT_TRUE(ini.WriteInt(QStringLiteral("Fenster"), QStringLiteral("Breite"), 640));
    EXPECT_TRUE(ini.WriteString(QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("Bernd")));
    EXPECT_EQ(ini.GetInt(QStringLiteral("FENSTER"), QStringLiteral("breite")), 640);
    EXPECT_EQ(ini.GetString(QStringLiteral("System"), QStringLiteral("Name")), QStringLiteral("Bernd"));
    // The existing file was written, not a second one with the given spelling.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/Korvalin.INI")));
    QFile f(dir + QStringLiteral("/korvalin.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("[System]\r\nLogging=1\r\n"));
}

TEST(IniFileSpec, UnwritableFileAnswersFalse) {
    IniFileSpec ini(QStringLiteral("Z:\\gibt\\es\\nicht\\A.INI"));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_EQ(ini.GetString(QStringLiteral("S"), QStringLiteral("K")), QString());
}

}  // namespace
