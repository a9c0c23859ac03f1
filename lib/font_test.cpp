#include "lib/font.h"

#include "lib/class_registry.h"
#include "platform/fs/path_map.h"
#include "platform/gui/modal_seam.h"
#include "platform/registry/registry.h"
#include "platform/std/ini_file_object.h"
#include "platform/testing/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using platform::gui::ModalScript;

namespace {

Font sample() {
    Font f;
    f.FontDescription(QVariantList{"Arial", 34, 10, 0, 1, 0, 1, -13, 0, 900, 900, 700, 3, 2, 1});
    return f;
}

const QString kKey = "SOFTWARE\\Veldrak\\Korvalin\\Marovelion5\\Extras\\Fonts";

}  // namespace

TEST(Font, DescriptionRoundTripsAndFieldsKeepTheirWidths) {
    Font f = sample();
    EXPECT_EQ(f.FontDescription().size(), 15);
    EXPECT_EQ(f.FaceName(), "Arial");
    EXPECT_EQ(f.Height(), -13);
    EXPECT_TRUE(f.StrikeOut());
    f.EscapeMent(-1);
    f.Weight(-2);
    f.Orientation(70000);
    EXPECT_EQ(f.EscapeMent(), 65535);
    EXPECT_EQ(f.Weight(), 65534);
    EXPECT_EQ(f.Orientation(), 70000 - 65536);
    f.FontDescription(QVariantList{"A", 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(f.StrikeOut());  // only a stored 1 reads as true
}

TEST(Font, ShortDescriptionsWarnAndChangeNothingLongOnesAreCut) {
    ModalScript script;
    Font f = sample();
    QVariantList fourteen = f.FontDescription();
    fourteen.removeLast();
    fourteen[0] = "Courier";
    EXPECT_FALSE(f.FontDescription(fourteen));
    EXPECT_EQ(f.FaceName(), "Arial");
    ASSERT_EQ(script.requests().size(), 1u);
    EXPECT_EQ(script.requests()[0].caption, "Schriftart");
    EXPECT_EQ(script.requests()[0].text, "Beschreibung ist nicht vollständig!");
    QVariantList sixteen = sample().FontDescription();
    sixteen[0] = "Courier";
    sixteen << 99;
    EXPECT_TRUE(f.FontDescription(sixteen));
    EXPECT_EQ(f.FaceName(), "Courier");
}

TEST(Font, RegistryRecordRoundTripsWithTheHeightNegated) {
    Class_HKCU reg;
    EXPECT_TRUE(sample().WriteReg(&reg, kKey, "EditFont", "CustomerFont").ok());
    EXPECT_EQ(reg.GetString(kKey, "EditFont"), kKey + "\\CustomerFont");
    EXPECT_EQ(reg.GetInt(kKey + "\\CustomerFont", "Height"), 13);
    EXPECT_EQ(reg.GetString(kKey + "\\CustomerFont", "Name"), "Arial");
    Font loaded;
    auto d = loaded.GetReg(&reg, kKey, "EditFont");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(loaded.Height(), -13);
    EXPECT_EQ(loaded.FontDescription(), sample().FontDescription());
    // Another writer's -13 loads as 13.
    reg.WriteInt(kKey + "\\CustomerFont", "Height", -13);
    loaded.GetReg(&reg, kKey, "EditFont");
    EXPECT_EQ(loaded.Height(), 13);
}

// A store that refuses its writes: the save answers the store's reason, for the caller to tell.
TEST(Font, ASaveTheStoreRefusesAnswersItsReason) {
    namespace reg = platform::registry;
    const QString lock = reg::hiveFilePath(reg::Root::CurrentUser) + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    Class_HKCU hkcu;
    const platform::Status toRegistry = sample().WriteReg(&hkcu, kKey, "EditFont", "CustomerFont");
    ASSERT_TRUE(QDir().rmdir(lock));
    EXPECT_FALSE(toRegistry.ok());
    EXPECT_TRUE(toRegistry.message().startsWith(QStringLiteral("Die Registrierungsdatei")))
        << toRegistry.message().toStdString();
    EXPECT_TRUE(hkcu.GetString(kKey, "EditFont").isEmpty());
}

TEST(Font, AnAbsentRegistryEntryLoadsAnEmptyDescription) {
    Class_HKCU reg;
    reg.Working_SubKey("SOFTWARE\\Leer");
    Font f = sample();
    auto d = f.GetReg(&reg, kKey, "Fehlt");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(f.FaceName(), "");
    EXPECT_EQ(f.Height(), 0);
    EXPECT_EQ(f.Weight(), 0);
}

TEST(Font, IniRecordRoundTrips) {
    IniFileSpec ini(platform::fs::windowsPath(testing_env::scratchDir() + "/fonts.ini"));
    EXPECT_TRUE(sample().WriteIni(&ini, "Schriften", "Edit", "Kunde").ok());
    EXPECT_EQ(ini.GetString("Schriften", "Edit"), "Kunde");
    EXPECT_EQ(ini.GetInt("Kunde", "Height"), 13);
    EXPECT_EQ(ini.GetInt("Kunde", "Weight"), 700);
    Font loaded;
    ASSERT_TRUE(loaded.GetIni(&ini, "Schriften", "Edit").has_value());
    EXPECT_EQ(loaded.FontDescription(), sample().FontDescription());
}

TEST(Font, MissingStoreOrTextsWarnAndTouchNothing) {
    ModalScript script;
    Class_HKCU reg;
    Font f = sample();
    EXPECT_FALSE(f.WriteIni(static_cast<IniFileSpec*>(nullptr), "S", "E", "K").ok());
    EXPECT_FALSE(f.WriteIni(static_cast<IniFileSpec*>(nullptr), "S", "E", "").ok());
    EXPECT_FALSE(f.WriteReg(&reg, kKey, "", "K").ok());
    EXPECT_FALSE(f.GetReg(&reg, "", "EditFont").has_value());
    EXPECT_FALSE(f.GetIni(static_cast<IniFileSpec*>(nullptr), "S", "E").has_value());
    const auto& r = script.requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1].caption, "Font2Ini");
    EXPECT_EQ(r[1].text,
              "Ini-File und/oder Section und/oder Eintrag und/oder Kennung nicht definiert!\n"
              "cSection: S\ncEntry: E\ncKennung:");
    EXPECT_EQ(r[2].caption, "Font2Reg");
    EXPECT_EQ(r[2].text,
              "Registry-Object und/oder Key und/oder Eintrag und/oder Kennung nicht definiert!\n"
              "cKey: " +
                  kKey + "\ncEntry: \ncKennung:K");
    EXPECT_EQ(r[3].text, "Registry-Object und/oder Key und/oder Eintrag nicht definiert!\ncKey: \ncEntry: EditFont");
    EXPECT_EQ(r[4].text, "Ini-File und/oder Section und/oder Eintrag nicht definiert!\ncSection: S\ncEntry: E");
    EXPECT_FALSE(r[0].hadOwner);
    EXPECT_TRUE(reg.GetString(kKey, "").isEmpty());
}
