// Windows-1252 text at the boundary between the table files and QString.
//
// Table data, memo blocks and index keys hold Windows-1252 bytes; everything above the file
// layer works with QString. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control characters of the same number, as Windows does, so that
// every byte string survives a round trip unchanged.
#pragma once

#include "platform/base/windows1252.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace platform::xbase {

// The text of Windows-1252 bytes.
QString fromWindows1252(const char* data, qsizetype size);
QString fromWindows1252(const QByteArray& bytes);

// The Windows-1252 bytes of a text, one byte per UTF-16 code unit; a character Windows-1252
// cannot hold becomes `replacement`.
QByteArray toWindows1252(const QString& text, char replacement = '?');
// The same written to `out`, at most `capacity` bytes (the text's first code units); answers
// how many were written.
qsizetype toWindows1252(const QString& text, char* out, qsizetype capacity, char replacement = '?');

using ::platform::windows1252Byte;
using ::platform::windows1252Char;

// Orders two texts byte by byte on their Windows-1252 form (the machine collation of the
// index keys): negative, zero or positive.
int compareWindows1252(QStringView a, QStringView b);

}  // namespace platform::xbase
