#include "platform/xbase/codepage.h"

#include <algorithm>

namespace platform::xbase {
namespace {

// 0x80..0x9F of Windows-1252; undefined positions keep their C1 code point.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QChar windows1252Char(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return QChar(kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

bool windows1252Byte(QChar c, unsigned char* byte) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *byte = static_cast<unsigned char>(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

QString fromWindows1252(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i) out[i] = windows1252Char(static_cast<unsigned char>(data[i]));
    return text;
}

QString fromWindows1252(const QByteArray& bytes) { return fromWindows1252(bytes.constData(), bytes.size()); }

qsizetype toWindows1252(const QString& text, char* out, qsizetype capacity, char replacement) {
    const qsizetype n = std::min(text.size(), capacity);
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i].unicode();
        unsigned char b = 0;
        // Most text is ASCII: the table is looked at only beyond it.
        if (u < 0x80)
            out[i] = static_cast<char>(u);
        else
            out[i] = windows1252Byte(in[i], &b) ? static_cast<char>(b) : replacement;
    }
    return n;
}

QByteArray toWindows1252(const QString& text, char replacement) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    toWindows1252(text, bytes.data(), bytes.size(), replacement);
    return bytes;
}

int compareWindows1252(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i) == b.at(i)) continue;
        unsigned char x = 0, y = 0;
        // A character outside the code page sorts as the replacement the file would hold.
        if (!windows1252Byte(a.at(i), &x)) x = '?';
        if (!windows1252Byte(b.at(i), &y)) y = '?';
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform::xbase
