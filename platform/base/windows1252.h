// The Windows-1252 code page, character by character: the one table the table files and the
// settings files share.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same number, as Windows does, so that every byte survives a round
// trip unchanged.
#pragma once

#include <QChar>

namespace platform {

namespace windows1252_detail {
// 0x80..0x9F of Windows-1252.
inline constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace windows1252_detail

// The character of one Windows-1252 byte.
inline QChar windows1252Char(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return QChar(windows1252_detail::kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

// The Windows-1252 byte of one character; false when the code page has no such character.
inline bool windows1252Byte(QChar c, unsigned char* byte) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *byte = static_cast<unsigned char>(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (windows1252_detail::kHigh[i] == u) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace platform
