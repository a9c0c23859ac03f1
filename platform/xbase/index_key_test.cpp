#include "platform/xbase/index_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace platform::xbase {
namespace {

TEST(IndexKey, NumericKeysCompareInValueOrder) {
    const std::vector<double> ordered = {-std::numeric_limits<double>::infinity(),
                                         -1e300,
                                         -12345.678,
                                         -2,
                                         -1.5,
                                         -1,
                                         -1e-300,
                                         0,
                                         1e-300,
                                         0.25,
                                         1,
                                         1.5,
                                         2,
                                         99999999.99,
                                         1e300,
                                         std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i)
        EXPECT_LT(compareKeys(numericKey(ordered[i]), numericKey(ordered[i + 1])), 0)
            << ordered[i] << " < " << ordered[i + 1];
    for (double v : ordered) {
        EXPECT_EQ(numericKey(v).size(), 8);
        EXPECT_EQ(numericFromKey(numericKey(v)), v);
    }
}

TEST(IndexKey, NumericKeyBytesFollowTheFoxProTransform) {
    // 1.0 is 0x3FF0000000000000: positive, so only the sign bit flips.
    EXPECT_EQ(numericKey(1.0), QByteArray::fromHex("bff0000000000000"));
    // -1.0 is 0xBFF0000000000000: negative, so every bit flips.
    EXPECT_EQ(numericKey(-1.0), QByteArray::fromHex("400fffffffffffff"));
    EXPECT_EQ(numericKey(0.0), QByteArray::fromHex("8000000000000000"));
    EXPECT_EQ(numericKey(-0.0), numericKey(0.0));
}

TEST(IndexKey, DateKeysAreJulianDayNumbers) {
    const QDate d(2024, 3, 1);
    EXPECT_EQ(dateKey(d), numericKey(2460371.0));
    EXPECT_EQ(numericFromKey(dateKey(d)), double(d.toJulianDay()));
    EXPECT_LT(compareKeys(dateKey(QDate(1999, 12, 31)), dateKey(QDate(2000, 1, 1))), 0);
    EXPECT_EQ(dateKey(QDate()), numericKey(0.0));
    EXPECT_LT(compareKeys(dateKey(QDate()), dateKey(QDate(1900, 1, 1))), 0);
}

TEST(IndexKey, CharacterAndLogicalKeys) {
    EXPECT_EQ(characterKey("AB", 5), QByteArray("AB   "));
    EXPECT_EQ(characterKey("ABCDEFG", 4), QByteArray("ABCD"));
    EXPECT_EQ(characterKey(QByteArray("\xC4ND", 3), 4), QByteArray("\xC4ND ", 4));
    EXPECT_EQ(logicalKey(true), QByteArray("T"));
    EXPECT_EQ(logicalKey(false), QByteArray("F"));
    // Bytes compare unsigned: an umlaut (0xC4) sorts after every ASCII letter.
    EXPECT_GT(compareKeys(QByteArray("\xC4", 1), QByteArray("Z")), 0);
    EXPECT_LT(compareKeys("AB", "AB "), 0);
    EXPECT_EQ(keyFillByte(IndexKeyType::Character), ' ');
    EXPECT_EQ(keyFillByte(IndexKeyType::Numeric), '\0');
    EXPECT_EQ(fixedKeyLength(IndexKeyType::Date), 8);
    EXPECT_EQ(fixedKeyLength(IndexKeyType::Logical), 1);
}

}  // namespace
}  // namespace platform::xbase
