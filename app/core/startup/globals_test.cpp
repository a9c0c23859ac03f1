#include "app/core/startup/globals.h"

#include "app/core/common/program_log.h"
#include "app/core/startup/startup_notices.h"
#include "app/core/testing/data_dir_fixture.h"
#include "lib/brush.h"
#include "lib/class_registry.h"
#include "lib/font.h"
#include "platform/base/text_file.h"
#include "platform/fs/current_dir.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "platform/testing/fifo.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

using namespace marovelion;

namespace {

using platform::xbase::Value;

// A data directory "<scratch>/Planung/DBK" made current, as the start-up leaves it.
class Globals : public ::testing::Test {
protected:
    // The last check fixes the spelling the tests build on: dbk_ has no trailing separator, so
    // they append "/Korvalin.INI", while winDbk_ ends in "\" just as WorkDir() does.
    void SetUp() override {
        const platform::Status s =
            data_.create(QStringLiteral("Planung"), QStringLiteral("DBK"), {QStringLiteral("SYS")});
        ASSERT_TRUE(s.ok()) << s.message().toStdString();
        root_ = data_.root();
        dbk_ = data_.dataDir();
        winDbk_ = data_.windowsDataDir();
        ASSERT_EQ(winDbk_, platform::fs::windowsPath(dbk_) + u'\\');
    }
    // Runs before the fixture's members are destroyed, so the counter table and log are closed
    // while data_ still exists. It also follows tests that never called INITGLOBALS or have
    // already called DESTROYGLOBALS; the null checks on DBZAEHLER and goLog allow for that.
    void TearDown() override { DESTROYGLOBALS(); }
    marovelion::testing::DataDirFixture data_;
    QString root_, dbk_, winDbk_;
};

TEST_F(Globals, DirectoriesAreTheUpperCasedDataDirectoryWithDbkReplaced) {
    // Must come before INITGLOBALS, which decides on logging from this file before it logs the
    // first directory.
    ASSERT_TRUE(testing_env::writeFile(dbk_ + QStringLiteral("/Korvalin.INI"), "[System]\r\nLogging=1\r\n"));
    INITGLOBALS();
    const QString upper = winDbk_.toUpper();
    ASSERT_TRUE(winDbk_.contains(QStringLiteral("Planung\\DBK\\")));
    EXPECT_EQ(gcDBKPath, upper);
    EXPECT_TRUE(gcDBKPath.endsWith(QStringLiteral("\\PLANUNG\\DBK\\")));
    // Cuts the four characters of "DBK\", so "Z:\PLANUNG\DBK\" leaves "Z:\PLANUNG\". This matches
    // SiblingDirectory only while the rest of the upper-cased scratch path holds no further "DBK",
    // since that would be replaced too.
    const QString base = upper.left(upper.size() - 4);
    EXPECT_EQ(gcSYSPath, base + QStringLiteral("SYS\\"));
    EXPECT_EQ(gcPRGPath, base + QStringLiteral("PRG\\"));
    EXPECT_EQ(gcGFKPath, base + QStringLiteral("GFK\\"));
    EXPECT_EQ(gcMNUPath, base + QStringLiteral("MNU\\"));
    EXPECT_EQ(GetGlobal(QStringLiteral("CDBKPATH")).toString(), upper);
    EXPECT_EQ(GetGlobal(QStringLiteral("CGFKPATH")).toString(), gcGFKPath);
    EXPECT_EQ(GetGlobal(QStringLiteral("CDGMPATH")).toString(), base + QStringLiteral("DGM\\"));
    EXPECT_TRUE(glLogging);
    EXPECT_TRUE(gcWinDir.endsWith(u'\\'));
    // Both parts carry the separator, as in "Z:\" and "\HOME\ANNA"; mid(1) drops the second one so
    // that the sum is the plain current directory.
    EXPECT_EQ(gcStartDrive + gcStartDir.mid(1), platform::fs::currentDirectory());
    ASSERT_TRUE(GetGlobal(QStringLiteral("OINI")).canConvert<GlobalObjectPtr>());
    EXPECT_FALSE(GlobalBrush(QStringLiteral("GOBRUSHFOCUS")).color() ==
                 GlobalBrush(QStringLiteral("GOBRUSHNOTFOCUS")).color());
    // With no font choice in the registry or the settings file, neither font branch runs and the
    // name stays unpublished.
    EXPECT_FALSE(GetGlobal(QStringLiteral("EDITFONT")).isValid());

    CloseProgramLog();
    QFile log(dbk_ + u'/' + gcComputerName + QStringLiteral(".LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList expected = {"gcDBKPath: " + gcDBKPath, "gcSYSPath: " + gcSYSPath, "gcPRGPath: " + gcPRGPath,
                                  "gcGFKPath: " + gcGFKPath, "gcMNUPath: " + gcMNUPath, "gcDGMPath: " + base + "DGM\\"};
    // Later log lines are allowed, but the directories must be the first six, in this order. A
    // message logged ahead of them, such as the one for an unreadable settings file, would shift
    // the indices and fail the loop.
    ASSERT_GE(lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral("Setze Verzeichnisvariable ") + expected[i]))
            << lines[i].toStdString();
}

// The replacement is purely textual: the first case also changes a parent directory, and the last,
// having no "DBK", comes back unchanged.
TEST(SiblingDirectory, EveryDbkIsReplaced) {
    struct Case {
        const char* data;
        const char* sibling;
        const char* expected;
    };
    const Case cases[] = {
        {"Z:\\DBK\\KORVALIN\\DBK\\", "SYS", "Z:\\SYS\\KORVALIN\\SYS\\"},
        {"Z:\\PLANUNG\\DBK\\", "USR", "Z:\\PLANUNG\\USR\\"},
        {"Z:\\PLANUNG\\DATEN\\", "SYS", "Z:\\PLANUNG\\DATEN\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SiblingDirectory(QString::fromLatin1(c.data), QString::fromLatin1(c.sibling)),
                  QString::fromLatin1(c.expected));
}

// The first start seeds 1000; NewID hands out 1000 and leaves 1001 in the row. The second start
// must find that row: seeding again would either reset the counter and repeat number 1000, or add
// a second row, which the record count rules out.
TEST_F(Globals, TheCounterTableGetsAPnrRowOfThousandOnceAndKeepsAnExistingOne) {
    INITGLOBALS();
    ASSERT_TRUE(DBZAEHLER && DBZAEHLER->Used());
    ASSERT_TRUE(DBZAEHLER->SeekExact(Value(QStringLiteral("P_NR"))));
    EXPECT_EQ(DBZAEHLER->FieldGet("COUNTER").numberValue(), 1000);
    EXPECT_EQ(DBZAEHLER->NewID(QStringLiteral("P_NR")), 1000);
    // Closes and drops the table, so the second INITGLOBALS has to open it anew and sees what was
    // stored.
    DESTROYGLOBALS();
    INITGLOBALS();
    ASSERT_TRUE(DBZAEHLER->SeekExact(Value(QStringLiteral("P_NR"))));
    EXPECT_EQ(DBZAEHLER->FieldGet("COUNTER").numberValue(), 1001);
    EXPECT_EQ(DBZAEHLER->RecCount(), 1u);
}

TEST_F(Globals, EditFontFollowsTheRegistrySetting) {
    Class_HKCU registry;
    const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
    registry.WriteString(extras, QStringLiteral("Allgemein-EditFont"), QStringLiteral("2"));
    INITGLOBALS();
    auto font = std::dynamic_pointer_cast<Font>(GetGlobal(QStringLiteral("EDITFONT")).value<GlobalObjectPtr>());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FaceName(), QStringLiteral("Courier"));
    EXPECT_EQ(font->Height(), 10);
    // Empties the store, so the font examined next can only come from the second start.
    DESTROYGLOBALS();

    registry.WriteString(extras, QStringLiteral("Allgemein-EditFont"), QStringLiteral("3"));
    INITGLOBALS();
    font = std::dynamic_pointer_cast<Font>(GetGlobal(QStringLiteral("EDITFONT")).value<GlobalObjectPtr>());
    ASSERT_TRUE(font);
    // Choice "3" publishes a font even though no custom font was saved: GetReg finds nothing and
    // leaves the face name empty and the sizes zero.
    EXPECT_TRUE(font->FaceName().isEmpty());
    EXPECT_EQ(font->Height(), 0);
    EXPECT_EQ(font->Weight(), 0);
}

// Needs no INITGLOBALS, since ReadPreference opens the registry and the settings file itself on
// each call. The same key is read with its registry value absent, then empty, then filled.
TEST_F(Globals, RegistryPreferenceWinsOverTheSettingsFileWhenNotEmpty) {
    ASSERT_TRUE(testing_env::writeFile(dbk_ + QStringLiteral("/Korvalin.INI"),
                                       "[ACAD]\r\nProfil=Aus der INI\r\n[Allgemein]\r\nEditFont=2\r\n"));
    Class_HKCU registry;
    const QString extras = kRegistryRoot + QStringLiteral("\\Extras");
    EXPECT_EQ(ReadPreference(QStringLiteral("ACAD"), QStringLiteral("Profil")), QStringLiteral("Aus der INI"));
    registry.WriteString(extras, QStringLiteral("ACAD-Profil"), QString());
    EXPECT_EQ(ReadPreference(QStringLiteral("ACAD"), QStringLiteral("Profil")), QStringLiteral("Aus der INI"));
    registry.WriteString(extras, QStringLiteral("ACAD-Profil"), QStringLiteral("Aus der Registry"));
    EXPECT_EQ(ReadPreference(QStringLiteral("ACAD"), QStringLiteral("Profil")), QStringLiteral("Aus der Registry"));
    EXPECT_EQ(ReadPreference(QStringLiteral("Allgemein"), QStringLiteral("EditFont")), QStringLiteral("2"));
    EXPECT_EQ(ReadPreference(QStringLiteral("Allgemein"), QStringLiteral("Fehlt")), QString());
}

TEST_F(Globals, VersionIsTheFirstFiftyBytesTrimmed) {
    INITGLOBALS();
    // No VERSION.DAT has been written yet, so this covers the missing file.
    EXPECT_EQ(GETVERSION(), QString());
    QByteArray content = "   5 151226";
    // Three blanks, 8 characters of version and 35 blanks make 46, so ABCD ends exactly at 50. The
    // cut comes before the trim: trimming first would let three of the X through.
    content += QByteArray(35, ' ') + "ABCD" + QByteArray(30, 'X');  // bytes 47-50 are ABCD
    ASSERT_EQ(content.size(), 80);
    ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/SYS/VERSION.DAT"), content));
    const QString expected = QStringLiteral("5 151226") + QString(35, u' ') + QStringLiteral("ABCD");
    EXPECT_EQ(GETVERSION(), expected);
    EXPECT_EQ(GETVER(), expected);
}

// A FIFO under the version file's name is no version file: an ordinary open would wait for a
// writer for ever (at the start, the status bar asks for the version), and what a writer sends
// is no version. The version is then unknown.
TEST_F(Globals, AVersionFileThatIsNoRegularFileGivesNoVersion) {
    // Sets gcSYSPath to this scratch directory; otherwise GETVERSION would look elsewhere and an
    // empty result would say nothing about the FIFO.
    INITGLOBALS();
    QString version;
    {
        // A writer that sends a version to whoever opens the FIFO for reading.
        const testing_env::FifoWriter fifo(root_ + QStringLiteral("/SYS/VERSION.DAT"), "9 999999");
        ASSERT_TRUE(fifo.made());
        version = GETVERSION();
    }
    EXPECT_EQ(version, QString());
}

// A VERSION.DAT saved by an editor in another encoding gives the same version text: the
// status bar, the support mail and the online check compare it.
TEST_F(Globals, VersionIsReadInTheEncodingItsEditorWrote) {
    INITGLOBALS();
    const struct {
        const char* what;
        platform::TextEncoding encoding;
    } cases[] = {
        {"Windows-1252", platform::TextEncoding::Windows1252},
        {"UTF-8 with mark", platform::TextEncoding::Utf8WithBom},
        {"UTF-16 LE with mark", platform::TextEncoding::Utf16LE},
        {"UTF-16 BE with mark", platform::TextEncoding::Utf16BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is read afresh on each call, so one INITGLOBALS serves all encodings. The
        // leading blank and the line end must be trimmed in each of them.
        ASSERT_TRUE(testing_env::writeFile(root_ + QStringLiteral("/SYS/VERSION.DAT"),
                                           platform::encodeTextFile(QStringLiteral(" 5 151226\r\n"), c.encoding)));
        EXPECT_EQ(GETVERSION(), u"5 151226");
        EXPECT_EQ(GETVER(), u"5 151226");
    }
}

// Unlike gcDBKPath, the stored directory is not upper-cased.
TEST_F(Globals, InitRegistryKeepsTheProgramDirectorySpelling) {
    EXPECT_TRUE(INITREGISTRY(winDbk_));
    Class_HKCU registry;
    EXPECT_EQ(registry.GetString(kRegistryRoot, QStringLiteral("WorkDir")), winDbk_);
    EXPECT_EQ(registry.GetString(kRegistryRoot, QStringLiteral("StandardProfile")),
              QStringLiteral("Korvalin_Marovelion_5"));
}

// The values the start writes that the user's hive cannot take are told with the start's
// notices, and the values of an earlier start stay.
TEST_F(Globals, InitRegistryValuesTheHiveCannotTakeAreToldAtTheStart) {
    ASSERT_TRUE(INITREGISTRY(QStringLiteral("Z:\\FRUEHER\\DBK\\")));
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    // A directory in place of the lock file makes the registry writes fail. A plain file left
    // there by the first INITREGISTRY would keep mkpath from creating it.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    const bool written = INITREGISTRY(winDbk_);
    platform::gui::ModalScript script;
    showStartupNotices(nullptr, winDbk_);
    // Removed before the expectations, so that a failed check cannot leave the registry blocked.
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_FALSE(written);
    const auto boxes = script.requests(platform::gui::ModalKind::MessageBox);
    // Both failures share one notice, because INITREGISTRY collects the names and keeps only the
    // first reason.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral(
        "Die Einstellungen \"WorkDir\" und \"StandardProfile\" konnten beim Programmstart nicht "
        "gespeichert werden; es gelten die Werte eines früheren Starts.\r\n\r\nDie Registrierungsdatei")))
        << boxes[0].text.toStdString();
    Class_HKCU registry;
    EXPECT_EQ(registry.GetString(kRegistryRoot, QStringLiteral("WorkDir")), QStringLiteral("Z:\\FRUEHER\\DBK\\"));
    // Told once: the next notices have nothing of it.
    platform::gui::ModalScript again;
    showStartupNotices(nullptr, winDbk_);
    EXPECT_TRUE(again.requests(platform::gui::ModalKind::MessageBox).empty());
}

TEST_F(Globals, RestoreWorkPathReturnsToTheStartDirectory) {
    INITGLOBALS();
    // Moves away first; otherwise the final comparison would hold even if RESTOREWORKPATH did
    // nothing.
    ASSERT_TRUE(platform::fs::setCurrentDirectory(platform::fs::windowsPath(root_)).ok());
    EXPECT_TRUE(RESTOREWORKPATH());
    EXPECT_EQ(platform::fs::currentDirectory() + u'\\', winDbk_);
}

}  // namespace
