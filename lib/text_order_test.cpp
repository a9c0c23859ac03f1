#include "lib/text_order.h"

#include <gtest/gtest.h>

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(RuntimeTextOrder, GermanReadersOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"apfel", "Birne", -1},                            // case does not put capitals first
        {"Zahl", "apfel", 1},     {"Äpfel", "Birne", -1},  // an umlaut sorts with its base letter, not after "z"
        {"Öl", "Ost", -1},        {"Übel", "zu", -1},
        {"Straße", "Strasse", 1},  // alike as letters, the sharp s after the double s
        {"apfel", "Apfel", -1},    // only otherwise alike texts fall back to case
        {"abc", "abc", 0},        {"", "a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareRuntimeText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.order)
            << c.a << " / " << c.b;
        EXPECT_EQ(sign(compareRuntimeText(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.order)
            << c.b << " / " << c.a;
    }
}

}  // namespace
