// Unsigned 16- and 32-bit values in file formats of a fixed byte order.
//
// dBASE headers, FoxPro index pages and memo pointers are little-endian, memo block headers
// and the interior entries of an index page big-endian, whatever the machine. The values are
// read and written byte by byte, so a pointer needs no alignment; the compiler turns each into
// one load or store (with a byte swap where the orders differ).
//
// Pointers may be to char (bytes of a QByteArray) or unsigned char (a page buffer); a char
// with the top bit set counts as the byte it holds, not as a negative number. The QByteArray
// forms take the offset of the value's first byte, which must leave room for the whole value.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

namespace platform::byte_order {

inline std::uint16_t readLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t readLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t readBe16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t readBe32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

inline void writeLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void writeLe32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline void writeBe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
inline void writeBe32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint16_t readLe16(const char* p) { return readLe16(reinterpret_cast<const unsigned char*>(p)); }
inline std::uint32_t readLe32(const char* p) { return readLe32(reinterpret_cast<const unsigned char*>(p)); }
inline std::uint16_t readBe16(const char* p) { return readBe16(reinterpret_cast<const unsigned char*>(p)); }
inline std::uint32_t readBe32(const char* p) { return readBe32(reinterpret_cast<const unsigned char*>(p)); }
inline void writeLe16(char* p, std::uint16_t v) { writeLe16(reinterpret_cast<unsigned char*>(p), v); }
inline void writeLe32(char* p, std::uint32_t v) { writeLe32(reinterpret_cast<unsigned char*>(p), v); }
inline void writeBe16(char* p, std::uint16_t v) { writeBe16(reinterpret_cast<unsigned char*>(p), v); }
inline void writeBe32(char* p, std::uint32_t v) { writeBe32(reinterpret_cast<unsigned char*>(p), v); }

inline std::uint16_t readLe16(const QByteArray& b, qsizetype at) {
    Q_ASSERT(at >= 0 && at + 2 <= b.size());
    return readLe16(b.constData() + at);
}
inline std::uint32_t readLe32(const QByteArray& b, qsizetype at) {
    Q_ASSERT(at >= 0 && at + 4 <= b.size());
    return readLe32(b.constData() + at);
}
inline std::uint16_t readBe16(const QByteArray& b, qsizetype at) {
    Q_ASSERT(at >= 0 && at + 2 <= b.size());
    return readBe16(b.constData() + at);
}
inline std::uint32_t readBe32(const QByteArray& b, qsizetype at) {
    Q_ASSERT(at >= 0 && at + 4 <= b.size());
    return readBe32(b.constData() + at);
}
inline void writeLe16(QByteArray& b, qsizetype at, std::uint16_t v) {
    Q_ASSERT(at >= 0 && at + 2 <= b.size());
    writeLe16(b.data() + at, v);
}
inline void writeLe32(QByteArray& b, qsizetype at, std::uint32_t v) {
    Q_ASSERT(at >= 0 && at + 4 <= b.size());
    writeLe32(b.data() + at, v);
}
inline void writeBe16(QByteArray& b, qsizetype at, std::uint16_t v) {
    Q_ASSERT(at >= 0 && at + 2 <= b.size());
    writeBe16(b.data() + at, v);
}
inline void writeBe32(QByteArray& b, qsizetype at, std::uint32_t v) {
    Q_ASSERT(at >= 0 && at + 4 <= b.size());
    writeBe32(b.data() + at, v);
}

}  // namespace platform::byte_order
