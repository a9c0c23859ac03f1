/*
 * Converts between Windows-1252 bytes and UTF-16 text and orders texts by their bytes. One byte
 * stands for one code unit in both directions, so each result's size is known before the loop
 * runs. The overloads taking a QByteArray or returning one delegate to the pointer versions.
 */
#include "platform/xbase/codepage.h"

#include <algorithm>

namespace platform::xbase {

QString fromWindows1252(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i) out[i] = windows1252Char(static_cast<unsigned char>(data[i]));
    return text;
}

QString fromWindows1252(const QByteArray& bytes) { return fromWindows1252(bytes.constData(), bytes.size()); }

// Writes no terminator: the caller must use the returned count. A surrogate pair is two code units
// and so gives two replacements.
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
    // The capacity equals the text's size, so nothing is cut and every uninitialized byte is
    // overwritten.
    toWindows1252(text, bytes.data(), bytes.size(), replacement);
    return bytes;
}

int compareWindows1252(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Equal code units give equal bytes, so the lookups are skipped.
        if (a.at(i) == b.at(i)) continue;
        unsigned char x = 0, y = 0;
        // A character outside the code page sorts as the replacement the file would hold.
        if (!windows1252Byte(a.at(i), &x)) x = '?';
        if (!windows1252Byte(b.at(i), &y)) y = '?';
        // Different characters can share a byte: U+0416 and '?' both compare as 0x3F, and the loop
        // goes on.
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform::xbase
