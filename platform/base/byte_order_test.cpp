/*
 * Checks the byte-order reads and writes against one table of values and their little-endian
 * bytes, from which the big-endian layout is derived by reversal. image() builds the buffer a case
 * should occupy, with filler on both sides; the read() and write() helpers pick the function under
 * test by the case's width and order, and its pointer or QByteArray form by the arguments given.
 * The read test takes values out of such a buffer, and the write test compares whole buffers, so
 * that a byte changed beside the value shows up.
 */
#include "platform/base/byte_order.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <array>
#include <cstdint>

namespace bo = platform::byte_order;

namespace {

struct Case {
    int width;  // 2 or 4 bytes
    std::uint32_t value;
    std::array<unsigned char, 4> littleEndian;  // the first `width` bytes count
};

// Bytes with the top bit set catch a read that widens a signed char, and values whose bytes
// differ from one another catch bytes taken from the wrong place.
const Case kCases[] = {
    {2, 0x0000, {0x00, 0x00}},
    {2, 0x0001, {0x01, 0x00}},
    {2, 0x1234, {0x34, 0x12}},
    {2, 0x00FF, {0xFF, 0x00}},
    {2, 0x8000, {0x00, 0x80}},
    {2, 0x7F80, {0x80, 0x7F}},
    {2, 0xFFFF, {0xFF, 0xFF}},
    {4, 0x00000000, {0x00, 0x00, 0x00, 0x00}},
    {4, 0x00000001, {0x01, 0x00, 0x00, 0x00}},
    {4, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
    {4, 0x000000FF, {0xFF, 0x00, 0x00, 0x00}},
    {4, 0x0001FE00, {0x00, 0xFE, 0x01, 0x00}},
    {4, 0x80000000, {0x00, 0x00, 0x00, 0x80}},
    {4, 0x7F80FF01, {0x01, 0xFF, 0x80, 0x7F}},
    {4, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
};

// The case's bytes in either order, after `offset` bytes of 0xAA and followed by two more.
QByteArray image(const Case& c, bool bigEndian, int offset) {
    QByteArray out(offset, '\xAA');
    // Big-endian counts down from width - 1, not from the array's end: for 0x1234 it takes index 1
    // (0x12), then index 0 (0x34), and never reaches the zero-filled entries 2 and 3.
    for (int i = 0; i < c.width; ++i)
        out.append(static_cast<char>(c.littleEndian[static_cast<std::size_t>(bigEndian ? c.width - 1 - i : i)]));
    out.append(2, '\xAA');
    return out;
}

template <typename Bytes>
std::uint32_t read(const Case& c, bool bigEndian, Bytes p) {
    if (c.width == 2) return bigEndian ? bo::readBe16(p) : bo::readLe16(p);
    return bigEndian ? bo::readBe32(p) : bo::readLe32(p);
}

std::uint32_t read(const Case& c, bool bigEndian, const QByteArray& b, qsizetype at) {
    if (c.width == 2) return bigEndian ? bo::readBe16(b, at) : bo::readLe16(b, at);
    return bigEndian ? bo::readBe32(b, at) : bo::readLe32(b, at);
}

template <typename Bytes>
void write(const Case& c, bool bigEndian, Bytes p) {
    // Two-byte cases fit in 16 bits, so the cast loses nothing; a four-byte value such as
    // 0x12345678 is cut to 0x5678, which no branch then uses.
    const auto v16 = static_cast<std::uint16_t>(c.value);
    if (c.width == 2 && bigEndian)
        bo::writeBe16(p, v16);
    else if (c.width == 2)
        bo::writeLe16(p, v16);
    else if (bigEndian)
        bo::writeBe32(p, c.value);
    else
        bo::writeLe32(p, c.value);
}

void write(const Case& c, bool bigEndian, QByteArray& b, qsizetype at) {
    const auto v16 = static_cast<std::uint16_t>(c.value);
    if (c.width == 2 && bigEndian)
        bo::writeBe16(b, at, v16);
    else if (c.width == 2)
        bo::writeLe16(b, at, v16);
    else if (bigEndian)
        bo::writeBe32(b, at, c.value);
    else
        bo::writeLe32(b, at, c.value);
}

}  // namespace

TEST(ByteOrder, ReadsEachValueFromItsBytesInEitherOrder) {
    for (const Case& c : kCases)
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "big" : "little") << "-endian, " << c.width << " bytes, 0x"
                                            << std::hex << c.value);
            // The value begins at index 3, so a read that ignored its offset would start in the
            // 0xAA filler.
            const QByteArray b = image(c, bigEndian, 3);
            EXPECT_EQ(read(c, bigEndian, b.constData() + 3), c.value);
            EXPECT_EQ(read(c, bigEndian, reinterpret_cast<const unsigned char*>(b.constData()) + 3), c.value);
            EXPECT_EQ(read(c, bigEndian, b, 3), c.value);
        }
}

TEST(ByteOrder, WritesEachValueAsItsBytesAndNothingAround) {
    for (const Case& c : kCases)
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << (bigEndian ? "big" : "little") << "-endian, " << c.width << " bytes, 0x"
                                            << std::hex << c.value);
            const QByteArray expected = image(c, bigEndian, 1);
            const QByteArray blank(expected.size(), '\xAA');

            // Non-const data() detaches the copy from `blank`, so each of the three forms starts
            // from pure filler and cannot pass on bytes an earlier one wrote.
            QByteArray viaChar = blank;
            write(c, bigEndian, viaChar.data() + 1);
            // As hex a mismatch prints readably: 0x1234 big-endian must give aa1234aaaa, one
            // filler byte before and two after.
            EXPECT_EQ(viaChar.toHex(), expected.toHex());

            QByteArray viaUnsigned = blank;
            write(c, bigEndian, reinterpret_cast<unsigned char*>(viaUnsigned.data()) + 1);
            EXPECT_EQ(viaUnsigned.toHex(), expected.toHex());

            QByteArray viaArray = blank;
            write(c, bigEndian, viaArray, 1);
            EXPECT_EQ(viaArray.toHex(), expected.toHex());
        }
}
