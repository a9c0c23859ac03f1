// The current object profile: its name from the registry or the settings file, matched whole
// against the profile list, and the catalogue table it names.
#include "app/catalogue/catalogue.h"

#include "app/catalogue/catalogue_tables_test_support.h"
#include "app/catalogue/db_obj_prof.h"
#include "app/core/startup/globals.h"
#include "lib/class_registry.h"
#include "platform/testing/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace marovelion;
using namespace marovelion::catalogue_testing;

namespace {

using platform::xbase::Value;

TEST_F(CatalogueTables, TheCurrentProfileNamesItsTable) {
    {
        dbObjProf profiles;
        ASSERT_TRUE(profiles.Used());
        const std::pair<const char*, const char*> added[] = {
            {"Planung", "KVNT0007"}, {"Plan", "KVNT0008"}, {"Ufer", "KVNT0009"}};
        int nr = 10;
        for (const auto& [name, table] : added) {
            ASSERT_TRUE(profiles.Append());
            profiles.FieldPut("NR", Value(nr++));
            profiles.FieldPut("PNAME", QString::fromLatin1(name));
            profiles.FieldPut("DATEI", QString::fromLatin1(table));
            ASSERT_TRUE(profiles.SaveRecord());
        }
        profiles.Close();
    }
    struct Case {
        const char* registry;
        const char* ini;  // the settings file's [System] section
        const char* table;
    };
    const Case cases[] = {
        {"Ufer", "", "KVNT0009"},
        {"Plan", "", "KVNT0008"},     // the whole name: "Planung" comes first but is another profile
        {"Pla", "", "KVNT0000"},      // no profile has that name
        {" ufer  ", "", "KVNT0009"},  // trimmed and through the engine's upper case
        {"", "", "KVNT0000"},
        {"Wald", "", "KVNT0000"},
        {"Ufer", "ACADVersion=15\r\nProfil=Planung\r\n", "KVNT0007"},
        {"Ufer", "ACADVersion=15\r\n", "KVNT0000"},
        {"Ufer", "ACADVersion=16\r\nProfil=Planung\r\n", "KVNT0009"},
    };
    Class_HKCU hkcu;
    for (const Case& c : cases) {
        ASSERT_EQ(hkcu.WriteString(kRegistryRoot, QStringLiteral("CurrentProfile"), QString::fromLatin1(c.registry)),
                  0);
        ASSERT_TRUE(testing_env::writeFile(dir_ + u'/' + kSettingsFileName, QByteArray("[System]\r\n") + c.ini));
        EXPECT_EQ(GetCurrentProfile(), QString::fromLatin1(c.table)) << c.registry << " / " << c.ini;
    }
    // Without a profile list there is no current table.
    for (const char* ext : {".DBF", ".CDX", ".FPT"})
        QFile::remove(dir_ + QStringLiteral("/OBJPROF") + QString::fromLatin1(ext));
    EXPECT_EQ(GetCurrentProfile(), QString());
}

}  // namespace
