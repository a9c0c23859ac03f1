#include "platform/fs/mask.h"

#include <gtest/gtest.h>

namespace platform::fs {
namespace {

TEST(MaskTest, MatchesAsTheWindowsFileSearch) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } const cases[] = {
        {"Plan.dwg", "*.DWG", true},
        {"PLAN.DWG", "*.dwg", true},
        {"Plan.dwgx", "*.DWG", false},
        {"Plan.dwg.bak", "*.DWG", false},
        {"README", "*.*", true},
        {"a.b.c", "*.*", true},
        {"README", "*", true},
        {"A", "A.*", true},
        {"A.TXT", "A.*", true},
        {"AB", "A.*", false},
        {"PLAN01.DWG", "PLAN??.*", true},
        {"PLAN1.DWG", "PLAN??.*", false},
        {"Größe.txt", "GRÖSSE.TXT", false},
        {"größe.txt", "GRÖßE.TXT", true},
        {"abc", "a*c*", true},
        {"abxbc", "a*bc", true},
        {"ab", "a?c", false},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
    }
}

TEST(MaskTest, IsMask) {
    EXPECT_TRUE(isMask("*.DWG"));
    EXPECT_TRUE(isMask("A?"));
    EXPECT_FALSE(isMask("PLAN.DWG"));
}

}  // namespace
}  // namespace platform::fs
