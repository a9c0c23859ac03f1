#include "platform/sys/computer_name.h"
#include "platform/sys/desktop.h"
#include "platform/sys/environment.h"
#include "platform/sys/memory.h"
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
    for (const Case& c : cases)
        EXPECT_EQ(computerNameFromHostName(c.host), c.name) << c.host;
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

TEST(MemoryTest, FiguresFromProcMeminfo) {
    const QByteArray meminfo =
        "MemTotal:        8000000 kB\nMemFree:  100 kB\nMemAvailable:    2000000 kB\n"
        "SwapTotal:       1000 kB\nSwapFree:        500 kB\n";
    const MemoryStatus s = memoryStatusFrom(meminfo, "Name: x\nVmSize:  1048576 kB\n").value();
    EXPECT_EQ(s.totalPhysical, 8000000ull * 1024);
    EXPECT_EQ(s.availablePhysical, 2000000ull * 1024);
    EXPECT_EQ(s.memoryLoad, 75u);
    EXPECT_EQ(s.totalPageFile, 1000ull * 1024);
    EXPECT_EQ(s.availablePageFile, 500ull * 1024);
    EXPECT_EQ(s.totalVirtual, 2ull << 30);
    EXPECT_EQ(s.availableVirtual, 1ull << 30);
    EXPECT_EQ(memoryStatusFrom(meminfo, "VmSize: 99999999 kB\n").value().availableVirtual, 0u);
    EXPECT_FALSE(memoryStatusFrom("garbage", "").ok());
    const Result<MemoryStatus> live = memoryStatus();
    ASSERT_TRUE(live.ok());
    EXPECT_GT(live->totalPhysical, 0u);
    EXPECT_LE(live->availablePhysical, live->totalPhysical);
}

TEST(DesktopTest, ClipboardWithoutAGuiStaysInTheProcess) {
    setClipboardText("Größe");
    EXPECT_EQ(clipboardText(), "Größe");
    beep();  // must not crash without a GUI
}

}  // namespace
}  // namespace platform::sys
