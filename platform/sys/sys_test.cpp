#include "platform/sys/computer_name.h"
#include "platform/sys/environment.h"
#include "platform/sys/os_version.h"

#include <gtest/gtest.h>

#include <QSysInfo>

namespace platform::sys {
namespace {

TEST(ComputerNameTest, UpperCaseHostNameUpToFifteenCharacters) {
    struct Case {
        const char* host;
        const char* name;
    } const cases[] = {
        {"planer-pc", "PLANER-PC"},
        {"anna.buero.example.org", "ANNA"},
        {"ein-sehr-langer-rechnername", "EIN-SEHR-LANGER"},
        {" ws01 ", "WS01"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(computerNameFromHostName(c.host), c.name) << c.host;
}

TEST(ComputerNameTest, ThisMachine) {
    const QString name = ComputerName();
    EXPECT_EQ(name, computerName());
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name, name.toUpper());
    const QString host = computerNameFromHostName(QSysInfo::machineHostName());
    if (!host.isEmpty()) {
        EXPECT_EQ(name, host);
    }
}

TEST(OsVersionTest, NumbersOfTheKernel) {
    const OsVersion v = osVersionFromKernel("6.1.0-13-amd64");
    EXPECT_EQ(v.platformId, 2u);
    EXPECT_EQ(v.major, 6u);
    EXPECT_EQ(v.minor, 1u);
    EXPECT_EQ(v.build, 0u);
    EXPECT_TRUE(v.servicePack.isEmpty());
    const OsVersion short_ = osVersionFromKernel("5.15");
    EXPECT_EQ(short_.minor, 15u);
    EXPECT_EQ(short_.build, 0u);
    EXPECT_EQ(osVersionFromKernel("weird").major, 0u);
    const OsVersion running = osVersion();
    EXPECT_EQ(running.kernelVersion, QSysInfo::kernelVersion());
    EXPECT_GT(running.major, 0u);
}

TEST(EnvironmentTest, CaseInsensitiveNamesAndExpansion) {
    qputenv("KV_TEST_Var", "wert");
    EXPECT_EQ(environmentVariable("kv_test_var"), "wert");
    EXPECT_TRUE(hasEnvironmentVariable("KV_TEST_VAR"));
    setEnvironmentVariable("KV_TEST_VAR", "neu");  // updates the existing spelling
    EXPECT_EQ(qEnvironmentVariable("KV_TEST_Var"), "neu");
    EXPECT_EQ(expandEnvironmentStrings("a%kv_test_var%b %FEHLT_KV% 100%"), "aneub %FEHLT_KV% 100%");
    EXPECT_EQ(expandEnvironmentStrings("50%%KV_TEST_VAR%"), "50%neu");
    setEnvironmentVariable("kv_test_var", "");
    EXPECT_FALSE(hasEnvironmentVariable("KV_TEST_VAR"));
    EXPECT_EQ(environmentVariable("KV_TEST_VAR"), "");
}

}  // namespace
}  // namespace platform::sys
