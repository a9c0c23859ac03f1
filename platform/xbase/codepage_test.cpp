/*
 * Checks the conversions in both directions, the replacement of characters without a byte, the
 * capacity limit and the byte ordering. Expected bytes are written as hex escapes, so they do not
 * depend on the encoding of the source.
 */
#include "platform/xbase/codepage.h"

#include <gtest/gtest.h>

namespace platform::xbase {
namespace {

TEST(XbaseCodepage, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = fromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toWindows1252(text), all);
}

TEST(XbaseCodepage, MapsTheGermanAndSpecialCharacters) {
    struct Case {
        const char* bytes;
        const char16_t* text;
    };
    // The last literal is split because a hex escape takes in every hex digit after it: the 'e'
    // would become part of \xDF.
    const Case cases[] = {
        {"\xE4\xF6\xFC\xC4\xD6\xDC\xDF", u"äöüÄÖÜß"},
        {"\x80", u"€"},
        {"\x84\x93\x94", u"„“”"},
        {"\x8A\x9A\x9F", u"ŠšŸ"},
        {"Stra\xDF"
         "e 12",
         u"Straße 12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromWindows1252(QByteArray(c.bytes)), QString::fromUtf16(c.text)) << c.bytes;
        EXPECT_EQ(toWindows1252(QString::fromUtf16(c.text)), QByteArray(c.bytes));
    }
}

TEST(XbaseCodepage, UnrepresentableCharactersBecomeTheReplacement) {
    EXPECT_EQ(toWindows1252(QString::fromUtf16(u"a\u0416b")), QByteArray("a?b"));
    EXPECT_EQ(toWindows1252(QString::fromUtf16(u"\u0416"), '_'), QByteArray("_"));
    unsigned char b = 0;
    EXPECT_FALSE(windows1252Byte(QChar(0x0416), &b));
}

TEST(XbaseCodepage, WritesIntoABufferNoFurtherThanItsCapacity) {
    char out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // Five code units meet a capacity of four: U+0416 takes the fourth byte as '?', and the final
    // 'e' is dropped.
    EXPECT_EQ(toWindows1252(QString::fromUtf16(u"Gr\u00FC\u0416e"), out, 4), 4);
    // The two remaining 'x' show that nothing, not even a terminator, is written past the count.
    EXPECT_EQ(QByteArray(out, 6), QByteArray("Gr\xFC?xx", 6));
    EXPECT_EQ(toWindows1252(QStringLiteral("ab"), out, 6), 2);
    EXPECT_EQ(toWindows1252(QString(), out, 6), 0);
}

TEST(XbaseCodepage, ComparesInByteOrder) {
    // U+20AC is above every Latin-1 letter in UTF-16 but is byte 0x80 on disk.
    EXPECT_LT(compareWindows1252(QString::fromUtf16(u"€"), QString::fromUtf16(u"ä")), 0);
    // Bytes compare unsigned: 0xE4 is above 0x7A, whereas as a signed char it would be negative
    // and sort first.
    EXPECT_GT(compareWindows1252(QString::fromUtf16(u"ä"), QStringLiteral("z")), 0);
    EXPECT_LT(compareWindows1252(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_EQ(compareWindows1252(QStringLiteral("abc"), QStringLiteral("abc")), 0);
    // Case is not folded: 'B' is 0x42 and 'a' is 0x61.
    EXPECT_LT(compareWindows1252(QStringLiteral("B"), QStringLiteral("a")), 0);
}

}  // namespace
}  // namespace platform::xbase
