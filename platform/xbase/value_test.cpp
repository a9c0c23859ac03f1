/*
 * Pins down how Value and its two comparison functions behave, by building values, reading them
 * back and comparing pairs. Accessors, sharing and display text are checked on single values,
 * while tables of cases drive valuesEqual and compareValues. Both functions return a Result, so a
 * test dereferences it only where a comparison is expected to succeed and checks ok() where the
 * types conflict. The third argument of valuesEqual selects exact comparison.
 */
#include "platform/xbase/value.h"

#include <gtest/gtest.h>

namespace platform::xbase {
namespace {

TEST(XbaseValue, ConstructorsGiveTypesAndDecimals) {
    EXPECT_TRUE(Value().isNil());
    EXPECT_EQ(Value("abc").textValue(), QStringLiteral("abc"));
    EXPECT_EQ(Value(QString::fromUtf8("Ä")).typeLetter(), QStringLiteral("C"));
    EXPECT_EQ(Value(5).decimals(), 0);
    EXPECT_EQ(Value(2.5).decimals(), 1);
    EXPECT_EQ(Value(3.14159).decimals(), 5);
    // One third has no finite decimal form, so the derived count stops at 9, while 3.14159 above
    // yields its own 5 digits.
    EXPECT_EQ(Value(1.0 / 3.0).decimals(), 9);
    EXPECT_EQ(Value::number(7, 2).decimals(), 2);
    // An explicit count is capped: 99 requested decimals become 15.
    EXPECT_EQ(Value::number(7, 99).decimals(), 15);
    EXPECT_TRUE(Value(true).logicalValue());
    // An invalid QDate still makes a date, not nil; it is the type that counts here.
    EXPECT_TRUE(Value(QDate()).isDate());
    EXPECT_FALSE(Value::emptyDate().dateValue().isValid());
    EXPECT_EQ(Value::symbol("x").typeLetter(), QStringLiteral("S"));
}

TEST(XbaseValue, WrongTypeAccessGivesNeutralValues) {
    // The text looks like a number on purpose: numberValue() must give 0.0, not 12, because access
    // never converts between types.
    const Value t("12");
    EXPECT_EQ(t.numberValue(), 0.0);
    EXPECT_FALSE(t.dateValue().isValid());
    EXPECT_FALSE(t.logicalValue());
    EXPECT_TRUE(t.items().empty());
    EXPECT_TRUE(Value(5).textValue().isEmpty());
}

TEST(XbaseValue, ArraysShareTheirElements) {
    Value a = Value::array({Value(1), Value("x")});
    Value copy = a;
    // The element is added through the copy, yet the original must then count three.
    copy.items().push_back(Value(true));
    EXPECT_EQ(a.items().size(), 3u);
    EXPECT_TRUE(*valuesEqual(a, copy, true));
    // Array equality means the same storage: a separately built array with equal elements is not
    // equal.
    EXPECT_FALSE(*valuesEqual(a, Value::array({Value(1), Value("x"), Value(true)}), true));
}

TEST(XbaseValue, TextEqualityFollowsTheXBaseRules) {
    struct Case {
        const char* left;
        const char* right;
        bool equal;
        bool exactEqual;
    };
    const Case cases[] = {
        {"Meier", "Mei", true, false},   // the right side is shorter: prefix
        {"Mei", "Meier", false, false},  // the left side is shorter: never equal
        {"abc", "", true, false},        // everything = ""
        {"", "", true, true},           {"abc", "abc", true, true},
        {"abc ", "abc", true, false},  // == keeps trailing blanks
        {"abc", "abc ", false, false},  {"abc", "abd", false, false},
        {"Müller", "Mü", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*valuesEqual(Value(c.left), Value(c.right), false), c.equal) << c.left << " = " << c.right;
        EXPECT_EQ(*valuesEqual(Value(c.left), Value(c.right), true), c.exactEqual) << c.left << " == " << c.right;
    }
}

TEST(XbaseValue, OrderingOfEachType) {
    struct Case {
        Value left;
        Value right;
        int sign;
    };
    // Swapping the sides does not just flip the sign: "ab" against "abc" gives -1, but "abc"
    // against "ab" gives 0. The € row rules out code point order, where € (U+20AC) would follow ä
    // (U+00E4).
    const Case cases[] = {
        {Value("ab"), Value("abc"), -1},
        {Value("abc"), Value("ab"), 0},                  // prefix compare, as in xBase
        {Value("B"), Value("a"), -1},                    // machine order
        {Value(QString::fromUtf8("Ä")), Value("Z"), 1},  // 0xC4 after Z
        {Value(QString::fromUtf8("€")), Value(QString::fromUtf8("ä")), -1},
        {Value(-3), Value(2), -1},
        {Value::number(2, 2), Value(2), 0},
        {Value(QDate(2024, 1, 1)), Value(QDate(2023, 12, 31)), 1},
        {Value::emptyDate(), Value(QDate(1, 1, 1)), -1},
        {Value::emptyDate(), Value::emptyDate(), 0},
        {Value(false), Value(true), -1},
    };
    for (const Case& c : cases) {
        const Result<int> r = compareValues(c.left, c.right);
        ASSERT_TRUE(r.ok()) << r.message().toStdString();
        // Only the sign of the result is fixed, so it is reduced first: -5 would become 0 - 1 =
        // -1.
        EXPECT_EQ((*r > 0) - (*r < 0), c.sign)
            << c.left.toDisplayText().toStdString() << " vs " << c.right.toDisplayText().toStdString();
    }
}

TEST(XbaseValue, MismatchedTypesAreAConflict) {
    EXPECT_FALSE(compareValues(Value("1"), Value(1)).ok());
    EXPECT_FALSE(valuesEqual(Value("1"), Value(1), false).ok());
    // Matching types are not enough for an order: two nils and two arrays fail as well.
    EXPECT_FALSE(compareValues(Value(), Value()).ok());
    EXPECT_FALSE(compareValues(Value::array(), Value::array()).ok());
    // Nil compares equal only with nil, without a conflict.
    EXPECT_TRUE(*valuesEqual(Value(), Value(), false));
    EXPECT_FALSE(*valuesEqual(Value(), Value(""), false));
    EXPECT_FALSE(*valuesEqual(Value(0), Value(), true));
}

TEST(XbaseValue, DisplayText) {
    EXPECT_EQ(Value::number(12.5, 2).toDisplayText(), QStringLiteral("12.50"));
    EXPECT_EQ(Value(-3).toDisplayText(), QStringLiteral("-3"));
    EXPECT_EQ(Value(QDate(2024, 3, 7)).toDisplayText(), QStringLiteral("07.03.2024"));
    // The empty date keeps the ten-character width of a filled one such as 07.03.2024.
    EXPECT_EQ(Value::emptyDate().toDisplayText(), QStringLiteral("  .  .    "));
    EXPECT_EQ(Value(true).toDisplayText(), QStringLiteral(".T."));
    EXPECT_EQ(Value().toDisplayText(), QStringLiteral("NIL"));
}

}  // namespace
}  // namespace platform::xbase
