#include "lib/win_info.h"

#include <gtest/gtest.h>

namespace {

TEST(WinInfo, FieldsFromTheVersionRecord) {
    struct Case {
        OsVersionRecord record;
        const char* name;
        const char* version;
        const char* build;
        const char* zusatz;
    };
    const Case cases[] = {
        {{true, 2, 5, 0, 2195, QStringLiteral("  Service Pack 2  ")}, "Windows NT", "5.0", "2195", "Service Pack 2"},
        {{true, 2, 5, 0, 2195, QString()}, "Windows NT", "5.0", "2195", ""},
        {{true, 1, 4, 10, 67766446, QStringLiteral(" A ")}, "Windows 95", "4.10", "67766446", "A"},
        {{true, 0, 3, 11, 0, QString()}, "Windows 3.1 (mit Win32s)", "3.11", "0", ""},
        {{true, 3, 6, 1, 4294967295u, QStringLiteral("SP1") + QChar(0) + QStringLiteral("Rest")},
         "",
         "6.1",
         "4294967295",
         "SP1"},
    };
    for (const Case& c : cases) {
        WinInfo w(c.record);
        EXPECT_EQ(w.Name(), QString::fromLatin1(c.name));
        EXPECT_EQ(w.Version(), QString::fromLatin1(c.version));
        EXPECT_EQ(w.Build(), QString::fromLatin1(c.build));
        EXPECT_EQ(w.Zusatz(), QString::fromLatin1(c.zusatz));
    }
}

TEST(WinInfo, UnreadableVersionWarnsAndLeavesEmptyTexts) {
    QString caption, text;
    auto previous = WinInfo::setWarningHandler([&](const QString& c, const QString& t) {
        caption = c;
        text = t;
    });
    WinInfo w(OsVersionRecord{});
    WinInfo::setWarningHandler(previous);
    EXPECT_EQ(caption, QStringLiteral("Betriebssystem-Informationen"));
    EXPECT_EQ(text, QStringLiteral("Die Versioninfo kann nicht gelesen werden!"));
    EXPECT_TRUE(w.Name().isEmpty() && w.Version().isEmpty() && w.Build().isEmpty() && w.Zusatz().isEmpty());
}

TEST(WinInfo, RunningSystem) {
    bool warned = false;
    auto previous = WinInfo::setWarningHandler([&](const QString&, const QString&) { warned = true; });
    WinInfo w;
    WinInfo::setWarningHandler(previous);
    EXPECT_FALSE(warned);
    EXPECT_EQ(w.Name(), QStringLiteral("Windows NT"));
    EXPECT_TRUE(w.Zusatz().isEmpty());
    EXPECT_TRUE(w.Version().contains(u'.'));
    bool numeric = false;
    w.Build().toUInt(&numeric);
    EXPECT_TRUE(numeric);
}

}  // namespace
