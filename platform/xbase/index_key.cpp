#include "platform/xbase/index_key.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform::xbase {

int fixedKeyLength(IndexKeyType type) {
    switch (type) {
    case IndexKeyType::Numeric:
    case IndexKeyType::Date: return 8;
    case IndexKeyType::Logical: return 1;
    case IndexKeyType::Character: break;
    }
    return 0;
}

char keyFillByte(IndexKeyType type) { return type == IndexKeyType::Character ? ' ' : '\0'; }

bool keyTypeFromLetter(char letter, IndexKeyType* type) {
    switch (letter) {
    case 'C':
    case 'c': *type = IndexKeyType::Character; return true;
    case 'N':
    case 'n': *type = IndexKeyType::Numeric; return true;
    case 'D':
    case 'd': *type = IndexKeyType::Date; return true;
    case 'L':
    case 'l': *type = IndexKeyType::Logical; return true;
    default: return false;
    }
}

QByteArray characterKey(const QByteArray& windows1252, int keyLength) {
    if (keyLength <= 0) return {};
    QByteArray key = windows1252.left(keyLength);
    if (key.size() < keyLength) key.append(keyLength - key.size(), ' ');
    return key;
}

QByteArray numericKey(double value) {
    if (value == 0.0) value = 0.0;  // -0 and +0 are one key
    auto bits = std::bit_cast<std::uint64_t>(value);
    if (bits & 0x8000000000000000ULL)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ULL;
    QByteArray key(8, '\0');
    for (int i = 0; i < 8; ++i) key[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    return key;
}

double numericFromKey(const QByteArray& key) {
    if (key.size() < 8) return 0.0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    if (bits & 0x8000000000000000ULL)
        bits &= ~0x8000000000000000ULL;
    else
        bits = ~bits;
    return std::bit_cast<double>(bits);
}

QByteArray dateKeyFromJulianDay(qint64 julianDay) { return numericKey(static_cast<double>(julianDay)); }

QByteArray dateKey(const QDate& date) { return dateKeyFromJulianDay(date.isValid() ? date.toJulianDay() : 0); }

QByteArray logicalKey(bool value) { return QByteArray(1, value ? 'T' : 'F'); }

int compareKeys(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.constData(), b.constData(), static_cast<size_t>(n)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace platform::xbase
