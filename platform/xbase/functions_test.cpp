/*
 * Checks the xBase number, text and date functions against literal results, so a change in
 * padding, rounding or limits shows up as a differing text. Most tests fill a local table of Case
 * rows, run one function over it and stream the row's inputs into the failure message. Blanks in
 * the expected texts count, because the comparisons are exact and include the padding. In some
 * tables -1 is a marker that selects an overload with fewer arguments. The tests share only two
 * small text builders and keep no state between them, so they can run in any order.
 */
#include "platform/xbase/functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform::xbase {
namespace {

// Decodes the literal as UTF-8 so that an umlaut becomes one QChar. The position and length checks
// depend on this: "Größe" has to count as 5 characters, not as its 7 bytes.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
QString times(int n, char c) { return QString(n, QLatin1Char(c)); }

// Whether a number fits is decided after rounding: 99.99 with one decimal becomes 100.0, which
// fills width 5 but gives asterisks at width 4. A value that rounds to zero loses its sign, so
// -0.4 prints as 0. One third with 20 decimals shows 16 threes and then four zeros, not the digits
// of the binary expansion.
TEST(XbaseFunctions, StrWidthsDecimalsAndRounding) {
    struct Case {
        // The value can bring its own decimals: Value::number(12.5, 2) prints as 12.50 through
        // Str(n), which receives neither a width nor decimals.
        Value n;
        int width;
        int decimals;
        const char* expected;
    };
    // width -1: Str(n); decimals -1: Str(n, width).
    const Case cases[] = {
        {Value(123), -1, -1, "       123"},
        {Value::number(12.5, 2), -1, -1, "     12.50"},
        {Value(-7), -1, -1, "        -7"},
        {Value(3.14159), 8, 2, "    3.14"},
        {Value(2.675), 6, 2, "  2.68"},  // binary 2.67499999... still rounds up
        {Value(1.005), 5, 2, " 1.01"},
        {Value(2.5), 3, -1, "  3"},  // half away from zero
        {Value(-2.5), 3, -1, " -3"},
        {Value(-0.4), 4, -1, "   0"},  // no "-0"
        {Value(-0.004), 6, 2, "  0.00"},
        {Value(0.5), 5, 2, " 0.50"},
        {Value(12345), 4, -1, "****"},  // overflow
        {Value(-123), 3, -1, "***"},
        {Value(99.99), 5, 1, "100.0"},
        {Value(99.99), 4, 1, "****"},
        {Value(1234567890), -1, -1, "1234567890"},
        {Value(12345678901.0), -1, -1, "**********"},
        {Value(5), 0, -1, ""},
        {Value("x"), 3, -1, "   "},  // not a number
        // Twelve digits and more keep their own last digit.
        {Value(1e12), 15, -1, "  1000000000000"},
        {Value(999999999999.0), 15, -1, "   999999999999"},
        {Value(123456789.123456), 20, 6, "    123456789.123456"},
        {Value(1e15 + 0.5), 16, -1, "1000000000000001"},
        {Value(1e20), 25, 2, " 100000000000000000000.00"},
        // More decimals than a double carries: the places beyond are zeros.
        {Value(1.5), 25, 20, "   1.50000000000000000000"},
        {Value(0.1), 40, 30, "        0.100000000000000000000000000000"},
        {Value(1.0 / 3), 22, 20, "0.33333333333333330000"},
        {Value(1.5), 5, 2000000000, "*****"},  // cannot fit; no text that long is built
        {Value(std::numeric_limits<double>::infinity()), 5, -1, "*****"},
        {Value(-std::numeric_limits<double>::infinity()), 5, 2, "*****"},
        {Value(std::numeric_limits<double>::quiet_NaN()), 4, -1, "****"},
    };
    for (const Case& c : cases) {
        // The width is tested first, so a row with width -1 ignores its decimals. Width 0 is a
        // real argument and must give an empty text.
        const QString got =
            c.width < 0 ? Str(c.n) : (c.decimals < 0 ? Str(c.n, c.width) : Str(c.n, c.width, c.decimals));
        EXPECT_EQ(got, u(c.expected)) << c.n.numberValue() << " " << c.width << " " << c.decimals;
    }
}

TEST(XbaseFunctions, StrZeroAndNTrim) {
    EXPECT_EQ(StrZero(Value(5), 4), QStringLiteral("0005"));
    // The zeros go between the sign and the digits; filling the blanks of "  -5" from the left
    // would give "00-5".
    EXPECT_EQ(StrZero(Value(-5), 4), QStringLiteral("-005"));
    EXPECT_EQ(StrZero(Value(42)), QStringLiteral("0000000042"));
    EXPECT_EQ(StrZero(Value(3.14159), 7, 2), QStringLiteral("0003.14"));
    EXPECT_EQ(StrZero(Value(12345), 3), QStringLiteral("***"));
    EXPECT_EQ(NTrim(Value(42)), QStringLiteral("42"));
    EXPECT_EQ(NTrim(Value::number(-1.5, 2)), QStringLiteral("-1.50"));
    // Eleven digits overflow the default width of 10, where Str(n) gives asterisks. NTrim
    // therefore cannot be just a trimmed Str(n).
    EXPECT_EQ(NTrim(Value(12345678901.0)), QStringLiteral("12345678901"));
    // The width is used up exactly: sign, one filling zero, the digit 1, the point and 18 decimals
    // make 22 characters.
    EXPECT_EQ(StrZero(Value(-1.5), 22, 18), QStringLiteral("-01.500000000000000000"));
    EXPECT_EQ(StrZero(Value(1e12), 14), QStringLiteral("01000000000000"));
    EXPECT_EQ(NTrim(Value::number(12345678901234.0, 0)), QStringLiteral("12345678901234"));
    // The digits after the leading 1 have to be zeros, although the double nearest to 1e300 has
    // other digits in its exact expansion. The text is 304 characters long, so a small fixed
    // buffer would not do.
    EXPECT_EQ(NTrim(Value::number(1e300, 2)), u("1") + times(300, '0') + u(".00"));
    // There is no width to fill here, so a single asterisk stands for the number that cannot be
    // printed.
    EXPECT_EQ(NTrim(Value(std::numeric_limits<double>::infinity())), QStringLiteral("*"));
}

TEST(XbaseFunctions, Val) {
    struct Case {
        const char* text;
        double value;
        int decimals;
    };
    // Reading stops at the first character that does not belong to a plain decimal number: "12,5"
    // ends at the comma and "1e3" at the e, giving 12 and 1. A point with no digits after it, as
    // in "3.", adds no decimals.
    const Case cases[] = {
        {"123", 123, 0}, {"  -12.50", -12.5, 2}, {"+7", 7, 0},     {".5", 0.5, 1},
        {"3.", 3, 0},    {"12,5", 12, 0},        {"abc", 0, 0},    {"", 0, 0},
        {"-", 0, 0},     {"1e3", 1, 0},          {"0042x", 42, 0},
    };
    for (const Case& c : cases) {
        const Value v = Val(QString::fromLatin1(c.text));
        // A text without a number still gives a numeric value, so callers cannot tell "abc" from a
        // written zero by the result.
        EXPECT_TRUE(v.isNumber());
        EXPECT_DOUBLE_EQ(v.numberValue(), c.value) << c.text;
        EXPECT_EQ(v.decimals(), c.decimals) << c.text;
    }
}

TEST(XbaseFunctions, TrimsAndSubstrings) {
    EXPECT_EQ(AllTrim(u("  a b  ")), u("a b"));
    EXPECT_EQ(Trim(u("  a  ")), u("  a"));
    EXPECT_EQ(RTrim(u("a \t ")), u("a \t"));  // blanks only
    EXPECT_EQ(LTrim(u("  a  ")), u("a  "));

    struct Case {
        const char* text;
        int start;
        int count;
        const char* expected;
    };  // count -1: rest
    // A negative start that reaches past the beginning is moved to the first character: -9 in
    // "abc" with count 2 gives "ab". A start past the end gives an empty text, and a count that is
    // too large stops at the end.
    const Case cases[] = {
        {"Häuser", 2, 3, "äus"}, {"Häuser", 2, -1, "äuser"}, {"abc", 0, 2, "ab"},
        {"abc", 5, 1, ""},       {"abc", -2, -1, "bc"},      {"abc", -9, 2, "ab"},
        {"abc", 2, 0, ""},       {"abc", 2, -5, ""},         {"abc", 3, 9, "c"},
    };
    for (const Case& c : cases) {
        // Only -1 selects the overload without a count. The row with -5 does reach the
        // three-argument form and checks that a negative count acts as zero.
        const QString got = c.count == -1 ? SubStr(u(c.text), c.start) : SubStr(u(c.text), c.start, c.count);
        EXPECT_EQ(got, u(c.expected)) << c.text << " " << c.start << " " << c.count;
    }
    EXPECT_EQ(Left(u("Straße"), 5), u("Straß"));
    EXPECT_EQ(Left(u("ab"), 5), u("ab"));
    EXPECT_EQ(Left(u("ab"), -1), u(""));
    EXPECT_EQ(Right(u("Straße"), 2), u("ße"));
    EXPECT_EQ(Right(u("ab"), 0), u(""));
}

TEST(XbaseFunctions, Padding) {
    EXPECT_EQ(PadR(u("ab"), 4), u("ab  "));
    EXPECT_EQ(PadR(u("abcdef"), 3), u("abc"));
    EXPECT_EQ(PadL(u("7"), 3, QLatin1Char('0')), u("007"));
    // Cutting keeps the beginning even though PadL fills on the left; the result is "abc", not
    // "def".
    EXPECT_EQ(PadL(u("abcdef"), 3), u("abc"));
    // Three fill characters are needed for two sides, and the odd one goes to the right.
    EXPECT_EQ(PadC(u("ab"), 5, QLatin1Char('*')), u("*ab**"));
    EXPECT_EQ(PadR(u("x"), -2), u(""));
    EXPECT_EQ(Space(3), u("   "));
    EXPECT_EQ(Space(-1), u(""));
    EXPECT_EQ(Replicate(u("ab"), 3), u("ababab"));
    EXPECT_EQ(Replicate(u("ab"), 0), u(""));
    // The full result would have 4,000,000,000 characters, more than a 32-bit int can hold, so the
    // limit has to apply before the length is multiplied out in int. The cut leaves 524,288 copies
    // of "ab".
    EXPECT_EQ(Replicate(u("ab"), 2000000000).size(), kMaxTextLength);
}

TEST(XbaseFunctions, SearchAndReplace) {
    EXPECT_EQ(At(u("b"), u("abcb")), 2);
    EXPECT_EQ(RAt(u("b"), u("abcb")), 4);
    EXPECT_EQ(At(u("x"), u("abc")), 0);
    EXPECT_EQ(At(u(""), u("abc")), 0);
    EXPECT_EQ(At(u("ü"), u("Tür")), 2);
    EXPECT_EQ(StrTran(u("a-b-c"), u("-")), u("abc"));
    EXPECT_EQ(StrTran(u("a-b-c"), u("-"), u("+")), u("a+b+c"));
    // Occurrences before the start number stay in the text: the first dash is kept, the second and
    // third are replaced.
    EXPECT_EQ(StrTran(u("a-b-c-d"), u("-"), u("+"), 2), u("a-b+c+d"));
    EXPECT_EQ(StrTran(u("a-b-c-d"), u("-"), u("+"), 1, 2), u("a+b+c-d"));
    // Inserted text is not searched again. Otherwise each new "aa" would match once more and the
    // replacement would not end.
    EXPECT_EQ(StrTran(u("aaa"), u("a"), u("aa")), u("aaaaaa"));
    EXPECT_EQ(StrTran(u("abc"), u(""), u("x")), u("abc"));
}

TEST(XbaseFunctions, CaseMappingStaysInTheCodePage) {
    // Each character maps to exactly one character. Full Unicode upper-casing would turn ß into
    // SS, lengthen the text and shift the positions behind it.
    EXPECT_EQ(Upper(u("straße äöü šž ÿ")), u("STRAßE ÄÖÜ ŠŽ Ÿ"));
    EXPECT_EQ(Upper(u("µ")), u("µ"));  // its upper case is not in Windows-1252
    EXPECT_EQ(Lower(u("ÄÖÜ STRASSE ß")), u("äöü strasse ß"));
    EXPECT_EQ(Upper(u("abc123")), u("ABC123"));
}

TEST(XbaseFunctions, LenEmptyChrAsc) {
    EXPECT_EQ(Len(Value(u("Größe"))), 5);
    EXPECT_EQ(Len(Value::array({Value(1), Value(2)})), 2);
    EXPECT_EQ(Len(Value(12)), 0);

    struct Case {
        Value v;
        bool empty;
    };
    // Blanks for Empty include tab, CR and LF, while RTrim above stops at a tab. An array counts
    // by its elements, not their contents, so one holding a single Nil is not empty.
    const Case cases[] = {
        {Value(), true},
        {Value(""), true},
        {Value(" \t\r\n"), true},
        {Value(" x"), false},
        {Value(0), true},
        {Value::number(0.0, 2), true},
        {Value(-1), false},
        {Value::emptyDate(), true},
        {Value(QDate(2024, 1, 1)), false},
        {Value(false), true},
        {Value(true), false},
        {Value::array(), true},
        {Value::array({Value()}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Empty(c.v), c.empty) << c.v.typeLetter().toStdString();

    EXPECT_EQ(Chr(65), u("A"));
    EXPECT_EQ(Chr(0xE4), u("ä"));
    // The euro sign has code 0x80 in Windows-1252 but U+20AC in Unicode, so Chr and Asc have to
    // translate; a plain cast between code and QChar would fail here.
    EXPECT_EQ(Chr(0x80), u("€"));
    EXPECT_EQ(Asc(u("€")), 0x80);
    EXPECT_EQ(Asc(u("")), 0);
}

TEST(XbaseFunctions, Dates) {
    EXPECT_EQ(DToC(QDate(2024, 3, 7)), u("07.03.2024"));
    // The year is filled to four digits, which keeps the text at ten characters and lets CToD read
    // it back as 987 instead of a short year.
    EXPECT_EQ(DToC(QDate(987, 12, 31)), u("31.12.0987"));
    EXPECT_EQ(DToC(QDate()), u("  .  .    "));
    EXPECT_EQ(DToS(QDate(2024, 3, 7)), u("20240307"));
    EXPECT_EQ(DToS(QDate()), u("        "));
    EXPECT_EQ(SToD(u("20240229")), QDate(2024, 2, 29));
    EXPECT_FALSE(SToD(u("20230229")).isValid());
    EXPECT_FALSE(SToD(u("        ")).isValid());
    EXPECT_FALSE(SToD(u("2024031")).isValid());
    EXPECT_EQ(Year(QDate(2024, 3, 7)), 2024);
    EXPECT_EQ(Month(QDate(2024, 3, 7)), 3);
    EXPECT_EQ(Day(QDate(2024, 3, 7)), 7);
    EXPECT_EQ(Year(QDate()), 0);
    EXPECT_EQ(Day(QDate()), 0);
    EXPECT_EQ(Date(), QDate::currentDate());

    struct Case {
        const char* text;
        QDate expected;
    };
    // Two-digit years always land in 19yy, so "01.02.03" is 1903. Surrounding blanks are accepted,
    // but a five-digit year, an empty month or year 0000, which QDate does not have, gives the
    // empty date.
    const Case cases[] = {
        {"07.03.2024", QDate(2024, 3, 7)},
        {" 7.3.2024 ", QDate(2024, 3, 7)},
        {"29.02.2024", QDate(2024, 2, 29)},
        {"01.02.03", QDate(1903, 2, 1)},
        {"29.02.2023", QDate()},  // no such day
        {"32.01.2024", QDate()},
        {"01.13.2024", QDate()},
        {"  .  .    ", QDate()},
        {"", QDate()},
        {"2024-03-07", QDate()},
        {"07.03.20245", QDate()},
        {"a7.03.2024", QDate()},
        {"07.03.0000", QDate()},
        {"07..2024", QDate()},
    };
    for (const Case& c : cases) EXPECT_EQ(CToD(u(c.text)), c.expected) << c.text;
    // DToC and CToD are inverse on every printable date.
    for (const QDate d : {QDate(1, 1, 1), QDate(1999, 12, 31), QDate(9999, 12, 31)}) EXPECT_EQ(CToD(DToC(d)), d);
}

TEST(XbaseFunctions, NumbersRoundIntAbsIIf) {
    EXPECT_DOUBLE_EQ(Round(Value(2.675), 2).numberValue(), 2.68);
    EXPECT_EQ(Round(Value(2.675), 2).decimals(), 2);
    EXPECT_DOUBLE_EQ(Round(Value(-2.5), 0).numberValue(), -3);
    // Negative decimals round before the point: 1250 is 12.5 hundreds, which goes away from zero
    // to 13 hundreds.
    EXPECT_DOUBLE_EQ(Round(Value(1250), -2).numberValue(), 1300);
    EXPECT_DOUBLE_EQ(Round(Value(1.15 * 3), 1).numberValue(), 3.5);  // 3.4499999999999997
    EXPECT_EQ(Round(Value(1e12 + 0.25), 0).numberValue(), 1e12);
    // The comparison is exact, unlike the EXPECT_DOUBLE_EQ checks nearby: a number that already
    // has six decimals must come back unchanged, without an error from scaling.
    EXPECT_EQ(Round(Value(123456789.123456), 6).numberValue(), 123456789.123456);
    // Truncation differs from rounding down for negative numbers; a floor would give -4.
    EXPECT_DOUBLE_EQ(Int(Value(-3.7)).numberValue(), -3);
    EXPECT_DOUBLE_EQ(Abs(Value::number(-3.5, 1)).numberValue(), 3.5);
    EXPECT_EQ(Abs(Value::number(-3.5, 1)).decimals(), 1);
    EXPECT_EQ(IIf(true, Value(1), Value(2)), Value(1));
    EXPECT_EQ(IIf(false, Value(1), Value(2)), Value(2));
}

TEST(XbaseFunctions, Transform) {
    struct Case {
        Value v;
        const char* picture;
        const char* expected;
    };
    // A comma in front of unused places turns blank, and the sign takes a digit place: -34.5 in
    // "9,999.99" gives two blanks and then -34.50. On overflow the asterisks cover the comma too,
    // so "9,999" gives five of them.
    const Case cases[] = {
        {Value(1234.5), "9,999.99", "1,234.50"},
        {Value(34.5), "9,999.99", "   34.50"},
        {Value(-34.5), "9,999.99", "  -34.50"},
        {Value(12345), "9,999", "*****"},
        {Value(0.5), "99.99", " 0.50"},
        {Value(0), "@Z 999", "   "},
        {Value(7), "", "         7"},
        {Value(u("abc")), "@!", "ABC"},
        {Value(u("müller")), "!XXXXX", "Müller"},
        {Value(u("1234")), "99-99", "12-34"},
        {Value(u("ab")), "XXXX", "ab  "},
        {Value(QDate(2024, 3, 7)), "", "07.03.2024"},
        {Value(true), "", "T"},
        {Value(false), "Y", "N"},
    };
    for (const Case& c : cases) EXPECT_EQ(Transform(c.v, QString::fromLatin1(c.picture)), u(c.expected)) << c.picture;
}

// Pictures with more places than a double has digits, and numbers that do not fit or are not
// finite: the text is always as wide as the picture. The sanitizer build runs these too.
TEST(XbaseFunctions, TransformManyPlaces) {
    const double inf = std::numeric_limits<double>::infinity();
    const QString nines60 = times(60, '9');
    struct Case {
        Value v;
        QString picture;
        QString expected;
    };
    // Digits come from the shortened decimal form, then zeros: 2^60 ends in 7000 rather than 6976.
    // Rounding can carry through all places, as in the row just below 0.1. With "9." the single
    // place before the point goes to the 0, which leaves no room for the sign of -0.25.
    const Case cases[] = {
        {Value(0), u(".") + nines60, u(".") + times(60, '0')},
        {Value(0.5), u(".") + nines60, u(".5") + times(59, '0')},
        {Value(0.5), u(".99"), u(".50")},
        {Value(1.5), u(".99"), u(".**")},                          // 1 has no place before the point
        {Value(-0.5), u(".") + nines60, u(".") + times(60, '*')},  // nor has the sign
        {Value(0.1), u("#.") + times(60, '#'), u("0.1") + times(59, '0')},
        {Value(1.0 / 3), u("9.") + nines60, u("0.") + times(16, '3') + times(44, '0')},
        {Value(-1.5), u("99.") + nines60, u("-1.5") + times(59, '0')},
        {Value(2.675), u("9.") + times(20, '9'), u("2.675") + times(17, '0')},
        {Value(std::nextafter(0.1, 0.0)), u("9.") + times(16, '9'), u("0.1") + times(15, '0')},  // 0.09999999999999999
        {Value(0.12345678901234568), u("9.") + times(16, '9'), u("0.1234567890123457")},
        {Value(12345), nines60, times(55, ' ') + u("12345")},
        {Value(1152921504606846976.0), nines60, times(41, ' ') + u("1152921504606847000")},  // 2^60
        {Value(1e300), nines60, times(60, '*')},
        {Value(-1234.5678), nines60 + u(".") + nines60, times(55, ' ') + u("-1234.5678") + times(56, '0')},
        {Value(123456789012.0), u("999,999,999,999"), u("123,456,789,012")},
        {Value(1234567.891), u("#,###,###.##"), u("1,234,567.89")},
        {Value(0), u("@Z .") + nines60, times(61, ' ')},
        {Value(0.25), u("@Z 9.") + times(60, '#'), u("0.25") + times(58, '0')},
        {Value(-0.25), u("@! 9.") + nines60, u("*.") + times(60, '*')},
        {Value(inf), u("999.99"), u("***.**")},
        {Value(-inf), u("9,999"), u("*****")},
        {Value(std::numeric_limits<double>::quiet_NaN()), u(".") + nines60, u(".") + times(60, '*')},
    };
    for (const Case& c : cases) {
        const QString got = Transform(c.v, c.picture);
        EXPECT_EQ(got.toStdString(), c.expected.toStdString()) << c.v.numberValue() << " " << c.picture.toStdString();
        const bool functions = c.picture.startsWith(QLatin1Char('@'));
        // The expected width comes from the picture itself, not from the expected text. A function
        // prefix such as "@Z" and the blank after it do not count: "@Z 9." with 60 places has 65
        // characters and must give 62.
        EXPECT_EQ(got.size(),
                  functions ? c.picture.size() - c.picture.indexOf(QLatin1Char(' ')) - 1 : c.picture.size());
    }
}

}  // namespace
}  // namespace platform::xbase
