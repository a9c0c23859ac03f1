// Index key encoding of FoxPro compound indexes.
//
// Every key of a tag is a fixed number of bytes that compare with memcmp in the order of the
// values they stand for:
// - character keys: the Windows-1252 bytes, padded with blanks to the key length (longer input
//   is cut);
// - numeric keys: the 8-byte IEEE double in big-endian order, with the sign bit flipped for
//   positive numbers and all bits flipped for negative ones;
// - date keys: the Julian day number as a numeric key; the empty date is day 0;
// - logical keys: one byte, "T" or "F".
// The byte that fills the end of a key (and that the leaf pages compress away) is a blank for
// character keys and 0x00 for the others.
#pragma once

#include <QByteArray>
#include <QDate>

namespace platform::xbase {

// The key type letters as the xBase field types name them.
enum class IndexKeyType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

// The fixed key length of a type (0 for character keys, whose length the expression decides).
int fixedKeyLength(IndexKeyType type);

// The byte trailing runs of which a leaf page stores as a count.
char keyFillByte(IndexKeyType type);

// Whether `letter` ('C', 'N', 'D', 'L', either case) names a key type; sets *type if so.
bool keyTypeFromLetter(char letter, IndexKeyType* type);

QByteArray characterKey(const QByteArray& windows1252, int keyLength);
QByteArray numericKey(double value);
QByteArray dateKey(const QDate& date);  // an invalid (empty) date gives day 0
QByteArray dateKeyFromJulianDay(qint64 julianDay);
QByteArray logicalKey(bool value);

// The value a numeric or date key stands for (the reverse of numericKey); needs 8 bytes.
double numericFromKey(const QByteArray& key);

// memcmp order of two keys; a shorter key that is a prefix of the longer one sorts first.
int compareKeys(const QByteArray& a, const QByteArray& b);

}  // namespace platform::xbase
